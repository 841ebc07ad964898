// The framework as the program runs it, with the Win32 presentation in use,
// driven by the Windows tests and the screenshot program. They include the
// system's headers, which cannot meet the framework's in one file, so this
// is all they see of it; the windows it makes are handed out as the
// system's handles (void*).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace telvane::test {

// The program's resource tables, an application titled from them, the
// Win32 presentation, and the dialog colours the application sets (light
// grey, black text). Once per process.
void UseProgramFramework();

// The dialog colours as the application sets them (0x00BBGGRR), black text.
void SetDialogBackground(unsigned colour);

// The progress window as the conversion makes it (the progress dialog's
// object constructed with a parent), its steps, and its removal.
void* ShowProgressWindow();
void ProgressStep(long converted);
void RemoveProgressWindow();

// The window a run shows while it waits for a source another program
// holds, with the run's words, and its removal.
void* ShowSourceWait(const std::string& text);
void RemoveSourceWait();

// The about box as the about command runs it; the button that ended it.
int RunAboutBox();

// A box as the framework shows one (the application's title as caption).
int ShowBox(const std::string& text, unsigned style);

// The main window of resource 2 as after a run, whose frame handles New and
// About; and what the user then did, as the framework's queue received it.
void* ShowMainWindow();
struct Input {
  bool came = false;               // WaitForInput reported an action
  std::vector<unsigned> commands;  // the commands the frame then handled
  bool closed = false;             // the frame was then closed
};
Input WaitForInput();
void DestroyMainWindow();

// The presentation the program's start-up would choose now (from
// TELVANE_UI and the desktop): "win32" or "terminal".
std::string ChosenPresentation();

void BeginWaitCursor();
void EndWaitCursor();
std::optional<std::string> PromptFileName(bool open);

}  // namespace telvane::test
