// The main window: menu and accelerators from the frame's resources.
#include "framework/qt/frame_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>

#include "framework/command_ids.h"
#include "framework/qt/showing.h"
#include "framework/qt/text.h"

namespace {

// The key of a virtual-key code, 0 where there is none.
int QtKeyOf(WORD vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;  // same codes
  // The function keys are consecutive in both numberings: 0x74 is 4 past 0x70 and gives Qt::Key_F1
  // + 4, which is F5.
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
  // Without FVIRTKEY the entry holds a character. Qt's letter keys have the codes of the capitals,
  // so 'a' (0x61) becomes 0x41, Qt::Key_A.
  int key = (e.flags & FVIRTKEY) != 0 ? QtKeyOf(e.key) : QChar(e.key).toUpper().unicode();
  // Tested before the modifiers are added; afterwards an unknown key with FCONTROL would no longer
  // be 0 and would pass as a shortcut.
  if (key == 0) return {};
  if ((e.flags & FCONTROL) != 0) key |= Qt::CTRL;
  if ((e.flags & FSHIFT) != 0) key |= Qt::SHIFT;
  if ((e.flags & FALT) != 0) key |= Qt::ALT;
  return QKeySequence(key);
}

}  // namespace

FrameWindow::FrameWindow(const MainWindowInfo& info, Post post) : post_(std::move(post)) {
  auto* view = new QWidget(this);  // the view draws nothing on its white
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view->setPalette(palette);
  setCentralWidget(view);

  if (info.accelerators != nullptr) {
    for (std::size_t i = 0; i < info.accelerators->entry_count; ++i) {
      const AcceleratorEntry& e = info.accelerators->entries[i];
      const QKeySequence key = KeyOf(e);
      // A command may have several accelerators; they gather under its identifier, and all go to
      // one action.
      if (!key.isEmpty()) keys_[e.command].push_back(key);
    }
  }
  if (info.menu != nullptr) {
    QMenuBar* bar = menuBar();
    // Needs keys_ filled: each AddCommand below takes its command's sequences out of the map, and
    // what stays has no menu item.
    AddItems(bar, info.menu->items, info.menu->item_count, info.recent_files);
    // A menu bar is a line high even where its titles are empty, so that its
    // pop-ups can still be reached with the mouse.
    bar->setMinimumHeight(bar->fontMetrics().height() + 8);
  }
  // Accelerators of commands that no menu item carries.
  const std::map<UINT, QList<QKeySequence>> rest = std::move(keys_);
  // A moved-from map has no specified content; emptied, it gives AddCommand nothing to find, and
  // the loop sets the shortcuts itself.
  keys_.clear();
  for (const auto& [id, sequences] : rest) AddCommand(QString(), id, 0)->setShortcuts(sequences);

  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // Half the area each way, but at least 480 by 320: an area of 1920 by 1080 gives 960 by 540.
  resize(std::max(480, area.width() / 2), std::max(320, area.height() / 2));
  CentreWindow(this, nullptr);
  // Comes last because it sets the enabled state of the actions collected in commands_ above.
  Update(info);
}

void FrameWindow::Update(const MainWindowInfo& info) {
  setWindowTitle(ToQString(info.caption));
  command_enabled_ = info.command_enabled;
  RefreshCommandStates();
}

QAction* FrameWindow::AddCommand(const QString& text, UINT id, UINT flags) {
  auto* action = new QAction(text, this);
  const auto k = keys_.find(id);
  // The first action made for a command takes all its shortcuts. A second one with the same
  // identifier gets none, since Qt treats a shortcut shared by two enabled actions as ambiguous
  // and triggers neither.
  if (k != keys_.end()) {
    action->setShortcuts(k->second);
    keys_.erase(k);
  }
  action->setShortcutContext(Qt::WindowShortcut);
  addAction(action);  // its shortcut works without the menu open
  QObject::connect(action, &QAction::triggered, this, [this, id, flags] {
    // MF_DISABLED without MF_GRAYED is stopped only here: RefreshCommandStates leaves such an item
    // looking enabled, yet choosing it posts nothing.
    if ((flags & (MF_GRAYED | MF_DISABLED)) != 0) return;
    // Asked again at the moment of use, because a shortcut can fire without a menu having opened,
    // when the enabled state may be out of date.
    if (command_enabled_ && !command_enabled_(id)) return;
    post_(WM_COMMAND, id);
  });
  commands_.push_back({action, id, flags});
  return action;
}

// The items of a menu, pop-ups within pop-ups as the resource nests them.
void FrameWindow::AddItems(QWidget* to, const MenuItem* items, std::size_t count,
                           const std::vector<std::string>& recent_files) {
  for (std::size_t i = 0; i < count; ++i) {
    const MenuItem& item = items[i];
    const QString text = ToQString(item.text != nullptr ? item.text : "");
    if ((item.flags & MF_SEPARATOR) != 0) {
      auto* separator = new QAction(to);
      separator->setSeparator(true);
      to->addAction(separator);
    } else if ((item.flags & MF_POPUP) != 0) {
      auto* popup = new QMenu(text, to);
      // Refreshes the commands of the whole window, not just this pop-up's.
      QObject::connect(popup, &QMenu::aboutToShow, this, [this] { RefreshCommandStates(); });
      AddItems(popup, item.items, item.item_count, recent_files);
      to->addAction(popup->menuAction());
    } else if (item.id == ID_FILE_MRU_FILE1 && !recent_files.empty()) {
      // The recent-file list takes the place of its greyed stand-in.
      for (std::size_t f = 0; f < recent_files.size() && f < 4; ++f) {
        const QString file = QString::fromLocal8Bit(recent_files[f].c_str());
        // The first file becomes "&1 " and its name, with command ID_FILE_MRU_FILE1; the next ones
        // count up from there. The name is filled in last, so a "%1" within it stays as it is.
        to->addAction(AddCommand(QStringLiteral("&%1 %2").arg(f + 1).arg(file),
                                 ID_FILE_MRU_FILE1 + static_cast<UINT>(f), 0));
      }
    } else {
      to->addAction(AddCommand(text, item.id, item.flags));
    }
  }
}

void FrameWindow::RefreshCommandStates() {
  for (const Command& c : commands_) {
    bool enabled = (c.flags & MF_GRAYED) == 0;
    // An item greyed by its resource stays grey whatever the callback says; without a callback the
    // others are all enabled.
    if (enabled && command_enabled_) enabled = command_enabled_(c.id);
    c.action->setEnabled(enabled);
  }
}

void FrameWindow::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps the window open; it goes only when the receiver of WM_CLOSE has it
  // destroyed.
  e->ignore();
  post_(WM_CLOSE, 0);
}
