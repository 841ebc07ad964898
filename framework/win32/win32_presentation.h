// The desktop presentation of the Windows build: the framework's windows as
// real Win32 windows made by the system from the program's compiled
// resources (app/telvane.rc), all on the one user-interface thread.
//
//   progress window  CreateDialogParamW from its template, centred on the
//                    screen, shown and painted at once; each progress step
//                    handles the queued messages but no input, so that it
//                    stays painted while the run handles no window messages
//   message box      MessageBoxW with the style as given (its icon, buttons,
//                    system-modal flag); task-modal where it has no owner
//   modal dialog     DialogBoxParamW from its template; a template of zero
//                    size (the about box) is laid out by its controls
//   main window      the menu, accelerators and icon of the frame's
//                    resource; items whose command nobody handles are greyed
//
// Dialogs and boxes take the colours SetDialogColors gives; the framework's
// UTF-8 texts become UTF-16 for the W calls. WaitForInput runs the message
// loop until the user chooses a command or closes the main window, and posts
// that to the framework's queue; no window procedure calls the framework.
#pragma once

#include <map>
#include <memory>

#include "framework/presentation.h"

class Win32Presentation : public Presentation {
 public:
  // Null where this process has no desktop the user sees.
  static std::unique_ptr<Win32Presentation> Create();
  ~Win32Presentation() override;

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
  void* DriverDialogOwner() override;

  // The system's windows on screen, for tests: the one of the modeless
  // window `hwnd` and the main window (null when there is none).
  void* ModelessWindow(HWND hwnd) const;
  void* MainWindow() const;

 private:
  Win32Presentation() = default;

  // The owner of a box or dialog: the main window while it is visible.
  void* Owner() const;
  // Called from the main window's procedure: queues the message for the
  // framework and ends the wait for input.
  void Post(HWND hwnd, UINT message, WPARAM wParam);

  std::map<HWND, void*> modeless_;
  void* main_ = nullptr;
  HWND main_hwnd_ = 0;
  bool input_posted_ = false;
  int wait_cursor_depth_ = 0;
};

// Registers the Windows presentation as the desktop presentation; linking
// this library does it from a static object, so programs need not call it.
void RegisterWin32Presentation();
