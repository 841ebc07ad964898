// The framework's windows on Qt Widgets.
#include "framework/qt/qt_presentation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/qt/frame_window.h"
#include "framework/qt/icons.h"
#include "framework/qt/message_box.h"
#include "framework/qt/showing.h"
#include "framework/qt/template_dialog.h"
#include "framework/qt/text.h"

#ifdef TELVANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Set once the process has begun to exit: Qt's own globals may be gone by
// the time the presentation is destroyed, so its windows are left to the end
// of the process then.
bool g_exiting = false;

// A COLORREF keeps red in its lowest byte and blue in its third, so 0x000080FF becomes red 255,
// green 128, blue 0.
QColor ToQColor(COLORREF c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// A variable that is set but empty counts as not set.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

bool X11Reachable() {
  if (!Set("DISPLAY")) return false;
#ifdef TELVANE_HAVE_XCB
  // xcb_connect gives back an object even when it fails; the error is read from it, and it has to
  // be disconnected in either case to free it.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return ok;
#else
  // Without xcb there is nothing to probe with, so a DISPLAY that is set is taken as reachable.
  return true;
#endif
}

// A compositor's socket to talk to, and Qt's plugin to talk to it with.
bool WaylandReachable() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  QString socket = QString::fromLocal8Bit(name);
  // An absolute path is used as it stands; a bare name is looked up in the runtime directory, so
  // "wayland-0" with /run/user/1000 gives /run/user/1000/wayland-0.
  if (!socket.startsWith(u'/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    socket = QString::fromLocal8Bit(runtime) + u'/' + socket;
  }
  if (!QFileInfo::exists(socket)) return false;
  const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  return !dir.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

// Makes the one QApplication of the process (it lives until the process
// ends); false when no window system can be reached. Qt ends the process
// when it cannot open its window system, so that is asked first.
bool MakeApplication() {
  // Static because QApplication keeps a reference to argc and uses argv for as long as it lives,
  // which is past the end of this function.
  static int argc = 1;
  static char name[] = "telvane";
  static char platform_option[] = "-platform";
  static char wayland[] = "wayland";
  static char* argv[] = {name, nullptr, nullptr, nullptr};
  // A platform named in QT_QPA_PLATFORM is taken as it is, except X11,
  // which is asked like the default.
  const char* named = std::getenv("QT_QPA_PLATFORM");
  const bool x11_named = named != nullptr && std::strcmp(named, "xcb") == 0;
  if (x11_named) {
    if (!X11Reachable()) return false;
  } else if (!Set("QT_QPA_PLATFORM") && !X11Reachable()) {
    if (!WaylandReachable()) return false;
    // The arguments now read "telvane -platform wayland"; the fourth slot stays null as the
    // terminator.
    argv[1] = platform_option;
    argv[2] = wayland;
    argc = 3;
  }
  static QApplication* app = new QApplication(argc, argv);
  // Windows come and go while the program works; a quit when the last one closes would also end
  // the event loops that run here.
  app->setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QStringLiteral("telvane"));  // its desktop entry
  return true;
}

// A modeless window from a template: it takes no input, so neither Escape
// nor its frame closes it; only the framework removes it.
class ModelessDialog : public QDialog {
 public:
  void reject() override {}

 protected:
  // hide() and delete go through neither this handler nor reject(), so DestroyModeless can still
  // take the window down.
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

struct BoxButton {
  QMessageBox::StandardButton button;
  int id;
};

// The list is never empty, and its order matters: MessageBox picks the default button by its
// position here. An unknown type gets OK alone.
std::vector<BoxButton> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT},
              {QMessageBox::Retry, IDRETRY},
              {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

QMessageBox::Icon IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The normal arrow over a box while the hourglass is up, so that the box
// looks ready for input.
class ArrowWhileBoxed {
 public:
  // Qt stacks override cursors, so the arrow lies over the hourglass and the destructor uncovers
  // it again. The flag is kept from construction so that push and pop balance.
  explicit ArrowWhileBoxed(bool waiting) : waiting_(waiting) {
    if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~ArrowWhileBoxed() {
    if (waiting_) QApplication::restoreOverrideCursor();
  }
  // A copy would restore the cursor a second time and take the hourglass off too.
  ArrowWhileBoxed(const ArrowWhileBoxed&) = delete;
  ArrowWhileBoxed& operator=(const ArrowWhileBoxed&) = delete;

 private:
  bool waiting_;
};

}  // namespace

// An existing QCoreApplication that is no QApplication also gives null: widgets cannot run on it,
// and a second application object cannot be made beside it.
std::unique_ptr<QtPresentation> QtPresentation::Create() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    if (QCoreApplication::instance() != nullptr || !MakeApplication()) return nullptr;
  }
  UseProgramIcon();
  // The static makes this register once, however often Create is called.
  static const bool at_exit_registered = std::atexit([] { g_exiting = true; }) == 0;
  (void)at_exit_registered;
  return std::unique_ptr<QtPresentation>(new QtPresentation);
}

