// The framework's windows on Qt Widgets.
#include "platform/qt/qt_presentation.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/command_ids.h"
#include "platform/qt/icons.h"
#include "platform/qt/template_dialog.h"
#include "platform/qt/text.h"

#ifdef TELVANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Set once the process has begun to exit: Qt's own globals may be gone by
// the time the presentation is destroyed, so its windows are left to the end
// of the process then.
bool g_exiting = false;

QColor ToQColor(COLORREF c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

bool X11Reachable() {
  if (!Set("DISPLAY")) return false;
#ifdef TELVANE_HAVE_XCB
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return ok;
#else
  return true;
#endif
}

// A compositor's socket to talk to, and Qt's plugin to talk to it with.
bool WaylandReachable() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  QString socket = QString::fromLocal8Bit(name);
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
    argv[1] = platform_option;
    argv[2] = wayland;
    argc = 3;
  }
  static QApplication* app = new QApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QStringLiteral("telvane"));  // its desktop entry
  return true;
}

// Lets the window system map and paint `w` before the caller goes on (the
// run handles no window messages while it converts).
void WaitUntilPainted(QWidget* w) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (w->windowHandle() != nullptr && w->windowHandle()->isExposed()) break;
    QThread::msleep(2);
  }
  w->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

void CentreOnScreen(QWidget* w, const QWidget* over) {
  QRect area;
  if (over != nullptr && over->isVisible()) {
    area = over->frameGeometry();
  } else {
    const QScreen* screen = QGuiApplication::primaryScreen();
    area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  }
  QRect r(QPoint(0, 0), w->size());
  r.moveCenter(area.center());
  w->move(r.topLeft());
}

// A modeless window from a template: it takes no input, so neither Escape
// nor its frame closes it; only the framework removes it.
class ModelessDialog : public QDialog {
 public:
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// The key of a virtual-key code, 0 where there is none.
int QtKeyOf(WORD vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;  // same codes
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
  }
}

QKeySequence KeyOf(const AcceleratorEntry& e) {
  int key = (e.flags & FVIRTKEY) != 0 ? QtKeyOf(e.key) : QChar(e.key).toUpper().unicode();
  if (key == 0) return {};
  if ((e.flags & FCONTROL) != 0) key |= Qt::CTRL;
  if ((e.flags & FSHIFT) != 0) key |= Qt::SHIFT;
  if ((e.flags & FALT) != 0) key |= Qt::ALT;
  return QKeySequence(key);
}

struct BoxButton {
  QMessageBox::StandardButton button;
  int id;
};

std::vector<BoxButton> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY},
              {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO},
              {QMessageBox::Cancel, IDCANCEL}};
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
  explicit ArrowWhileBoxed(bool waiting) : waiting_(waiting) {
    if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~ArrowWhileBoxed() {
    if (waiting_) QApplication::restoreOverrideCursor();
  }
  ArrowWhileBoxed(const ArrowWhileBoxed&) = delete;
  ArrowWhileBoxed& operator=(const ArrowWhileBoxed&) = delete;

 private:
  bool waiting_;
};

}  // namespace

// The frame: its closing (system menu, Alt+F4) becomes WM_CLOSE for the
// framework, which destroys the window when it handles it.
class QtPresentation::Frame : public QMainWindow {
 public:
  Frame(QtPresentation* owner, HWND hwnd) : owner_(owner), hwnd_(hwnd) {}

  struct Command {
    QAction* action;
    UINT id;
    UINT flags;  // MF_GRAYED, MF_DISABLED
  };
  std::vector<Command> commands;
  std::function<bool(UINT)> command_enabled;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    owner_->Post(hwnd_, WM_CLOSE, 0);
  }

 private:
  QtPresentation* owner_;
  HWND hwnd_;
};

std::unique_ptr<QtPresentation> QtPresentation::Create() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    if (QCoreApplication::instance() != nullptr || !MakeApplication()) return nullptr;
  }
  QApplication::setWindowIcon(ProgramIcon());
  static const bool at_exit_registered = std::atexit([] { g_exiting = true; }) == 0;
  (void)at_exit_registered;
  return std::unique_ptr<QtPresentation>(new QtPresentation);
}

QtPresentation::~QtPresentation() {
  if (g_exiting) return;  // the end of the process takes the windows
  for (auto& [hwnd, dialog] : modeless_) delete dialog;
  delete main_;
  while (wait_cursor_depth_ > 0) EndWaitCursor();
}

QWidget* QtPresentation::ModelessWindow(HWND hwnd) const {
  const auto it = modeless_.find(hwnd);
  return it != modeless_.end() ? it->second : nullptr;
}

QMainWindow* QtPresentation::MainWindow() const { return main_; }

