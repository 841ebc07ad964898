// The Win32 presentation's windows are real windows of the system, made
// from the compiled resources: the progress window, the about box, the
// message boxes and the main window, each looked at through the system's
// own calls (controls by identifier, texts, styles, positions in dialog
// units, enabled states, pixels) while it is on screen. Modal windows are
// looked at once the system has made them (a hook on their WM_INITDIALOG)
// and then ended as a user ends them: a click, Enter, Escape, a posted OK.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/win32/framework_driver.h"

namespace telvane::test {
namespace {

std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::vector<HWND> ChildrenOf(HWND window) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    children.push_back(c);
  }
  return children;
}

// A child's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy) {
  RECT r{x, y, x + cx, y + cy};
  MapDialogRect(dialog, &r);
  return r;
}

::testing::AssertionResult SameRect(const RECT& a, const RECT& b) {
  if (EqualRect(&a, &b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << a.left << "," << a.top << ")-(" << a.right << "," << a.bottom << ") is not ("
         << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// A box's message: its static text that is no icon (the longest, should
// the system add others).
std::wstring MessageOf(HWND box) {
  std::wstring message;
  for (HWND c : ChildrenOf(box)) {
    if (ClassOf(c) != L"Static" || (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      continue;
    }
    const std::wstring text = TextOf(c);
    if (text.size() > message.size()) message = text;
  }
  return message;
}

bool ShowsAnIcon(HWND box) {
  for (HWND c : ChildrenOf(box)) {
    if (ClassOf(c) == L"Static" && (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) != 0 &&
        SendMessageW(c, STM_GETICON, 0, 0) != 0) {
      return true;
    }
  }
  return false;
}

// Runs `look` on the next dialog window (a box, a modal dialog, other than
// the windows named in `besides`) once it has handled WM_INITDIALOG: made,
// filled and laid out, and about to be shown.
class WhenInitialised {
 public:
  WhenInitialised(std::function<void(HWND)> look, std::vector<HWND> besides = {}) {
    look_ = std::move(look);
    besides_ = std::move(besides);
    hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId());
  }
  ~WhenInitialised() {
    UnhookWindowsHookEx(hook_);
    look_ = nullptr;
  }
  WhenInitialised(const WhenInitialised&) = delete;
  WhenInitialised& operator=(const WhenInitialised&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG && look_ &&
        ClassOf(call->hwnd) == L"#32770" &&
        std::find(besides_.begin(), besides_.end(), call->hwnd) == besides_.end()) {
      auto look = std::move(look_);
      look_ = nullptr;
      look(call->hwnd);
    }
    return CallNextHookEx(hook_, code, wParam, lParam);
  }
  static inline HHOOK hook_ = nullptr;
  static inline std::function<void(HWND)> look_;
  static inline std::vector<HWND> besides_;
};

class Win32WindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseProgramFramework(); }
};

// Linked in, the Win32 presentation is the desktop one; on a desktop the
// user sees it is chosen unless TELVANE_UI asks for the terminal.
TEST_F(Win32WindowsTest, StartUpChoosesTheWin32PresentationUnlessTheTerminalIsAsked) {
  struct Case {
    const char* ui;  // "": unset
    const char* chosen;
  } cases[] = {{"", "win32"}, {"terminal", "terminal"}, {"desktop", "win32"}};
  for (const Case& c : cases) {
    _putenv_s("TELVANE_UI", c.ui);
    EXPECT_EQ(ChosenPresentation(), c.chosen) << "TELVANE_UI=" << c.ui;
  }
  _putenv_s("TELVANE_UI", "");
}

// Dialogs take the colours the application sets, not the system's.
TEST_F(Win32WindowsTest, DialogsTakeTheApplicationsColours) {
  for (COLORREF background : {RGB(255, 255, 224), RGB(192, 192, 192)}) {
    SetDialogBackground(background);
    HWND window = static_cast<HWND>(ShowProgressWindow());
    ASSERT_NE(window, nullptr);
    ProgressStep(1);
    HDC dc = GetDC(window);
    EXPECT_EQ(GetPixel(dc, 2, 2), background);
    ReleaseDC(window, dc);
    RemoveProgressWindow();
  }
}

