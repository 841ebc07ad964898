// The seam through which the framework draws everything the user sees: the
// progress window and other modeless dialogs, message boxes, modal dialogs,
// the main window and the wait cursor. The framework never draws itself; it
// asks the presentation chosen at start-up. The terminal presentation lives
// here; the desktop one is registered by the program, as the loader of its
// desktop module (framework/desktop_module.h), or by a program that links the
// desktop library in (framework/qt).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/messages.h"
#include "framework/resource.h"

struct MainWindowInfo {
  HWND hwnd = 0;
  std::string caption;                 // "window title - document title"
  const MenuResource* menu = nullptr;  // null when the frame has none
  const AcceleratorResource* accelerators = nullptr;
  std::vector<std::string> recent_files;  // for the menu's recent-file items
  int show_command = SW_SHOWNORMAL;
  // Whether a command has a handler now (menus grey the items without one);
  // null: every command is taken as handled.
  std::function<bool(UINT)> command_enabled;
};

class Presentation {
 public:
  virtual ~Presentation() = default;

  // The dialog colours the application set (background, text).
  virtual void SetDialogColors(COLORREF background, COLORREF text) = 0;

  // A modeless dialog window `hwnd` made from `dialog` (shown when its style
  // has WS_VISIBLE), and its removal.
  virtual void ShowModeless(HWND hwnd, const DialogResource& dialog) = 0;
  virtual void DestroyModeless(HWND hwnd) = 0;

  // The text of the control `control` (a static text) of the modeless
  // dialog `hwnd` becomes `text`, shown at once.
  virtual void SetControlText(HWND hwnd, int control, const std::string& text) = 0;

  // Whether the user sees the windows drawn (the desktop), not their texts
  // as lines (the terminal).
  virtual bool DrawsWindows() const { return true; }

  // The number of persons converted so far, while the progress window is up.
  virtual void ProgressStep(long converted) = 0;

  // Shows a message box and returns the button that ended it (IDOK, ...).
  // `style` holds the MB_* button, icon, default-button and modality bits.
  virtual int MessageBox(const std::string& caption, const std::string& text, UINT style) = 0;

  // Runs `dialog` modally; returns the identifier of the control that ended
  // it (IDOK for the default OK button, IDCANCEL for Escape).
  virtual int RunModal(const DialogResource& dialog) = 0;

  // The main window: shown, given a new caption, destroyed.
  virtual void ShowMainWindow(const MainWindowInfo& info) = 0;
  virtual void DestroyMainWindow(HWND hwnd) = 0;

  // Asks for a file name (open or save); nothing when the user cancels.
  virtual std::optional<std::string> PromptFileName(bool open) = 0;

  // Waits for the user's next action and posts it to the framework's queue
  // (commands as WM_COMMAND, closing the main window as WM_CLOSE). Returns
  // false when no action can ever come (nothing to interact with).
  virtual bool WaitForInput() = 0;

  // The hourglass cursor, nested: shown from the first Begin to the last End.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // The system's window that owns the ODBC driver manager's own dialogs (a
  // data source to choose, a password the connection string leaves out);
  // null where no such dialog can be shown, and a connection is then made
  // without asking.
  virtual void* DriverDialogOwner() { return nullptr; }
};

// Makes a presentation, or null when it cannot (the terminal is taken then).
// The converter registers LoadDesktopModule; the linked-in desktop library
// registers its own from a static object's constructor.
using PresentationFactory = std::unique_ptr<Presentation> (*)();
// Whether the desktop presentation has a display to draw on. Without one
// (null), a display is there when DISPLAY or WAYLAND_DISPLAY is set; a
// system whose desktop no variable names registers its own question.
using DisplayCheck = bool (*)();
void RegisterDesktopPresentation(PresentationFactory factory, DisplayCheck has_display = nullptr);
bool DesktopPresentationRegistered();

enum class PresentationKind { kTerminal, kDesktop };

// The choice made at start-up: TELVANE_UI=terminal forces the terminal;
// TELVANE_UI=desktop forces the desktop one; otherwise the desktop one is
// taken when a display is there (DISPLAY or WAYLAND_DISPLAY set, or as the
// registered DisplayCheck says). Without a
// registered desktop presentation the terminal one is always taken.
PresentationKind ChoosePresentationKind(const char* telvane_ui, bool has_display,
                                        bool desktop_registered);
// The same choice from the environment, made into a presentation.
std::unique_ptr<Presentation> MakePresentation();

// The presentation in use. AfxGetPresentation makes the terminal one when
// none has been set yet.
void AfxSetPresentation(std::unique_ptr<Presentation> presentation);
Presentation& AfxGetPresentation();
// Whether a presentation has been set or made yet.
bool AfxPresentationChosen();
