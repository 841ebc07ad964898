// Dialogs from the program's dialog templates: the modeless progress window
// and modal boxes such as the about box, with the application's dialog
// colours and the hourglass; and the handling of queued messages while the
// program works.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "framework/win32/native.h"
#include "framework/win32/native_state.h"

namespace telvane::win32 {

namespace {

// What a dialog's procedure is told at its creation.
struct DialogKind {
  bool modeless;
};
constexpr DialogKind kModeless{true};
constexpr DialogKind kModal{false};

HINSTANCE Program() { return GetModuleHandleW(nullptr); }

// Centres `window` over `over` when that is visible, else on the screen's
// work area.
void Centre(HWND window, HWND over) {
  RECT area;
  if (over != nullptr && IsWindowVisible(over)) {
    GetWindowRect(over, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int x = std::max<LONG>(0, area.left + (area.right - area.left - w) / 2);
  const int y = std::max<LONG>(0, area.top + (area.bottom - area.top - h) / 2);
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsButton(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  return lstrcmpiW(name, L"Button") == 0;
}

bool IsIcon(HWND control) {
  return (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && !IsButton(control);
}

// Dialog units to pixels for this dialog's font.
RECT Units(HWND dialog, int x, int y, int cx, int cy) {
  RECT r{x, y, x + cx, y + cy};
  MapDialogRect(dialog, &r);
  return r;
}

// A template of zero size, as the about box's: the icon at the top left,
// the texts beside it one under the other, the buttons in a column on the
// right, the box as large as they need.
void LayOutByControls(HWND dialog) {
  const RECT margin = Units(dialog, 7, 7, 0, 0);
  const RECT gap = Units(dialog, 10, 4, 0, 0);
  const RECT button = Units(dialog, 0, 0, 50, 14);
  const LONG button_w = button.right - button.left, button_h = button.bottom - button.top;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HDC dc = GetDC(dialog);
  HGDIOBJ old_font = font != nullptr ? SelectObject(dc, font) : nullptr;

  LONG x = margin.left, y = margin.top, right = x, bottom = y;
  std::vector<HWND> texts, buttons;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (IsIcon(c)) {
      RECT r;
      GetWindowRect(c, &r);  // an icon control takes its icon's size
      SetWindowPos(c, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      x += (r.right - r.left) + gap.left;
      bottom = std::max(bottom, y + (r.bottom - r.top));
    } else if (IsButton(c)) {
      buttons.push_back(c);
    } else {
      texts.push_back(c);
    }
  }
  LONG text_y = y + gap.top;
  for (HWND t : texts) {
    const int length = GetWindowTextLengthW(t);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(t, text.data(), length + 1);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    SetWindowPos(t, nullptr, x, text_y, extent.cx + 2, extent.cy, SWP_NOZORDER);
    right = std::max(right, x + extent.cx + 2);
    text_y += extent.cy + gap.top;
    bottom = std::max(bottom, text_y);
  }
  LONG button_x = right + gap.left, button_y = margin.top;
  for (HWND b : buttons) {
    SetWindowPos(b, nullptr, button_x, button_y, button_w, button_h, SWP_NOZORDER);
    button_y += button_h + gap.top;
    bottom = std::max(bottom, button_y);
  }
  if (!buttons.empty()) right = button_x + button_w;
  if (old_font != nullptr) SelectObject(dc, old_font);
  ReleaseDC(dialog, dc);

  RECT frame{0, 0, right + margin.left, bottom + margin.top};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* kind = reinterpret_cast<const DialogKind*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      kind = reinterpret_cast<const DialogKind*>(lParam);
      RECT client;
      GetClientRect(dialog, &client);
      if (client.right == 0 && client.bottom == 0) LayOutByControls(dialog);
      if (kind->modeless) {
        // No input: its frame's close button and menu item are greyed.
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      }
      Centre(dialog, GetWindow(dialog, GW_OWNER));
      return TRUE;  // the focus to the first control that takes it
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<INT_PTR>(ColourControl(reinterpret_cast<HDC>(wParam)));
    case WM_SETCURSOR:
      if (kind != nullptr && kind->modeless && Waiting()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      if (kind != nullptr && !kind->modeless && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(dialog, LOWORD(wParam));
      }
      return TRUE;  // a modeless dialog takes no commands, Escape included
    case WM_CLOSE:
      if (kind != nullptr && !kind->modeless) EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_DESTROY: ForgetModeless(dialog); return FALSE;
    default: return FALSE;
  }
}

bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

NativeWindow MakeModelessDialog(unsigned template_id) {
  HWND dialog = CreateDialogParamW(Program(), MAKEINTRESOURCEW(template_id), nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(&kModeless));
  if (dialog == nullptr) return nullptr;
  RememberModeless(dialog);
  if (IsWindowVisible(dialog)) {
    SetForegroundWindow(dialog);  // the program's window the user looks at now
    ShowAndPaint(dialog);
  }
  return dialog;
}

void SetControlText(NativeWindow window, int control, const std::string& text) {
  HWND w = static_cast<HWND>(window);
  if (w == nullptr || !IsWindow(w)) return;
  SetDlgItemTextW(w, control, Wide(text).c_str());
  UpdateWindow(w);
  HandlePendingMessages();
}

void ShowAndPaint(NativeWindow window) {
  HWND w = static_cast<HWND>(window);
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  HandlePendingMessages();
}

void DestroyNativeWindow(NativeWindow window) {
  HWND w = static_cast<HWND>(window);
  if (w != nullptr && IsWindow(w)) DestroyWindow(w);
  HandlePendingMessages();
}

void HandlePendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the next loop
      return;
    }
    if (IsUserInput(msg.message)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int RunModalDialog(unsigned template_id, NativeWindow owner) {
  const INT_PTR result =
      DialogBoxParamW(Program(), MAKEINTRESOURCEW(template_id), static_cast<HWND>(owner),
                      DialogProc, reinterpret_cast<LPARAM>(&kModal));
  return static_cast<int>(result);
}

}  // namespace telvane::win32