QtPresentation::~QtPresentation() {
  if (g_exiting) return;  // the end of the process takes the windows
  // These dialogs are created without a parent, so deleting the main window does not delete them
  // as well.
  for (auto& [hwnd, dialog] : modeless_) delete dialog;
  delete main_;
  while (wait_cursor_depth_ > 0) EndWaitCursor();
}

QWidget* QtPresentation::ModelessWindow(HWND hwnd) const {
  const auto it = modeless_.find(hwnd);
  return it != modeless_.end() ? it->second : nullptr;
}

QMainWindow* QtPresentation::MainWindow() const { return main_; }

// Recolours the modeless windows already open; boxes and modal dialogs pick the colours up when
// they are made.
void QtPresentation::SetDialogColors(COLORREF background, COLORREF text) {
  background_ = background;
  text_ = text;
  colors_set_ = true;
  for (auto& [hwnd, dialog] : modeless_) ApplyDialogColors(dialog);
}

void QtPresentation::ApplyDialogColors(QWidget* widget) const {
  // Until colours have been given, windows keep Qt's own palette and the members' initial values
  // go unused.
  if (!colors_set_) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ToQColor(background_));
  palette.setColor(QPalette::WindowText, ToQColor(text_));
  widget->setPalette(palette);
}

void QtPresentation::ShowModeless(HWND hwnd, const DialogResource& dialog) {
  UseProgramIcon();
  // A window still held under this handle is removed first; otherwise the map entry would be
  // overwritten and the old dialog leaked.
  DestroyModeless(hwnd);
  auto* window = new ModelessDialog;
  LayOutTemplateDialog(dialog, window);
  ApplyDialogColors(window);
  // Entered before the visibility test, so that a template without WS_VISIBLE can still be found
  // by SetControlText and DestroyModeless.
  modeless_[hwnd] = window;
  if ((dialog.style & WS_VISIBLE) == 0) return;
  CentreWindow(window, main_);
  window->show();
  window->raise();
  WaitUntilPainted(window);
}