void QtPresentation::SetDialogColors(COLORREF background, COLORREF text) {
  background_ = background;
  text_ = text;
  colors_set_ = true;
  for (auto& [hwnd, dialog] : modeless_) ApplyDialogColors(dialog);
}

void QtPresentation::ApplyDialogColors(QWidget* widget) const {
  if (!colors_set_) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ToQColor(background_));
  palette.setColor(QPalette::WindowText, ToQColor(text_));
  widget->setPalette(palette);
}

void QtPresentation::ShowModeless(HWND hwnd, const DialogResource& dialog) {
  DestroyModeless(hwnd);
  auto* window = new ModelessDialog;
  LayOutTemplateDialog(dialog, window);
  ApplyDialogColors(window);
  modeless_[hwnd] = window;
  if ((dialog.style & WS_VISIBLE) == 0) return;
  CentreOnScreen(window, main_);
  window->show();
  window->raise();
  WaitUntilPainted(window);
}

void QtPresentation::DestroyModeless(HWND hwnd) {
  const auto it = modeless_.find(hwnd);
  if (it == modeless_.end()) return;
  QDialog* window = it->second;
  modeless_.erase(it);
  window->hide();
  delete window;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPresentation::ProgressStep(long) {
  // The progress window shows no count; it only has to stay painted.
  if (!modeless_.empty()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int QtPresentation::MessageBox(const std::string& caption, const std::string& text,
                               UINT style) {
  QMessageBox box(IconOf(style), ToQString(caption),
                  ToQString(text), QMessageBox::NoButton,
                  main_ != nullptr && main_->isVisible() ? main_ : nullptr);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if ((style & MB_SYSTEMMODAL) != 0) {
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
  }
  ApplyDialogColors(&box);
  const std::vector<BoxButton> buttons = ButtonsOf(style);
  std::vector<QAbstractButton*> made;
  for (const BoxButton& b : buttons) {
    made.push_back(box.addButton(b.button));
    made.back()->setIcon(QIcon());  // plain buttons, as on the dialogs
  }
  const std::size_t def =
      std::min<std::size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
  box.setDefaultButton(static_cast<QPushButton*>(made[def]));
  // Escape ends a box with its Cancel button, or its only button.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].id == IDCANCEL || buttons.size() == 1) box.setEscapeButton(made[i]);
  }
  const ArrowWhileBoxed arrow(wait_cursor_depth_ > 0);
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == made[i]) return buttons[i].id;
  }
  return buttons[def].id;
}

int QtPresentation::RunModal(const DialogResource& dialog) {
  QDialog window(main_ != nullptr && main_->isVisible() ? main_ : nullptr);
  LayOutTemplateDialog(dialog, &window);
  ApplyDialogColors(&window);
  window.setWindowModality(Qt::ApplicationModal);
  window.adjustSize();
  CentreOnScreen(&window, main_);
  const ArrowWhileBoxed arrow(wait_cursor_depth_ > 0);
  const int result = window.exec();
  return result == QDialog::Rejected ? IDCANCEL : result;
}

