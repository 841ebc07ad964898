// The main window: an overlapped window with the menu, accelerators and icon
// of the frame's resources, over a white view that draws nothing; and the
// message loop that waits for the user's next action.
#include <windows.h>

#include <set>
#include <utility>

#include "framework/command_ids.h"
#include "framework/win32/native.h"
#include "framework/win32/native_state.h"

namespace telvane::win32 {

namespace {

constexpr wchar_t kFrameClass[] = L"TelvaneFrame";

// The one main window of the process.
struct Frame {
  HWND window = nullptr;
  HACCEL accelerators = nullptr;
  FrameSetup setup;
  FrameEvents events;
  std::set<unsigned> greyed;  // items the menu resource itself greys
};
Frame g_frame;

HINSTANCE Program() { return GetModuleHandleW(nullptr); }

bool Enabled(unsigned command) {
  if (g_frame.greyed.count(command) != 0) return false;
  return !g_frame.setup.command_enabled || g_frame.setup.command_enabled(command);
}

void NoteGreyed(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      NoteGreyed(sub);
    } else if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0) {
      g_frame.greyed.insert(GetMenuItemID(menu, i));
    }
  }
}

// The system draws an item without text as a separator line, and no line
// can be chosen. An item of the resource that has a command but no text (the
// third pop-up's about item) is drawn by the frame instead, as an empty row
// that can be chosen like any other.
void KeepTextlessCommands(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      KeepTextlessCommands(sub);
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (id == 0 || id == static_cast<UINT>(-1) || (state & MF_SEPARATOR) == 0) continue;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    info.fType = MFT_OWNERDRAW;
    info.fState = MFS_ENABLED;  // the system greys the lines it draws; this is a command
    SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
  }
}

void MeasureTextlessItem(MEASUREITEMSTRUCT* item) {
  item->itemWidth = static_cast<UINT>(GetSystemMetrics(SM_CXMENUCHECK) * 4);
  item->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
}

void DrawTextlessItem(const DRAWITEMSTRUCT* item) {
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
}

// The recent-file list takes the place of the greyed recent-file item; with
// no files the item stays as the resource gives it.
void ShowRecentFiles(HMENU menu, const std::vector<std::string>& files) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      ShowRecentFiles(sub, files);
      continue;
    }
    if (GetMenuItemID(menu, i) != ID_FILE_MRU_FILE1 || files.empty()) continue;
    for (unsigned f = 1; f < 4; ++f) DeleteMenu(menu, ID_FILE_MRU_FILE1 + f, MF_BYCOMMAND);
    for (std::size_t f = 0; f < files.size() && f < 4; ++f) {
      const std::wstring text = L"&" + std::to_wstring(f + 1) + L" " + Wide(files[f]);
      const UINT id = ID_FILE_MRU_FILE1 + static_cast<UINT>(f);
      if (f == 0) {
        ModifyMenuW(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, text.c_str());
      } else {
        InsertMenuW(menu, static_cast<UINT>(i) + static_cast<UINT>(f), MF_BYPOSITION | MF_STRING,
                    id, text.c_str());
      }
    }
    g_frame.greyed.erase(ID_FILE_MRU_FILE1);
    return;
  }
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENUPOPUP: {
      HMENU popup = reinterpret_cast<HMENU>(wParam);
      const int count = GetMenuItemCount(popup);
      for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(popup, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators, pop-ups
        EnableMenuItem(popup, static_cast<UINT>(i),
                       MF_BYPOSITION | (Enabled(id) ? MF_ENABLED : MF_GRAYED));
      }
      return 0;
    }
    case WM_MEASUREITEM:
      if (wParam == 0) {  // from a menu
        MeasureTextlessItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (wParam == 0) {
        DrawTextlessItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (lParam == 0 && Enabled(LOWORD(wParam)) && g_frame.events.command) {
        g_frame.events.command(LOWORD(wParam));
      }
      return 0;
    case WM_CLOSE:
      // The program decides: it destroys the window when it ends.
      if (g_frame.events.close) g_frame.events.close();
      return 0;
    case WM_SETCURSOR:
      if (Waiting() && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (window == g_frame.window) {
        if (g_frame.accelerators != nullptr) DestroyAcceleratorTable(g_frame.accelerators);
        g_frame = Frame{};
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterFrameClass() {
  static const bool registered = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = FrameProc;
    c.hInstance = Program();
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = kFrameClass;
    return RegisterClassExW(&c) != 0;
  }();
  return registered;
}

}  // namespace

NativeWindow MakeFrameWindow(const FrameSetup& setup, FrameEvents events) {
  if (g_frame.window != nullptr || !RegisterFrameClass()) return nullptr;
  HMENU menu =
      setup.resource_id != 0 ? LoadMenuW(Program(), MAKEINTRESOURCEW(setup.resource_id)) : nullptr;
  HWND window = CreateWindowExW(0, kFrameClass, Wide(setup.caption).c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                menu, Program(), nullptr);
  if (window == nullptr) {
    if (menu != nullptr) DestroyMenu(menu);
    return nullptr;
  }
  g_frame.window = window;
  g_frame.events = std::move(events);
  if (setup.resource_id != 0) {
    g_frame.accelerators = LoadAcceleratorsW(Program(), MAKEINTRESOURCEW(setup.resource_id));
    if (HICON icon = LoadIconW(Program(), MAKEINTRESOURCEW(setup.resource_id))) {
      SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
  }
  if (menu != nullptr) {
    KeepTextlessCommands(menu);
    NoteGreyed(menu);
  }
  UpdateFrameWindow(window, setup);
  return window;
}

void UpdateFrameWindow(NativeWindow frame, const FrameSetup& setup) {
  HWND window = static_cast<HWND>(frame);
  if (window == nullptr || window != g_frame.window) return;
  g_frame.setup = setup;
  SetWindowTextW(window, Wide(setup.caption).c_str());
  if (HMENU menu = GetMenu(window)) {
    ShowRecentFiles(menu, setup.recent_files);
    DrawMenuBar(window);
  }
}

void ShowFrameWindow(NativeWindow frame, int show_command) {
  HWND window = static_cast<HWND>(frame);
  ShowWindow(window, show_command);
  if (show_command != SW_HIDE) {
    SetForegroundWindow(window);
    UpdateWindow(window);
  }
  HandlePendingMessages();
}

bool FrameVisible(NativeWindow frame) {
  HWND window = static_cast<HWND>(frame);
  return window != nullptr && IsWindow(window) && IsWindowVisible(window);
}

bool HandleMessagesUntil(NativeWindow frame, const std::function<bool()>& done) {
  HWND window = static_cast<HWND>(frame);
  while (!done()) {
    if (window != nullptr && !IsWindow(window)) return true;
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the next loop
      return false;
    }
    if (got < 0) return false;
    if (g_frame.window != nullptr && g_frame.accelerators != nullptr &&
        TranslateAcceleratorW(g_frame.window, g_frame.accelerators, &msg)) {
      continue;
    }
    bool dialog_key = false;
    for (HWND dialog : ModelessDialogs()) {
      if (IsDialogMessageW(dialog, &msg)) {
        dialog_key = true;
        break;
      }
    }
    if (dialog_key) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace telvane::win32