TEST_F(Win32WindowsTest, TheProgressWindowIsTemplate102OnScreen) {
  HWND window = static_cast<HWND>(ShowProgressWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(TextOf(window), L"Personal Profile Conversion");
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  for (DWORD bit : {DWORD{WS_POPUP}, DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{DS_MODALFRAME}}) {
    EXPECT_EQ(static_cast<DWORD>(style) & bit, bit);
  }
  RECT client;
  GetClientRect(window, &client);
  EXPECT_TRUE(SameRect(client, DialogUnits(window, 0, 0, 253, 114)));

  // One control, the text, and no button.
  const std::vector<HWND> children = ChildrenOf(window);
  ASSERT_EQ(children.size(), 1u);
  HWND text = GetDlgItem(window, 1000);
  ASSERT_EQ(text, children[0]);
  EXPECT_EQ(ClassOf(text), L"Static");
  EXPECT_EQ(TextOf(text), L"Please wait, conversion of personal profile in progress...");
  EXPECT_EQ(GetWindowLongW(text, GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
  EXPECT_TRUE(SameRect(PlaceOf(text), DialogUnits(window, 10, 45, 235, 11)));

  // Painted in the application's light grey, as every step keeps it.
  for (long converted = 1; converted <= 3; ++converted) ProgressStep(converted);
  HDC dc = GetDC(window);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(192, 192, 192));
  ReleaseDC(window, dc);

  // It takes no input: neither its frame nor Escape closes it.
  PostMessageW(window, WM_CLOSE, 0, 0);
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  ProgressStep(4);
  EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window));

  // The hourglass while the run works.
  BeginWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  EndWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

  RemoveProgressWindow();
  EXPECT_FALSE(IsWindow(window));
}

// The window of a run that waits for a source another program holds: the
// run's words (a connection string's, with a character beyond
// Windows-1252, too) in its one text, centred in a box the size of the
// progress window's.
TEST_F(Win32WindowsTest, TheSourceWaitIsTemplate103WithTheRunsWords) {
  for (
      const std::string& words :
      {std::string(
           "The data source \"MS Access 2.0 Databases\" is in use by another program; waiting. Close "
           "that program, or interrupt."),
       std::string(
           "The data source of the connection string \"DBQ=C:\\Daten\\Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC.mdb\" is "
           "in use by another program; waiting. Close that program, or interrupt.")}) {
    SCOPED_TRACE(words);
    HWND window = static_cast<HWND>(ShowSourceWait(words));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(TextOf(window), L"Personal Profile Conversion");
    RECT client;
    GetClientRect(window, &client);
    EXPECT_TRUE(SameRect(client, DialogUnits(window, 0, 0, 253, 114)));
    const std::vector<HWND> children = ChildrenOf(window);
    ASSERT_EQ(children.size(), 1u);
    HWND text = GetDlgItem(window, 1001);
    ASSERT_EQ(text, children[0]);
    EXPECT_EQ(ClassOf(text), L"Static");
    std::wstring wide(words.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, words.data(), static_cast<int>(words.size()), wide.data(),
                            static_cast<int>(wide.size()))));
    EXPECT_EQ(TextOf(text), wide);
    EXPECT_EQ(GetWindowLongW(text, GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
    EXPECT_TRUE(SameRect(PlaceOf(text), DialogUnits(window, 10, 30, 235, 56)));
    // The words fit the text's place, wrapped.
    HDC dc = GetDC(text);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    RECT need = PlaceOf(text);
    OffsetRect(&need, -need.left, -need.top);
    const LONG height = need.bottom;
    DrawTextW(dc, wide.c_str(), -1, &need, DT_CALCRECT | DT_CENTER | DT_WORDBREAK);
    ReleaseDC(text, dc);
    EXPECT_LE(need.bottom, height);
    RemoveSourceWait();
    EXPECT_FALSE(IsWindow(window));
  }
}

// What the about box showed when the system activated it.
struct AboutSeen {
  std::wstring caption;
  std::vector<std::wstring> classes, texts;
  std::vector<LONG> styles;
  std::vector<RECT> places;
  std::vector<int> ids;
  bool icon_shown = false;
  RECT client{};
};

