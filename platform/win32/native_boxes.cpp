// Message boxes (MessageBoxW) in the application's dialog colours, the
// system's file dialogs, and whether this process has a desktop to draw on.
#include <windows.h>
#include <commdlg.h>

#include <optional>
#include <vector>

#include "platform/win32/native.h"
#include "platform/win32/native_state.h"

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
    default:
      break;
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
      g_box_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ColouredBoxProc)));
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
  if (owner == nullptr && system_modal) held.emplace();
  if (g_hook == nullptr) {
    g_hook = SetWindowsHookExW(WH_CBT, WatchBoxCreation, nullptr, GetCurrentThreadId());
  }
  const int result = MessageBoxW(static_cast<HWND>(owner), Wide(text).c_str(),
                                 Wide(caption).c_str(), flags);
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