void QtPresentation::DestroyModeless(HWND hwnd) {
  const auto it = modeless_.find(hwnd);
  if (it == modeless_.end()) return;
  QDialog* window = it->second;
  // Erased before the delete and the event handling below, so nothing run from there finds a
  // dangling pointer in the map.
  modeless_.erase(it);
  window->hide();
  delete window;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPresentation::SetControlText(HWND hwnd, int control, const std::string& text) {
  const auto it = modeless_.find(hwnd);
  if (it == modeless_.end()) return;
  // Only labels are searched, and each one carrying the identifier changes; a button with the same
  // number keeps its text.
  for (QLabel* label : it->second->findChildren<QLabel*>()) {
    if (label->property(kControlIdProperty).toInt() == control) label->setText(ToQString(text));
  }
  // The caller goes on working without returning to an event loop, so the new text is painted from
  // here. User input stays queued.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPresentation::ProgressStep(long) {
  // The progress window shows no count; it only has to stay painted.
  if (!modeless_.empty()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int QtPresentation::MessageBox(const std::string& caption, const std::string& text, UINT style) {
  UseProgramIcon();
  // A hidden main window is not used as the parent; the box then stands on its own.
  MessageBoxWindow box(IconOf(style), ToQString(caption), ToQString(text),
                       main_ != nullptr && main_->isVisible() ? main_ : nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  if ((style & MB_SYSTEMMODAL) != 0) {
    // Done before exec(), since changing the flags of a widget already shown hides it.
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
  }
  ApplyDialogColors(&box);
  const std::vector<BoxButton> buttons = ButtonsOf(style);
  std::vector<QAbstractButton*> made;
  for (const BoxButton& b : buttons) {
    made.push_back(box.addButton(b.button));
    made.back()->setIcon(QIcon());  // plain buttons, as on the dialogs
  }
  // The default-button bits count from zero in steps of 0x100. The cap keeps the index in range:
  // MB_DEFBUTTON3 on a Yes/No box gives min(2, 1) = 1, the No button.
  const std::size_t def = std::min<std::size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
  box.setDefaultButton(static_cast<QPushButton*>(made[def]));
  // Escape ends a box with its Cancel button, or its only button.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Yes/No and Abort/Retry/Ignore boxes match neither case, so their escape button is left to
    // Qt's own choice.
    if (buttons[i].id == IDCANCEL || buttons.size() == 1) box.setEscapeButton(made[i]);
  }
  const ArrowWhileBoxed arrow(wait_cursor_depth_ > 0);
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == made[i]) return buttons[i].id;
  }
  // Reached when the box ended without one of its listed buttons; the default button's identifier
  // is the answer then.
  return buttons[def].id;
}

int QtPresentation::RunModal(const DialogResource& dialog) {
  UseProgramIcon();
  QDialog window(main_ != nullptr && main_->isVisible() ? main_ : nullptr);
  LayOutTemplateDialog(dialog, &window);
  ApplyDialogColors(&window);
  window.setWindowModality(Qt::ApplicationModal);
  // The size must be settled before CentreWindow, which computes the position from it.
  window.adjustSize();
  CentreWindow(&window, main_);
  const ArrowWhileBoxed arrow(wait_cursor_depth_ > 0);
  const int result = window.exec();
  // Template buttons end the dialog with their own identifier, which is returned as it is. Escape
  // and the frame's close give Rejected, which is 0, and become IDCANCEL.
  return result == QDialog::Rejected ? IDCANCEL : result;
}

void QtPresentation::ShowMainWindow(const MainWindowInfo& info) {
  UseProgramIcon();
  // One main window exists at a time: another handle replaces it, while the same handle updates it
  // in place.
  if (main_ != nullptr && main_hwnd_ != info.hwnd) DestroyMainWindow(main_hwnd_);
  if (main_ == nullptr) {
    const HWND hwnd = info.hwnd;
    // The handle is captured by value, so commands are posted to the window this frame was made
    // for.
    main_ = new FrameWindow(
        info, [this, hwnd](UINT message, WPARAM wParam) { Post(hwnd, message, wParam); });
    main_hwnd_ = hwnd;
  } else {
    main_->Update(info);
  }
  switch (info.show_command) {
    // Returns early because a hidden window is never exposed, and WaitUntilPainted would spend its
    // full two seconds on it.
    case SW_HIDE: main_->hide(); return;
    case 2: main_->showMinimized(); break;  // SW_SHOWMINIMIZED
    case 3: main_->showMaximized(); break;  // SW_SHOWMAXIMIZED
    default: main_->show(); break;
  }
  main_->raise();
  main_->activateWindow();
  WaitUntilPainted(main_);
}

void QtPresentation::DestroyMainWindow(HWND hwnd) {
  if (main_ == nullptr || hwnd != main_hwnd_) return;
  main_->hide();
  delete main_;
  // Cleared before events are handled, so that code run from them sees no main window instead of a
  // deleted one.
  main_ = nullptr;
  main_hwnd_ = 0;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::optional<std::string> QtPresentation::PromptFileName(bool open) {
  // The document type has no filter of its own: every file is offered.
  const QString filter = QStringLiteral("All Files (*)");
  const ArrowWhileBoxed arrow(wait_cursor_depth_ > 0);
  const QString path =
      open ? QFileDialog::getOpenFileName(main_, QStringLiteral("Open"), QString(), filter, nullptr,
                                          QFileDialog::DontUseNativeDialog)
           : QFileDialog::getSaveFileName(main_, QStringLiteral("Save As"), QString(), filter,
                                          nullptr, QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return std::nullopt;
  // Encodes the path the way the system names files, so the bytes can be used to open it; a
  // cancelled dialog has already returned nullopt.
  return QFile::encodeName(path).toStdString();
}

void QtPresentation::Post(HWND hwnd, UINT message, WPARAM wParam) {
  ::PostMessage(hwnd, message, wParam, 0);
  // WaitForInput decides by this flag, not by the loop having ended, so it is set before quit().
  input_posted_ = true;
  if (loop_ != nullptr) loop_->quit();
}

// Returns true once a message has been posted, and false when there is no visible main window to
// wait on.
bool QtPresentation::WaitForInput() {
  if (main_ == nullptr || !main_->isVisible()) return false;
  main_->RefreshCommandStates();
  input_posted_ = false;
  QEventLoop loop;
  // Lets Post end the wait. It points at a local, so it is cleared before the function returns.
  // The while loop goes back to waiting if exec() ends for another reason.
  loop_ = &loop;
  while (!input_posted_ && main_ != nullptr && main_->isVisible()) loop.exec();
  loop_ = nullptr;
  return input_posted_;
}

// Calls nest, and only the outermost pair touches the cursor: after two begins and one end the
// depth is 1 and the hourglass stays.
void QtPresentation::BeginWaitCursor() {
  if (wait_cursor_depth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtPresentation::EndWaitCursor() {
  // An end without a begin is ignored; it would otherwise make the depth negative and upset later
  // pairs.
  if (wait_cursor_depth_ == 0) return;
  if (--wait_cursor_depth_ == 0) QApplication::restoreOverrideCursor();
}