void QtPresentation::ShowMainWindow(const MainWindowInfo& info) {
  if (main_ != nullptr && main_hwnd_ != info.hwnd) DestroyMainWindow(main_hwnd_);
  const bool made = main_ == nullptr;
  if (made) {
    main_ = new Frame(this, info.hwnd);
    main_hwnd_ = info.hwnd;
    auto* view = new QWidget(main_);  // the view draws nothing on its white
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);
    main_->setCentralWidget(view);
  }
  main_->setWindowTitle(ToQString(info.caption));
  main_->command_enabled = info.command_enabled;
  if (made) {
    // The accelerators, gathered by command.
    std::map<UINT, QList<QKeySequence>> keys;
    if (info.accelerators != nullptr) {
      for (std::size_t i = 0; i < info.accelerators->entry_count; ++i) {
        const AcceleratorEntry& e = info.accelerators->entries[i];
        const QKeySequence key = KeyOf(e);
        if (!key.isEmpty()) keys[e.command].push_back(key);
      }
    }
    auto add_command = [this, &keys](const QString& text, UINT id, UINT flags) {
      auto* action = new QAction(text, main_);
      const auto k = keys.find(id);
      if (k != keys.end()) {
        action->setShortcuts(k->second);
        keys.erase(k);
      }
      action->setShortcutContext(Qt::WindowShortcut);
      main_->addAction(action);  // its shortcut works without the menu open
      QObject::connect(action, &QAction::triggered, main_, [this, id, flags] {
        if ((flags & (MF_GRAYED | MF_DISABLED)) != 0) return;
        if (main_->command_enabled && !main_->command_enabled(id)) return;
        Post(main_hwnd_, WM_COMMAND, id);
      });
      main_->commands.push_back({action, id, flags});
      return action;
    };
    // The menu, pop-ups within pop-ups as the resource nests them.
    std::function<void(QWidget*, const MenuItem*, std::size_t)> add_items =
        [&](QWidget* to, const MenuItem* items, std::size_t count) {
          for (std::size_t i = 0; i < count; ++i) {
            const MenuItem& item = items[i];
            const QString text = ToQString(item.text != nullptr ? item.text : "");
            if ((item.flags & MF_SEPARATOR) != 0) {
              auto* separator = new QAction(to);
              separator->setSeparator(true);
              to->addAction(separator);
            } else if ((item.flags & MF_POPUP) != 0) {
              auto* popup = new QMenu(text, to);
              QObject::connect(popup, &QMenu::aboutToShow, main_,
                               [this] { RefreshCommandStates(); });
              add_items(popup, item.items, item.item_count);
              to->addAction(popup->menuAction());
            } else if (item.id == ID_FILE_MRU_FILE1 && !info.recent_files.empty()) {
              // The recent-file list takes the place of its greyed stand-in.
              for (std::size_t f = 0; f < info.recent_files.size() && f < 4; ++f) {
                const QString file = QString::fromLocal8Bit(info.recent_files[f].c_str());
                to->addAction(add_command(QStringLiteral("&%1 %2").arg(f + 1).arg(file),
                                          ID_FILE_MRU_FILE1 + static_cast<UINT>(f), 0));
              }
            } else {
              to->addAction(add_command(text, item.id, item.flags));
            }
          }
        };
    if (info.menu != nullptr) {
      QMenuBar* bar = main_->menuBar();
      add_items(bar, info.menu->items, info.menu->item_count);
      // A menu bar is a line high even where its titles are empty, so that
      // its pop-ups can still be reached with the mouse.
      bar->setMinimumHeight(bar->fontMetrics().height() + 8);
    }
    // Accelerators of commands that no menu item carries.
    const std::map<UINT, QList<QKeySequence>> rest = std::move(keys);
    keys.clear();
    for (const auto& [id, sequences] : rest) {
      QAction* action = add_command(QString(), id, 0);
      action->setShortcuts(sequences);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    main_->resize(std::max(480, area.width() / 2), std::max(320, area.height() / 2));
    CentreOnScreen(main_, nullptr);
  }
  RefreshCommandStates();
  switch (info.show_command) {
    case SW_HIDE: main_->hide(); return;
    case 2: main_->showMinimized(); break;  // SW_SHOWMINIMIZED
    case 3: main_->showMaximized(); break;  // SW_SHOWMAXIMIZED
    default: main_->show(); break;
  }
  main_->raise();
  main_->activateWindow();
  WaitUntilPainted(main_);
}

void QtPresentation::RefreshCommandStates() {
  if (main_ == nullptr) return;
  for (const auto& c : main_->commands) {
    bool enabled = (c.flags & MF_GRAYED) == 0;
    if (enabled && main_->command_enabled) enabled = main_->command_enabled(c.id);
    c.action->setEnabled(enabled);
  }
}

void QtPresentation::DestroyMainWindow(HWND hwnd) {
  if (main_ == nullptr || hwnd != main_hwnd_) return;
  main_->hide();
  delete main_;
  main_ = nullptr;
  main_hwnd_ = 0;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::optional<std::string> QtPresentation::PromptFileName(bool open) {
  // The document type has no filter of its own: every file is offered.
  const QString filter = QStringLiteral("All Files (*)");
  const ArrowWhileBoxed arrow(wait_cursor_depth_ > 0);
  const QString path =
      open ? QFileDialog::getOpenFileName(main_, QStringLiteral("Open"), QString(), filter,
                                          nullptr, QFileDialog::DontUseNativeDialog)
           : QFileDialog::getSaveFileName(main_, QStringLiteral("Save As"), QString(), filter,
                                          nullptr, QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}

void QtPresentation::Post(HWND hwnd, UINT message, WPARAM wParam) {
  ::PostMessage(hwnd, message, wParam, 0);
  input_posted_ = true;
  if (loop_ != nullptr) loop_->quit();
}

bool QtPresentation::WaitForInput() {
  if (main_ == nullptr || !main_->isVisible()) return false;
  RefreshCommandStates();
  input_posted_ = false;
  QEventLoop loop;
  loop_ = &loop;
  while (!input_posted_ && main_ != nullptr && main_->isVisible()) loop.exec();
  loop_ = nullptr;
  return input_posted_;
}

void QtPresentation::BeginWaitCursor() {
  if (wait_cursor_depth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtPresentation::EndWaitCursor() {
  if (wait_cursor_depth_ == 0) return;
  if (--wait_cursor_depth_ == 0) QApplication::restoreOverrideCursor();
}
