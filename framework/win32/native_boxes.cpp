// Message boxes (MessageBoxW) in the application's dialog colours, a box of
// its own for a text too long for the screen, the system's file dialogs, and
// whether this process has a desktop to draw on.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "framework/long_box.h"
#include "framework/win32/native.h"
#include "framework/win32/native_state.h"

namespace telvane::win32 {

namespace {

// The box the system is making for ShowMessageBox, and its own procedure,
// which the colouring procedure below hands everything else to.
HHOOK g_hook = nullptr;
WNDPROC g_box_proc = nullptr;

LRESULT CALLBACK ColouredBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (HBRUSH brush = ColourControl(reinterpret_cast<HDC>(wParam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    default: break;
  }
  return CallWindowProcW(g_box_proc, box, message, wParam, lParam);
}

// Takes over the first dialog window the box call makes: the box itself.
LRESULT CALLBACK WatchBoxCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    if (create->lpcs->lpszClass == MAKEINTATOM(32770) ||
        (!IS_INTRESOURCE(create->lpcs->lpszClass) &&
         lstrcmpW(create->lpcs->lpszClass, L"#32770") == 0)) {
      HWND box = reinterpret_cast<HWND>(wParam);
      g_box_proc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ColouredBoxProc)));
      UnhookWindowsHookEx(g_hook);
      g_hook = nullptr;
      return 0;
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

BOOL CALLBACK HoldWindow(HWND window, LPARAM held) {
  if (IsWindowEnabled(window)) {
    reinterpret_cast<std::vector<HWND>*>(held)->push_back(window);
    EnableWindow(window, FALSE);
  }
  return TRUE;
}

// Disables the enabled top-level windows of this thread while it lives, as
// a task-modal box does itself.
class HoldThreadWindows {
 public:
  HoldThreadWindows() {
    EnumThreadWindows(GetCurrentThreadId(), HoldWindow, reinterpret_cast<LPARAM>(&held_));
  }
  ~HoldThreadWindows() {
    for (HWND window : held_) {
      if (IsWindow(window)) EnableWindow(window, TRUE);
    }
  }
  HoldThreadWindows(const HoldThreadWindows&) = delete;
  HoldThreadWindows& operator=(const HoldThreadWindows&) = delete;

 private:
  std::vector<HWND> held_;
};

// ---- the box of a long text
// MessageBoxW grows with its text beyond the screen: its caption and buttons
// are then out of reach. A text too long for a box's label (the rule of
// framework/long_box.h, the desktop module's too) is shown instead in a box
// of this program's own, from a dialog template made in memory: the icon of
// the style, the text in a read-only field that wraps its lines, scrolls and
// can be selected and copied, and the buttons of the style below it, the
// whole box within three quarters of the screen's work area and centred on
// it. It answers as MessageBoxW does.

constexpr int kMargin = 11;  // around and between the parts, in pixels
constexpr int kButtonGap = 7;
constexpr int kFieldText = 100;  // the field's control identifier

struct ButtonOf {
  int id;
  const wchar_t* text;
};

// The buttons of a style, in the order the system shows them.
std::vector<ButtonOf> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, L"&Abort"}, {IDRETRY, L"&Retry"}, {IDIGNORE, L"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, L"&Yes"}, {IDNO, L"&No"}, {IDCANCEL, L"Cancel"}};
    case MB_YESNO: return {{IDYES, L"&Yes"}, {IDNO, L"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, L"&Retry"}, {IDCANCEL, L"Cancel"}};
    default: return {{IDOK, L"OK"}};
  }
}

LPCWSTR IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// The font of the system's boxes.
HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

// The work area of the screen the box opens on (the owner's, else the primary one).
RECT WorkArea(HWND owner) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT area{0, 0, 1024, 768};
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &info))
    area = info.rcWork;
  return area;
}