TEST_F(Win32WindowsTest, TheAboutBoxIsTemplate100LaidOutAndEndsAsAUserEndsIt) {
  struct Ending {
    const char* how;
    std::function<void(HWND)> end;
    int result;
  };
  const Ending endings[] = {
      {"its OK button clicked",
       [](HWND box) { PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0); }, IDOK},
      {"Enter", [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0); }, IDOK},
      {"Escape", [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
      {"its frame's close", [](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); },
       IDCANCEL},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.how);
    AboutSeen seen;
    int result = -2;
    {
      WhenInitialised look([&](HWND box) {
        seen.caption = TextOf(box);
        GetClientRect(box, &seen.client);
        for (HWND c : ChildrenOf(box)) {
          seen.classes.push_back(ClassOf(c));
          seen.texts.push_back(TextOf(c));
          seen.styles.push_back(GetWindowLongW(c, GWL_STYLE));
          seen.places.push_back(PlaceOf(c));
          seen.ids.push_back(GetDlgCtrlID(c));
          if ((seen.styles.back() & SS_TYPEMASK) == SS_ICON && ClassOf(c) == L"Static") {
            seen.icon_shown = SendMessageW(c, STM_GETICON, 0, 0) != 0;
          }
        }
        ending.end(box);
      });
      result = RunAboutBox();
    }
    EXPECT_EQ(result, ending.result);
    EXPECT_EQ(seen.caption, L"About Telvane");
    ASSERT_EQ(seen.classes.size(), 3u);
    // Template order: the program icon, the text, the OK button.
    EXPECT_EQ(seen.classes[0], L"Static");
    EXPECT_EQ(seen.styles[0] & SS_TYPEMASK, SS_ICON);
    EXPECT_TRUE(seen.icon_shown);
    EXPECT_EQ(seen.classes[1], L"Static");
    EXPECT_EQ(seen.texts[1], L"Telvane Application Version 1");
    EXPECT_EQ(seen.styles[1] & SS_TYPEMASK, SS_LEFT);
    EXPECT_EQ(seen.classes[2], L"Button");
    EXPECT_EQ(seen.texts[2], L"OK");
    EXPECT_EQ(seen.ids[2], IDOK);
    EXPECT_EQ(seen.styles[2] & 0x0F, BS_DEFPUSHBUTTON);
    // The zero-size template laid out: every control seen whole, none over
    // another, the icon left of the text, the button right of it.
    for (std::size_t i = 0; i < 3; ++i) {
      const RECT& r = seen.places[i];
      EXPECT_GT(r.right - r.left, 0) << i;
      EXPECT_GT(r.bottom - r.top, 0) << i;
      RECT inside;
      IntersectRect(&inside, &r, &seen.client);
      EXPECT_TRUE(SameRect(inside, r)) << i;
      for (std::size_t k = i + 1; k < 3; ++k) {
        RECT both;
        EXPECT_FALSE(IntersectRect(&both, &r, &seen.places[k])) << i << " and " << k;
      }
    }
    EXPECT_LE(seen.places[0].right, seen.places[1].left);
    EXPECT_LE(seen.places[1].right, seen.places[2].left);
  }
}

TEST_F(Win32WindowsTest, MessageBoxesShowTheirTextIconAndModality) {
  struct Box {
    const char* what;
    std::string text;  // UTF-8, as the program's texts are
    unsigned style;
    std::wstring shown;
    bool icon;
    bool topmost;
  };
  const Box boxes[] = {
      {"the long-comment notice",
       "Your profile contains some comments that are too long to display\nin the new "
       "Calvendra.  To view your comments, choose\n\"Print\" in the Personal Profile section.",
       MB_OK,
       L"Your profile contains some comments that are too long to display\nin the new "
       L"Calvendra.  To view your comments, choose\n\"Print\" in the Personal Profile section.",
       false, false},
      {"a summary",
       "2 persons converted: \xC5\x81ukasz Nowak, Ren\xC3\xA9"
       "e Lee.",
       MB_OK | MB_ICONINFORMATION, L"2 persons converted: \u0141ukasz Nowak, Ren\u00E9e Lee.", true,
       false},
      {"things left out", "5 things were stored differently.", MB_OK | MB_ICONEXCLAMATION,
       L"5 things were stored differently.", true, false},
      {"the catch-all's report", "Internal application error.",
       MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL, L"Internal application error.", true, true},
  };
  // A window of the program that a box must hold while it is up.
  HWND progress = static_cast<HWND>(ShowProgressWindow());
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.what);
    std::wstring caption, text;
    bool icon = false, topmost = false, progress_enabled = true;
    int result = -2;
    {
      WhenInitialised look(
          [&](HWND window) {
            caption = TextOf(window);
            text = MessageOf(window);
            icon = ShowsAnIcon(window);
            topmost = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            progress_enabled = IsWindowEnabled(progress) != FALSE;
            PostMessageW(window, WM_COMMAND, IDOK, 0);
          },
          {progress});
      result = ShowBox(box.text, box.style);
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, L"Personal Profile Conversion");
    EXPECT_EQ(text, box.shown);
    EXPECT_EQ(icon, box.icon);
    EXPECT_EQ(topmost, box.topmost);
    EXPECT_FALSE(progress_enabled) << "the box held no other window of the program";
    EXPECT_TRUE(IsWindowEnabled(progress));
  }
  RemoveProgressWindow();
}

