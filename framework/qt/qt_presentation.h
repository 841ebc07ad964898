// The desktop presentation: the framework's windows drawn as real windows on
// Qt Widgets, all on the one user-interface thread.
//
//   progress window  a dialog laid out from its template in dialog units,
//                    shown and painted at once; while it is up, each progress
//                    step lets the window system repaint it (the run itself
//                    handles no window messages)
//   message box      a box with the caption, text, icon and buttons asked for
//   modal dialog     laid out from its template; a template of zero size is
//                    laid out by its controls (icon and text beside each
//                    other, the buttons on the right)
//   main window      caption, the menu of the frame's resource with its
//                    mnemonics and shortcuts, the accelerators; items whose
//                    command nobody handles are greyed
//
// Dialogs and boxes take the colours SetDialogColors gives; texts are read as
// UTF-8, or as Windows-1252 where they are no valid UTF-8. WaitForInput runs
// the event loop until the user chooses a command or closes the main window,
// and posts that to the framework's queue; Qt's handlers never call into the
// framework directly.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/presentation.h"

class FrameWindow;
class QDialog;
class QEventLoop;
class QMainWindow;
class QWidget;

class QtPresentation : public Presentation {
 public:
  // A presentation on the running QApplication, or on one it makes; null
  // when no window system can be reached (the caller then takes the
  // terminal).
  static std::unique_ptr<QtPresentation> Create();
  ~QtPresentation() override;

  void SetDialogColors(COLORREF background, COLORREF text) override;
  void ShowModeless(HWND hwnd, const DialogResource& dialog) override;
  void DestroyModeless(HWND hwnd) override;
  void SetControlText(HWND hwnd, int control, const std::string& text) override;
  void ProgressStep(long converted) override;
  int MessageBox(const std::string& caption, const std::string& text, UINT style) override;
  int RunModal(const DialogResource& dialog) override;
  void ShowMainWindow(const MainWindowInfo& info) override;
  void DestroyMainWindow(HWND hwnd) override;
  std::optional<std::string> PromptFileName(bool open) override;
  bool WaitForInput() override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

  // The windows on screen, for tests: the modeless window of `hwnd` and the
  // main window (null when there is none).
  QWidget* ModelessWindow(HWND hwnd) const;
  QMainWindow* MainWindow() const;

 private:
  QtPresentation() = default;

  void ApplyDialogColors(QWidget* widget) const;
  // Called from the windows' handlers: queues the message for the framework
  // and ends the wait for input.
  void Post(HWND hwnd, UINT message, WPARAM wParam);

  COLORREF background_ = RGB(192, 192, 192);
  COLORREF text_ = RGB(0, 0, 0);
  bool colors_set_ = false;
  std::map<HWND, QDialog*> modeless_;
  FrameWindow* main_ = nullptr;
  HWND main_hwnd_ = 0;
  bool input_posted_ = false;
  QEventLoop* loop_ = nullptr;  // the wait for input, while it runs
  int wait_cursor_depth_ = 0;
};

// Registers the desktop presentation with the framework; linking this
// library does it from a static object, so programs need not call it.
void RegisterQtPresentation();
