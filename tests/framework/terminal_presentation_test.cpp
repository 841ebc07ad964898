// The terminal presentation's output, and the choice of presentation.
#include "framework/terminal_presentation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/framework/recording_presentation.h"

namespace {

// The text is the second line expected below; the position and size numbers leave no trace in the
// terminal's output.
constexpr DialogControl kWaitText[] = {
    {"STATIC", "Please wait, conversion of personal profile in progress...", 1000,
     WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 45, 235, 11},
};
// WS_VISIBLE matters here: one test clears it to get a silent window. The closing 1 is the number
// of entries in kWaitText and has to change with that array.
constexpr DialogResource kWait = {102,
                                  WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                  0,
                                  0,
                                  253,
                                  114,
                                  "Personal Profile Conversion",
                                  8,
                                  "MS Sans Serif",
                                  kWaitText,
                                  1};

// Reads from the start whatever was written so far and leaves the position at the end, so it is
// called once the drawing is done.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  // The int keeps EOF apart from a byte 0xFF, which a char could confuse with it.
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

// A terminal presentation writing into temporary files.
struct Terminal {
  // The two flags stand in for a real terminal, as temporary files are none. The streams are
  // declared before p, so they are open by the time p is built from them.
  explicit Terminal(bool out_tty, bool in_tty = false, const char* input = "")
      : out(std::tmpfile()),
        err(std::tmpfile()),
        in(std::tmpfile()),
        p(out, err, in, out_tty, in_tty) {
    // A stream must be repositioned between writing and reading. The rewind also makes 0 the
    // starting point for the ftell checks.
    std::fputs(input, in);
    std::rewind(in);
  }
  // Closing a tmpfile stream deletes its file, so Contents has to be called while the Terminal
  // lives.
  ~Terminal() {
    std::fclose(out);
    std::fclose(err);
    std::fclose(in);
  }
  std::FILE* out;
  std::FILE* err;
  std::FILE* in;
  TerminalPresentation p;
};

// Each step passes the running total, not an increment: steps 1 and 2 end at "2 persons", not 3.
// Show and destroy use the same handle, 7.
void Convert(Terminal& t, int persons) {
  t.p.ShowModeless(7, kWait);
  for (int i = 1; i <= persons; ++i) t.p.ProgressStep(i);
  t.p.DestroyModeless(7);
}

TEST(TerminalPresentation, ProgressWindowCountsOnlyOnATerminal) {
  Terminal pipe(false);
  Convert(pipe, 3);
  EXPECT_EQ(Contents(pipe.out),
            "Personal Profile Conversion\n"
            "Please wait, conversion of personal profile in progress...\n");

  Terminal tty(true);
  Convert(tty, 2);
  tty.p.ProgressStep(3);  // the window is gone: nothing more is counted
  // Each count starts with \r and overwrites the one before. The last newline comes from
  // destroying the window, which ends the open count line.
  EXPECT_EQ(Contents(tty.out),
            "Personal Profile Conversion\n"
            "Please wait, conversion of personal profile in progress...\n"
            "\r1 person converted so far\r2 persons converted so far\n");
  EXPECT_EQ(Contents(tty.err), "");
}

// Even on a terminal, clearing the visible bit silences caption, text, count and closing newline
// alike.
TEST(TerminalPresentation, InvisibleTemplateDrawsNothing) {
  Terminal t(true);
  DialogResource hidden = kWait;
  hidden.style &= ~WS_VISIBLE;
  t.p.ShowModeless(1, hidden);
  t.p.ProgressStep(1);
  t.p.DestroyModeless(1);
  EXPECT_EQ(Contents(t.out), "");
}

// Stop and exclamation boxes go to the error stream, the others to the output. With no terminal to
// ask, the default button answers: MB_DEFBUTTON2 on Yes/No gives IDNO, while OK/Cancel without it
// gives IDOK.
TEST(TerminalPresentation, BoxesShowCaptionTextAndButtons) {
  struct Case {
    UINT style;
    bool to_error;
    const char* buttons;
    int result;
  } cases[] = {
      {MB_OK, false, "[OK]", IDOK},
      {MB_OK | MB_ICONINFORMATION, false, "[OK]", IDOK},
      {MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL, true, "[OK]", IDOK},
      {MB_OK | MB_ICONEXCLAMATION, true, "[OK]", IDOK},
      {MB_YESNO | MB_DEFBUTTON2, false, "[Yes] [No]", IDNO},
      {MB_OKCANCEL, false, "[OK] [Cancel]", IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Terminal t(false);
    EXPECT_EQ(t.p.MessageBox("Personal Profile Conversion", "line one\nline two", c.style),
              c.result);
    const std::string box =
        std::string("Personal Profile Conversion\nline one\nline two\n") + c.buttons + "\n";
    EXPECT_EQ(Contents(c.to_error ? t.err : t.out), box);
    // The other stream must stay empty, so a box written to both would fail.
    EXPECT_EQ(Contents(c.to_error ? t.out : t.err), "");
  }
}

// The position in the input shows how much a box consumed: 0 means it did not read at all, where
// reading the first line of "\nmore" would leave 1.
TEST(TerminalPresentation, BoxWaitsForEnterOnlyOnATerminal) {
  Terminal pipe(false, false, "\nmore");
  pipe.p.MessageBox("C", "T", MB_OK);
  EXPECT_EQ(std::ftell(pipe.in), 0);

  // Typed at a terminal, but the output goes to a file: nobody sees the box.
  Terminal intoFile(false, true, "\nmore");
  intoFile.p.MessageBox("C", "T", MB_OK);
  EXPECT_EQ(std::ftell(intoFile.in), 0);

  Terminal tty(true, true, "typed\nmore");
  tty.p.MessageBox("C", "T", MB_OK);
  EXPECT_EQ(std::ftell(tty.in), 6);  // the line up to and with its Enter

  Terminal closed(true, true, "");
  EXPECT_EQ(closed.p.MessageBox("C", "T", MB_OK), IDOK);  // end of input ends it too
}

// A count line is left without a newline, so the box has to end it first. The window is still up
// at the check, hence nothing follows the buttons.
TEST(TerminalPresentation, BoxDuringProgressStartsOnItsOwnLine) {
  Terminal t(true);
  t.p.ShowModeless(7, kWait);
  t.p.ProgressStep(1);
  t.p.MessageBox("C", "T", MB_OK);
  EXPECT_EQ(Contents(t.out),
            "Personal Profile Conversion\n"
            "Please wait, conversion of personal profile in progress...\n"
            "\r1 person converted so far\nC\nT\n[OK]\n");
}

TEST(TerminalPresentation, ControlCharactersInEveryTextAreShownEscaped) {
  // A name from the source and a driver message with a screen clear, an 8-bit
  // and a UTF-8 CSI, a carriage return and a byte that is no UTF-8.
  const std::string caption = "Smith\x1B[2J";
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, \x9B
  // followed by 2 would be read as one number.
  const std::string text =
      "Driver said:\r\x9B"
      "2J \xC2\x9B"
      "31m K\xC3\xB6ln\tK\xF6ln\nend";
  const std::string shown_caption = "Smith\\x1B[2J";
  const std::string shown_text = "Driver said:\\x0D\\x9B2J \\u009B31m K\xC3\xB6ln\tK\\xF6ln\nend";

  for (const UINT style : {UINT{MB_OK}, UINT{MB_OK | MB_ICONSTOP}}) {
    Terminal t(false);
    t.p.MessageBox(caption, text, style);
    EXPECT_EQ(Contents(style == MB_OK ? t.out : t.err),
              shown_caption + "\n" + shown_text + "\n[OK]\n");
  }

  // The button's ampersand marks its access key and is dropped, while the bell after it is
  // escaped: [Go\x07].
  const DialogControl controls[] = {
      {"STATIC", text.c_str(), 1000, WS_CHILD | WS_VISIBLE, 10, 45, 235, 11},
      {"BUTTON", "&Go\x07", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 60, 50, 14},
  };
  const DialogResource dialog = {103,
                                 WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                 0,
                                 0,
                                 253,
                                 114,
                                 caption.c_str(),
                                 8,
                                 "MS Sans Serif",
                                 controls,
                                 2};
  Terminal modal(false);
  EXPECT_EQ(modal.p.RunModal(dialog), IDOK);
  EXPECT_EQ(Contents(modal.out), shown_caption + "\n" + shown_text + "\n[Go\\x07]\n");

  // A modeless dialog shows its caption and text but no button line, and without a progress step,
  // destroying it adds no newline.
  Terminal modeless(true);
  modeless.p.ShowModeless(7, dialog);
  modeless.p.DestroyModeless(7);
  EXPECT_EQ(Contents(modeless.out), shown_caption + "\n" + shown_text + "\n");
}

// "terminal" always wins, and "desktop" needs only a registered desktop, not a display. Any other
// value counts as unset: the desktop is then taken only if it is registered and a display is
// there.
TEST(PresentationChoice, Table) {
  struct Case {
    const char* ui;
    bool display;
    bool desktop;
    PresentationKind expected;
  } cases[] = {
      {nullptr, false, false, PresentationKind::kTerminal},
      {nullptr, true, false, PresentationKind::kTerminal},  // nothing to draw windows with
      {"desktop", true, false, PresentationKind::kTerminal},
      {nullptr, true, true, PresentationKind::kDesktop},
      {nullptr, false, true, PresentationKind::kTerminal},
      {"terminal", true, true, PresentationKind::kTerminal},
      {"desktop", false, true, PresentationKind::kDesktop},
      {"other", true, true, PresentationKind::kDesktop},
      {"other", false, true, PresentationKind::kTerminal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePresentationKind(c.ui, c.display, c.desktop), c.expected)
        << (c.ui ? c.ui : "(unset)") << " display " << c.display << " desktop " << c.desktop;
  }
}

// The registration and the variable are process-wide, so both are cleared before the last check,
// which also shows that the terminal is the fallback.
TEST(PresentationChoice, RegisteredDesktopIsMadeFromTheEnvironment) {
  RegisterDesktopPresentation(
      [] { return std::unique_ptr<Presentation>(new telvane::test::RecordingPresentation); });
  setenv("TELVANE_UI", "desktop", 1);
  EXPECT_NE(dynamic_cast<telvane::test::RecordingPresentation*>(MakePresentation().get()), nullptr);
  setenv("TELVANE_UI", "terminal", 1);
  EXPECT_NE(dynamic_cast<TerminalPresentation*>(MakePresentation().get()), nullptr);
  unsetenv("TELVANE_UI");
  RegisterDesktopPresentation(nullptr);
  EXPECT_NE(dynamic_cast<TerminalPresentation*>(MakePresentation().get()), nullptr);
}

// A desktop whose display no variable names (Windows) says itself whether
// it is there; the variables then count for nothing.
bool g_display_there = false;

TEST(PresentationChoice, ARegisteredDisplayCheckTakesThePlaceOfTheVariables) {
  const char* display = std::getenv("DISPLAY");
  // A copy, because changing the environment may invalidate the pointer getenv returned.
  const std::string saved = display != nullptr ? display : "";
  unsetenv("TELVANE_UI");
  RegisterDesktopPresentation(
      [] { return std::unique_ptr<Presentation>(new telvane::test::RecordingPresentation); },
      [] { return g_display_there; });
  // The first two rows decide: there the check and DISPLAY disagree, and the result follows the
  // check.
  struct Case {
    bool check;
    bool display_variable;
    bool desktop;
  } cases[] = {
      {true, false, true}, {false, true, false}, {true, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    g_display_there = c.check;
    if (c.display_variable) {
      setenv("DISPLAY", ":99", 1);
    } else {
      unsetenv("DISPLAY");
    }
    // Kept as a bool because the presentation is a temporary, destroyed at the end of this
    // statement.
    const bool desktop =
        dynamic_cast<telvane::test::RecordingPresentation*>(MakePresentation().get()) != nullptr;
    EXPECT_EQ(desktop, c.desktop) << "check " << c.check << " DISPLAY " << c.display_variable;
  }
  RegisterDesktopPresentation(nullptr);
  // The old pointer is only compared with null, which tells an unset DISPLAY from an empty one;
  // the value comes from the copy.
  if (display != nullptr) {
    setenv("DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace
