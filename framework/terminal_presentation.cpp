// Plain-text drawing of windows and boxes.
#include "framework/terminal_presentation.h"

#include <algorithm>
#include <cstring>

#include "platform/console_text.h"
#include "platform/shown_text.h"

namespace {

// Writes windows, boxes and progress counts as lines of text and answers boxes without reading a
// choice. Methods that write whole lines first call EndProgressLine, since ProgressStep leaves its
// line open and sets progress_line_. ShowModeless enters windows in shown_, which decides whether
// later control texts and counts appear, until DestroyModeless removes them. MessageBox and
// RunModal pass through WaitForEnter and return a button's identifier, whatever was typed.
struct Button {
  const char* text;
  int id;
};

// Any other type falls to the single OK, so the list is never empty; MessageBox relies on that for
// size() - 1. The order matters, as the default button is picked by index.
std::vector<Button> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"Yes", IDYES}, {"No", IDNO}};
    case MB_RETRYCANCEL: return {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default: return {{"OK", IDOK}};
  }
}

bool IsErrorIcon(UINT style) {
  const UINT icon = style & MB_ICONMASK;
  return icon == MB_ICONSTOP || icon == MB_ICONEXCLAMATION;
}

// Writes `text` and a line feed, its control characters escaped: captions and
// texts may come from the source database or a driver, and a terminal would
// obey the controls in them.
void PutLine(std::FILE* to, std::string_view text) {
  telvane::platform::PutText(to, EscapeControls(text) + "\n");
}

std::string_view OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// A button text without its mnemonic marker: "&OK" -> "OK", "&&" -> "&".
std::string WithoutMnemonic(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The character after a marker is copied without a check, so "&&" gives one "&"; a lone "&" at
    // the end stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

TerminalPresentation::TerminalPresentation()
    : TerminalPresentation(stdout, stderr, stdin, telvane::platform::IsTerminal(stdout),
                           telvane::platform::IsTerminal(stdin)) {}

TerminalPresentation::TerminalPresentation(std::FILE* out, std::FILE* err, std::FILE* in,
                                           bool out_is_terminal, bool in_is_terminal)
    : out_(out),
      err_(err),
      in_(in),
      out_is_terminal_(out_is_terminal),
      in_is_terminal_(in_is_terminal) {}

void TerminalPresentation::EndProgressLine() {
  if (!progress_line_) return;
  telvane::platform::PutText(out_, "\n");
  std::fflush(out_);
  progress_line_ = false;
}

void TerminalPresentation::WaitForEnter() {
  // Flushed before the wait, or the box could still sit in a buffer while the program blocks.
  std::fflush(out_);
  std::fflush(err_);
  // Only where someone sees the box and can answer it: with the output in a
  // file nobody reads the prompt.
  if (!in_is_terminal_ || !out_is_terminal_ || in_ == nullptr) return;
  telvane::platform::SkipLine(in_);
}

void TerminalPresentation::ShowModeless(HWND hwnd, const DialogResource& dialog) {
  // A hidden dialog is not entered in shown_, so later SetControlText calls for it write nothing
  // either.
  if ((dialog.style & WS_VISIBLE) == 0) return;
  EndProgressLine();
  shown_.push_back(hwnd);
  PutLine(out_, OrEmpty(dialog.caption));
  for (std::size_t i = 0; i < dialog.control_count; ++i) {
    const DialogControl& c = dialog.controls[i];
    if (std::strcmp(c.window_class, "STATIC") == 0 && c.text != nullptr &&
        (c.style & SS_TYPEMASK) != SS_ICON) {
      PutLine(out_, c.text);
    }
  }
  std::fflush(out_);
}

void TerminalPresentation::SetControlText(HWND hwnd, int, const std::string& text) {
  if (std::find(shown_.begin(), shown_.end(), hwnd) == shown_.end()) return;
  EndProgressLine();
  PutLine(out_, text);
  std::fflush(out_);
}

void TerminalPresentation::DestroyModeless(HWND hwnd) {
  const auto it = std::find(shown_.begin(), shown_.end(), hwnd);
  if (it == shown_.end()) return;
  shown_.erase(it);
  if (shown_.empty()) EndProgressLine();
}

void TerminalPresentation::ProgressStep(long converted) {
  if (!out_is_terminal_ || shown_.empty()) return;
  // The carriage return goes back to the start of the line and no line feed follows, so the next
  // count overwrites this one.
  telvane::platform::PutText(out_, "\r" + std::to_string(converted) +
                                       (converted == 1 ? " person" : " persons") +
                                       " converted so far");
  std::fflush(out_);
  progress_line_ = true;
}

int TerminalPresentation::MessageBox(const std::string& caption, const std::string& text,
                                     UINT style) {
  EndProgressLine();
  std::FILE* to = IsErrorIcon(style) ? err_ : out_;
  PutLine(to, caption);
  PutLine(to, text);
  const std::vector<Button> buttons = ButtonsOf(style);
  std::string line;
  for (const Button& b : buttons) {
    if (!line.empty()) line += ' ';
    line += '[';
    line += b.text;
    line += ']';
  }
  PutLine(to, line);
  WaitForEnter();
  // The default button's number sits above the low eight bits: MB_DEFBUTTON2 gives 0x100 >> 8 = 1.
  // A number past the last button is held to it, so 2 with OK and Cancel picks Cancel.
  const std::size_t def = std::min<std::size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
  return buttons[def].id;
}

int TerminalPresentation::RunModal(const DialogResource& dialog) {
  EndProgressLine();
  PutLine(out_, OrEmpty(dialog.caption));
  // Buttons are gathered here and written after the loop, so they come below the texts whatever
  // their place in the template.
  std::string line;
  int result = 0;
  for (std::size_t i = 0; i < dialog.control_count; ++i) {
    const DialogControl& c = dialog.controls[i];
    if (std::strcmp(c.window_class, "BUTTON") == 0) {
      if (!line.empty()) line += ' ';
      line += '[';
      line += WithoutMnemonic(OrEmpty(c.text));
      line += ']';
      // The first button stands in until a default one is met: Cancel followed by a default OK
      // returns OK's identifier.
      if (result == 0 || (c.style & 0xF) == BS_DEFPUSHBUTTON) result = c.id;
    } else if (c.text != nullptr && (c.style & SS_TYPEMASK) != SS_ICON) {
      PutLine(out_, c.text);
    }
  }
  if (!line.empty()) PutLine(out_, line);
  WaitForEnter();
  return result != 0 ? result : IDOK;
}
