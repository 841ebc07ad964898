// The dialog colours, the hourglass and the modeless dialogs of the process.
#include "framework/win32/native_state.h"

#include <algorithm>

#include "framework/win32/native.h"

namespace telvane::win32 {

namespace {

bool g_colours_set = false;
COLORREF g_background = 0;
COLORREF g_text = 0;
HBRUSH g_brush = nullptr;
bool g_waiting = false;
std::vector<HWND> g_modeless;

}  // namespace

void SetDialogColours(std::uint32_t background, std::uint32_t text) {
  if (g_brush != nullptr) DeleteObject(g_brush);
  g_background = background;
  g_text = text;
  g_brush = CreateSolidBrush(g_background);
  g_colours_set = true;
  for (HWND dialog : g_modeless) InvalidateRect(dialog, nullptr, TRUE);
}

HBRUSH ColourControl(HDC dc) {
  if (!g_colours_set) return nullptr;
  SetTextColor(dc, g_text);
  SetBkColor(dc, g_background);
  return g_brush;
}

void SetWaitCursor(bool on) {
  g_waiting = on;
  SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

bool Waiting() { return g_waiting; }

NativeWindow DesktopWindow() { return GetDesktopWindow(); }

void RememberModeless(HWND dialog) { g_modeless.push_back(dialog); }

void ForgetModeless(HWND dialog) {
  g_modeless.erase(std::remove(g_modeless.begin(), g_modeless.end(), dialog), g_modeless.end());
}

const std::vector<HWND>& ModelessDialogs() { return g_modeless; }

}  // namespace telvane::win32