// A closing summary of 80 items is taller than the screen (1024x768 here):
// it is shown in a field that scrolls, inside a box that stays within the
// work area with its caption and buttons on it, and the box answers as the
// system's box does (Enter, Escape).
TEST_F(Win32WindowsTest, ABoxTooLongForTheScreenScrollsItsTextWithItsButtonsOnScreen) {
  std::string text =
      "The conversion is complete, but not everything was stored as it was read: "
      "24 persons converted.\n80 things were stored differently from the source or left out:\n";
  for (int i = 1; i <= 80; ++i) {
    text += "  person " + std::to_string(i) +
            " Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
            "ez, PPCorePHTable.PPPHName: cut from 40 "
            "to 25 characters, all the store's field holds\n";
  }
  text += "The report is in C:\\CALVDATA\\telvane-report.txt.";
  std::wstring shown;
  for (const char c : text) {
    if (c == '\n') shown += L"\r";
    if (static_cast<unsigned char>(c) < 0x80) shown += static_cast<wchar_t>(c);
  }
  struct Case {
    const char* what;
    unsigned style;
    WPARAM answer;  // the command the user gives
    int result;     // what the box returns
    std::vector<int> buttons;
    int default_button;
    bool icon;
  } cases[] = {
      {"the summary, ended with Enter", MB_OK | MB_ICONEXCLAMATION, IDOK, IDOK, {IDOK}, IDOK, true},
      {"the summary, ended with Escape", MB_OK, IDCANCEL, IDOK, {IDOK}, IDOK, false},
      {"a question, its second button the default",
       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
       IDCANCEL,
       IDCANCEL,
       {IDYES, IDNO, IDCANCEL},
       IDNO,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT box{}, area{}, field_place{};
    std::wstring caption, field_text;
    std::vector<RECT> buttons;
    std::vector<int> ids;
    LONG field_style = 0;
    int lines = 0, first_line = -1, visible_lines = 0, default_id = 0;
    bool icon = false;
    int result = -2;
    {
      WhenInitialised look([&](HWND window) {
        caption = TextOf(window);
        GetWindowRect(window, &box);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        default_id = LOWORD(SendMessageW(window, DM_GETDEFID, 0, 0));
        for (HWND child : ChildrenOf(window)) {
          if (ClassOf(child) == L"Edit") {
            field_text = TextOf(child);
            field_style = GetWindowLongW(child, GWL_STYLE);
            GetWindowRect(child, &field_place);
            lines = static_cast<int>(SendMessageW(child, EM_GETLINECOUNT, 0, 0));
            first_line = static_cast<int>(SendMessageW(child, EM_GETFIRSTVISIBLELINE, 0, 0));
            RECT inside{};
            SendMessageW(child, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inside));
            HDC dc = GetDC(child);
            HGDIOBJ old =
                SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(child, dc);
            visible_lines = (inside.bottom - inside.top) / std::max<LONG>(1, tm.tmHeight);
          } else if (ClassOf(child) == L"Button") {
            RECT r;
            GetWindowRect(child, &r);
            buttons.push_back(r);
            ids.push_back(GetDlgCtrlID(child));
          }
        }
        icon = ShowsAnIcon(window);
        PostMessageW(window, WM_COMMAND, c.answer, 0);
      });
      result = ShowBox(text, c.style);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(caption, L"Personal Profile Conversion");
    // The whole text, selectable, read-only, wrapped, scrolled from its top.
    EXPECT_EQ(field_text.substr(0, 60), shown.substr(0, 60));
    const int wide_length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    EXPECT_EQ(field_text.size(),
              static_cast<std::size_t>(wide_length) + 82);  // a CR before each line feed
    EXPECT_TRUE(field_style & ES_READONLY);
    EXPECT_TRUE(field_style & ES_MULTILINE);
    EXPECT_TRUE(field_style & WS_VSCROLL);
    EXPECT_FALSE(field_style & WS_HSCROLL);
    EXPECT_GT(lines, visible_lines) << "the field does not scroll";
    EXPECT_GE(visible_lines, 3);
    EXPECT_EQ(first_line, 0);
    // Box, field and buttons on the screen's work area.
    EXPECT_GE(box.left, area.left);
    EXPECT_GE(box.top, area.top);
    EXPECT_LE(box.right, area.right);
    EXPECT_LE(box.bottom, area.bottom);
    EXPECT_LE(field_place.bottom, box.bottom);
    EXPECT_EQ(ids, c.buttons);
    EXPECT_EQ(default_id, c.default_button);
    for (const RECT& b : buttons) {
      EXPECT_GE(b.top, field_place.bottom) << "a button is not below the text";
      EXPECT_LE(b.bottom, box.bottom);
      EXPECT_LE(b.right, box.right);
      EXPECT_GE(b.left, box.left);
    }
    EXPECT_EQ(icon, c.icon);
  }
}

TEST_F(Win32WindowsTest, TheMainWindowCarriesMenuAcceleratorsAndIconOfResource2) {
  HWND frame = static_cast<HWND>(ShowMainWindow());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_EQ(TextOf(frame), L"Telvane Windows Application");
  EXPECT_NE(SendMessageW(frame, WM_GETICON, ICON_BIG, 0), 0);
  HMENU menu = GetMenu(frame);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 3);

  // The about item has no text; the system would draw it as a line that
  // cannot be chosen, so the frame draws it as a row that can.
  const UINT about = GetMenuState(GetSubMenu(menu, 2), 57664, MF_BYCOMMAND);
  EXPECT_EQ(about & MF_SEPARATOR, 0u);
  EXPECT_NE(about & MF_OWNERDRAW, 0u);

  // Opening a pop-up greys the items whose command nobody handles.
  struct Item {
    int popup;
    UINT id;
    bool enabled;
  };
  const Item items[] = {
      {0, 57600, true},   // New: the frame handles it
      {0, 57603, false},  // Save: no document
      {0, 57616, false},  // Recent File: greyed by the resource
      {0, 57665, true},   // Exit: the application handles it
      {1, 57635, false},  // Cut: nobody
      {2, 57664, true},   // About: the frame handles it
  };
  for (const Item& item : items) {
    HMENU popup = GetSubMenu(menu, item.popup);
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), item.popup);
    const UINT state = GetMenuState(popup, item.id, MF_BYCOMMAND);
    EXPECT_EQ((state & MF_GRAYED) == 0, item.enabled) << item.id;
  }

  // The user's actions reach the framework's queue as commands or a close.
  struct Action {
    const char* what;
    std::function<void()> act;
    std::vector<unsigned> commands;
    bool closed;
  };
  auto key = [frame](WORD vk, bool control) {
    BYTE keys[256] = {};
    if (control) keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostMessageW(frame, WM_KEYDOWN, vk, 1);
  };
  const Action actions[] = {
      {"About from the menu",
       [frame] { PostMessageW(frame, WM_COMMAND, 57664, 0); },
       {57664},
       false},
      {"Ctrl+N", [key] { key('N', true); }, {57600}, false},
      {"Cut, which nobody handles, then New",
       [frame] {
         PostMessageW(frame, WM_COMMAND, 57635, 0);
         PostMessageW(frame, WM_COMMAND, 57600, 0);
       },
       {57600},
       false},
      {"its close button", [frame] { PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0); }, {}, true},
  };
  for (const Action& action : actions) {
    SCOPED_TRACE(action.what);
    action.act();
    const Input input = WaitForInput();
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    EXPECT_TRUE(input.came);
    EXPECT_EQ(input.commands, action.commands);
    EXPECT_EQ(input.closed, action.closed);
  }
  EXPECT_FALSE(IsWindow(frame));
  DestroyMainWindow();
}

