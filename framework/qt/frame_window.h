// The main window of the desktop presentation: the frame's caption, the menu
// of its resource (mnemonics, shortcut texts, greyed items), its accelerators
// and a white view that draws nothing. Commands nobody handles are greyed
// each time a menu opens. What the user does leaves through `post`: a chosen
// command as WM_COMMAND, closing the window (system menu, Alt+F4) as
// WM_CLOSE; the window never closes itself.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QMainWindow>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/presentation.h"

class QAction;

class FrameWindow : public QMainWindow {
 public:
  using Post = std::function<void(UINT message, WPARAM wParam)>;
  FrameWindow(const MainWindowInfo& info, Post post);

  // A new caption and a new answer to which commands are handled.
  void Update(const MainWindowInfo& info);
  // Greys the items whose command nobody handles now.
  void RefreshCommandStates();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  struct Command {
    QAction* action;
    UINT id;
    UINT flags;  // MF_GRAYED, MF_DISABLED
  };
  QAction* AddCommand(const QString& text, UINT id, UINT flags);
  void AddItems(QWidget* to, const MenuItem* items, std::size_t count,
                const std::vector<std::string>& recent_files);

  Post post_;
  std::function<bool(UINT)> command_enabled_;
  std::vector<Command> commands_;
  std::map<UINT, QList<QKeySequence>> keys_;  // accelerators not yet given out
};
