// The Win32 side of the Windows presentation, in words that need neither the
// system's headers nor the framework's: the framework's own vocabulary
// (framework/messages.h, framework/resource.h) reuses the system's names
// (HWND, MSG, MB_OK, WS_POPUP, PostMessage, ...), so no file can include
// both. Win32Presentation speaks the framework's words and calls these; the
// native_*.cpp files behind them include <windows.h> and nothing of the
// framework. Styles and results are passed as the numbers both share (the
// framework's MB_* and ID* values are the system's).
//
// Every text is UTF-8 here, turned into UTF-16 for the system's W calls (a
// text that is no valid UTF-8 is read as Windows-1252); file names come back
// as UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace telvane::win32 {

// A window of the system (its HWND); null is none.
using NativeWindow = void*;

// Whether this process has a desktop the user sees (not a service's).
bool InteractiveDesktop();

// Texts between the program and the system's W calls.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// The dialog colours (0x00BBGGRR) that dialogs and boxes of this process
// take from now on; without a call, the system's own.
void SetDialogColours(std::uint32_t background, std::uint32_t text);

// The hourglass over every window of the process while `on`.
void SetWaitCursor(bool on);

// The desktop's own window, which can own a dialog while the program shows
// no window of its own.
NativeWindow DesktopWindow();

// A modeless dialog from the dialog template `template_id` of the program's
// resources, centred on the screen, shown and painted at once when its
// template is visible. It takes no input: neither Escape nor its frame closes
// it. Null when it cannot be made.
NativeWindow MakeModelessDialog(unsigned template_id);
void DestroyNativeWindow(NativeWindow window);
// The text of the control `control` of the dialog `window` becomes `text`,
// painted at once.
void SetControlText(NativeWindow window, int control, const std::string& text);
// Shows `window` now and paints it before returning.
void ShowAndPaint(NativeWindow window);

// Handles the messages the system has queued, but no keyboard or mouse
// input: the windows stay painted while the program works without asking
// the user anything.
void HandlePendingMessages();

// Runs the dialog template `template_id` modally over `owner` (null: the
// screen); returns the identifier of the button that ended it (IDCANCEL for
// Escape or its frame). A template of zero size is laid out by its controls:
// icon, text beside it, the buttons on the right. -1 when it cannot be made.
int RunModalDialog(unsigned template_id, NativeWindow owner);

// MessageBoxW over `owner` with the style as given (buttons, icon, default
// button, modality). Without an owner an application-modal box is made
// task-modal, so that it still holds every window of the program.
int ShowMessageBox(NativeWindow owner, const std::string& caption, const std::string& text,
                   unsigned style);

// The system's file dialog for opening or saving, every file offered; the
// chosen file's name, nothing when cancelled.
std::optional<std::string> AskFileName(NativeWindow owner, bool open);

// What the main window needs: its caption, the identifier of its menu,
// accelerators and icon in the program's resources, the recent files for the
// menu's recent-file item, and which commands have a handler now.
struct FrameSetup {
  std::string caption;
  unsigned resource_id = 0;
  std::vector<std::string> recent_files;
  std::function<bool(unsigned command)> command_enabled;  // null: all
};

// The main window's wishes, handed to the program: a command chosen (menu
// or accelerator) or the window asked to close.
struct FrameEvents {
  std::function<void(unsigned command)> command;
  std::function<void()> close;
};

// The main window: an overlapped window with menu and icon of
// `setup.resource_id`, placed and sized by the system, over a white view.
NativeWindow MakeFrameWindow(const FrameSetup& setup, FrameEvents events);
// Takes a new caption, recent files and command states.
void UpdateFrameWindow(NativeWindow frame, const FrameSetup& setup);
// ShowWindow with the framework's show command, then painted.
void ShowFrameWindow(NativeWindow frame, int show_command);
bool FrameVisible(NativeWindow frame);

// Handles messages, the user's input included (the frame's accelerators,
// the dialog keys of modeless dialogs), until `done` says so or the window
// `frame` is gone; false when the message loop was asked to end (WM_QUIT,
// which stays queued for whoever runs the loop next).
bool HandleMessagesUntil(NativeWindow frame, const std::function<bool()>& done);

}  // namespace telvane::win32
