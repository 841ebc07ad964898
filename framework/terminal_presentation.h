// The presentation for a text terminal (or a pipe): windows and boxes are
// written as plain lines, so that a run can be read and its output tested.
//
//   progress window  its caption and static texts on the output; while it is
//                    up and the output is a terminal, one line counting the
//                    persons converted so far is rewritten in place
//   message box      its caption, its text and its buttons in brackets; boxes
//                    with the stop or exclamation icon go to the error stream,
//                    the others to the output
//   modal dialog     as a box: caption, static texts, buttons
//
// Every caption, text and button is written with its control characters and
// any bytes that are no UTF-8 escaped (EscapeControls), so that no text from
// the source or a driver can move the cursor or clear the screen.
//
// A box or dialog waits for Enter only when the input is a terminal, and then
// ends with its default button, as it does at once otherwise. The main
// window, the cursor and file prompts draw nothing; nothing can be asked of
// the user after a box, so WaitForInput reports that no input will come.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "framework/presentation.h"

class TerminalPresentation : public Presentation {
 public:
  // Standard output, standard error and standard input, each a terminal or
  // not as isatty says.
  TerminalPresentation();
  TerminalPresentation(std::FILE* out, std::FILE* err, std::FILE* in, bool out_is_terminal,
                       bool in_is_terminal);

  void SetDialogColors(COLORREF, COLORREF) override {}
  void ShowModeless(HWND hwnd, const DialogResource& dialog) override;
  void DestroyModeless(HWND hwnd) override;
  // A new text of a window on screen is a line of its own.
  void SetControlText(HWND hwnd, int control, const std::string& text) override;
  bool DrawsWindows() const override { return false; }
  void ProgressStep(long converted) override;
  int MessageBox(const std::string& caption, const std::string& text, UINT style) override;
  int RunModal(const DialogResource& dialog) override;
  void ShowMainWindow(const MainWindowInfo&) override {}
  void DestroyMainWindow(HWND) override {}
  std::optional<std::string> PromptFileName(bool) override { return {}; }
  bool WaitForInput() override { return false; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}

 private:
  void EndProgressLine();
  void WaitForEnter();

  std::FILE* out_;
  std::FILE* err_;
  std::FILE* in_;
  bool out_is_terminal_;
  bool in_is_terminal_;
  std::vector<HWND> shown_;     // modeless windows on screen
  bool progress_line_ = false;  // a progress count is on the current line
};