TEST_F(Win32WindowsTest, TheFilePromptGivesTheChosenNameAsUtf8) {
  struct Prompt {
    const char* what;
    bool open;
    const wchar_t* typed;  // null: cancelled
    std::optional<std::string> result;
  };
  // A folder that exists in every Wine prefix, and a name beyond ASCII.
  const Prompt prompts[] = {
      {"save, a name typed", false, L"C:\\windows\\temp\\\u0141\u00F3d\u017A.txt",
       std::string("C:\\windows\\temp\\\xC5\x81\xC3\xB3"
                   "d\xC5\xBA.txt")},
      {"open, cancelled", true, nullptr, std::nullopt},
  };
  for (const Prompt& prompt : prompts) {
    SCOPED_TRACE(prompt.what);
    std::optional<std::string> result;
    {
      WhenInitialised look([&](HWND dialog) {
        if (prompt.typed == nullptr) {
          PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          return;
        }
        // The file-name field: an edit control or the edit of a combo box.
        HWND field = GetDlgItem(dialog, 0x480);                   // edt1
        if (field == nullptr) field = GetDlgItem(dialog, 0x47C);  // cmb13
        SetWindowTextW(field, prompt.typed);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      });
      result = PromptFileName(prompt.open);
    }
    EXPECT_EQ(result, prompt.result);
  }
}

}  // namespace
}  // namespace telvane::test