// The size the text takes in the font, wrapped at `width` (as a label or
// the field wraps it: at spaces, a word longer than the line cut).
SIZE TextSize(HDC dc, const std::wstring& text, int width) {
  RECT r{0, 0, std::max(1, width), 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
  return {r.right - r.left, r.bottom - r.top};
}

struct FontFacts {
  int line = 16;  // the height of a line
  int chars = 7;  // an average character's width
};

FontFacts FactsOf(HDC dc) {
  TEXTMETRICW tm{};
  FontFacts facts;
  if (GetTextMetricsW(dc, &tm)) {
    facts.line = tm.tmHeight + tm.tmExternalLeading;
    facts.chars = std::max<int>(1, tm.tmAveCharWidth);
  }
  return facts;
}

bool IsLongText(const std::wstring& text, HWND owner) {
  const RECT area = WorkArea(owner);
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC dc = GetDC(nullptr);
  HFONT font = MessageFont();
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  const SIZE size = TextSize(dc, text, telvane::platform::BoxWrapWidth(width));
  const FontFacts facts = FactsOf(dc);
  SelectObject(dc, old);
  if (font != nullptr) DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return telvane::platform::IsLongBoxText(size.cx, size.cy, facts.line, width, height);
}

struct LongBox {
  std::wstring text;  // with CR LF line ends, as the field shows them
  UINT style = 0;
  HWND owner = nullptr;
  HFONT font = nullptr;
  std::vector<ButtonOf> buttons;
};

// Places the parts and sizes the box, all in pixels.
void LayOut(HWND box, LongBox& state) {
  const RECT area = WorkArea(state.owner);
  const int area_width = area.right - area.left, area_height = area.bottom - area.top;
  HDC dc = GetDC(box);
  HGDIOBJ old =
      SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(DEFAULT_GUI_FONT));
  const FontFacts facts = FactsOf(dc);
  int widest = 0;
  for (std::size_t at = 0; at <= state.text.size();) {
    std::size_t end = state.text.find(L'\r', at);
    if (end == std::wstring::npos) end = state.text.size();
    widest = std::max<int>(widest, TextSize(dc, state.text.substr(at, end - at), 1 << 20).cx);
    at = end + 2;
  }
  int button_width = 75;
  for (const ButtonOf& b : state.buttons) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, b.text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    button_width = std::max<int>(button_width, r.right - r.left + 2 * facts.chars);
  }
  const int button_height = std::max(23, facts.line + 10);

  const LPCWSTR icon = IconOf(state.style);
  const int icon_size = icon != nullptr ? GetSystemMetrics(SM_CXICON) : 0;
  const int icon_room = icon != nullptr ? icon_size + kMargin : 0;
  // Beside the text in the field: its frame, margins and the scroll bar.
  const int field_extra_width =
      2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL) + 2 * facts.chars;
  const int field_extra_height = 2 * GetSystemMetrics(SM_CYEDGE) + 4;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE));
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int frame_width = frame.right - frame.left, frame_height = frame.bottom - frame.top;
  const int limit_width = telvane::platform::BoxLimit(area_width);
  const int limit_height = telvane::platform::BoxLimit(area_height);

  // As wide as the widest line within its bounds and the screen's.
  int text_width = std::clamp(widest, telvane::platform::kFieldMinChars * facts.chars,
                              telvane::platform::kFieldMaxChars * facts.chars);
  const int beside = frame_width + 2 * kMargin + icon_room + field_extra_width;
  text_width = std::max(facts.chars, std::min(text_width, limit_width - beside));
  // As high as the text wrapped at that width, with a line to spare, unless
  // the box would then be too high; never less than three lines.
  const int below = frame_height + 3 * kMargin + button_height + field_extra_height;
  const int text_height =
      std::clamp(static_cast<int>(TextSize(dc, state.text, text_width).cy) + facts.line,
                 3 * facts.line, std::max(3 * facts.line, limit_height - below));
  SelectObject(dc, old);
  ReleaseDC(box, dc);

  const int field_width = text_width + field_extra_width,
            field_height = text_height + field_extra_height;
  const int client_width =
      std::max(2 * kMargin + icon_room + field_width,
               2 * kMargin + static_cast<int>(state.buttons.size()) * (button_width + kButtonGap) -
                   kButtonGap);
  const int client_height = 3 * kMargin + field_height + button_height;
  const HINSTANCE program = GetModuleHandleW(nullptr);
  if (icon != nullptr) {
    HWND shown = CreateWindowExW(0, L"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, kMargin,
                                 kMargin, icon_size, icon_size, box, nullptr, program, nullptr);
    SendMessageW(shown, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
  }
  HWND field = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"Edit", state.text.c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
      kMargin + icon_room, kMargin, field_width, field_height, box,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldText)), program, nullptr);
  SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  SendMessageW(field, EM_SETLIMITTEXT, 0, 0);
  SetWindowTextW(field, state.text.c_str());  // after the limit: the whole text
  // The buttons on the right, the default one as the style names it.
  const std::size_t default_index =
      std::min<std::size_t>(((state.style & MB_DEFMASK) >> 8), state.buttons.size() - 1);
  int x = client_width - kMargin -
          static_cast<int>(state.buttons.size()) * (button_width + kButtonGap) + kButtonGap;
  HWND default_button = nullptr;
  for (std::size_t i = 0; i < state.buttons.size(); ++i) {
    const bool is_default = i == default_index;
    HWND button = CreateWindowExW(
        0, L"Button", state.buttons[i].text,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
        2 * kMargin + field_height, button_width, button_height, box,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(state.buttons[i].id)), program, nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    if (is_default) default_button = button;
    x += button_width + kButtonGap;
  }
  SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(state.buttons[default_index].id), 0);
  const int width = client_width + frame_width, height = client_height + frame_height;
  SetWindowPos(box, nullptr, area.left + (area_width - width) / 2,
               area.top + (area_height - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  SetFocus(default_button);
}

INT_PTR CALLBACK LongBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<LongBox*>(GetWindowLongPtrW(box, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      LayOut(box, *reinterpret_cast<LongBox*>(lParam));
      return FALSE;  // the focus is on the default button
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<INT_PTR>(ColourControl(reinterpret_cast<HDC>(wParam)));
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (state == nullptr || id == kFieldText) return FALSE;
      const auto has = [&](int wanted) {
        return std::any_of(state->buttons.begin(), state->buttons.end(),
                           [&](const ButtonOf& b) { return b.id == wanted; });
      };
      // Escape and the close box: Cancel where there is one, OK where that
      // is the only button, else nothing (as the system's box).
      if (id == IDCANCEL && !has(IDCANCEL)) {
        if (state->buttons.size() == 1 && state->buttons[0].id == IDOK) EndDialog(box, IDOK);
        return TRUE;
      }
      if (has(id)) EndDialog(box, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

int ShowLongBox(HWND owner, const std::wstring& caption, const std::wstring& text, UINT style,
                bool system_modal) {
  LongBox state;
  for (wchar_t c : text) {
    if (c == L'\n' && (state.text.empty() || state.text.back() != L'\r')) state.text += L'\r';
    state.text += c;
  }
  state.style = style;
  state.owner = owner;
  state.buttons = ButtonsOf(style);
  state.font = MessageFont();
  // The template: a dialog with its caption and nothing in it; its parts are
  // made when it is initialised (LayOut). Aligned on a DWORD, as the system
  // requires.
  std::vector<DWORD> memory(
      (sizeof(DLGTEMPLATE) + 3 * sizeof(WORD) + (caption.size() + 1) * sizeof(wchar_t)) /
              sizeof(DWORD) +
          2,
      0);
  auto* dialog = reinterpret_cast<DLGTEMPLATE*>(memory.data());
  dialog->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_NOIDLEMSG;
  dialog->dwExtendedStyle = WS_EX_DLGMODALFRAME | (system_modal ? WS_EX_TOPMOST : 0);
  auto* words = reinterpret_cast<WORD*>(dialog + 1);
  *words++ = 0;  // no menu
  *words++ = 0;  // the dialog class
  for (wchar_t c : caption) *words++ = static_cast<WORD>(c);
  *words = 0;
  MessageBeep(style & MB_ICONMASK);
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, owner,
                                                 LongBoxProc, reinterpret_cast<LPARAM>(&state));
  if (state.font != nullptr) DeleteObject(state.font);
  return static_cast<int>(result);
}

}  // namespace

int ShowMessageBox(NativeWindow owner, const std::string& caption, const std::string& text,
                   unsigned style) {
  UINT flags = style;
  // A box without an owner would leave the program's other windows usable.
  // An application-modal one is made task-modal, which holds them all; a
  // system-modal one (on top of every window) holds them here, since the
  // two flags cannot be given together.
  const bool system_modal = (flags & MB_SYSTEMMODAL) != 0;
  if (owner == nullptr && !system_modal) flags |= MB_TASKMODAL;
  std::optional<HoldThreadWindows> held;
  const std::wstring wide_text = Wide(text);
  if (IsLongText(wide_text, static_cast<HWND>(owner))) {
    // A dialog without an owner holds no other window: it holds them here.
    if (owner == nullptr) held.emplace();
    return ShowLongBox(static_cast<HWND>(owner), Wide(caption), wide_text, flags, system_modal);
  }
  if (owner == nullptr && system_modal) held.emplace();
  if (g_hook == nullptr) {
    g_hook = SetWindowsHookExW(WH_CBT, WatchBoxCreation, nullptr, GetCurrentThreadId());
  }
  const int result =
      MessageBoxW(static_cast<HWND>(owner), wide_text.c_str(), Wide(caption).c_str(), flags);
  if (g_hook != nullptr) {  // no box was made
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
  return result;
}

std::optional<std::string> AskFileName(NativeWindow owner, bool open) {
  // The document type names no filter of its own: every file is offered.
  static const wchar_t kFilter[] = L"All Files (*.*)\0*.*\0";
  std::wstring name(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = static_cast<HWND>(owner);
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER |
              (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  const BOOL chosen = open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  if (!chosen) return std::nullopt;
  name.resize(lstrlenW(name.c_str()));
  return Utf8(name);
}

bool InteractiveDesktop() {
  // A service's window station has no desktop the user sees.
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace telvane::win32
