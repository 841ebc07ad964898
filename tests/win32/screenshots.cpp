// Takes the README's pictures of the Windows windows: the progress window,
// the about box and the long-comment notice, each as the system draws it,
// framed, in a desktop of Wine's explorer (take_screenshots.sh starts it).
// Each picture is the window with a margin of the desktop around it, read
// from the screen once the window is painted, written as a BMP file into
// the current folder.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/win32/framework_driver.h"

namespace {

constexpr int kMargin = 12;

bool SaveWindow(HWND window, const char* file) {
  RECT r;
  GetWindowRect(window, &r);
  InflateRect(&r, kMargin, kMargin);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom row first, as a BMP file holds it
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD row = ((static_cast<DWORD>(w) * 3 + 3) / 4) * 4;
  const DWORD size = row * static_cast<DWORD>(h);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;  // "BM"
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + size;
  bool ok = false;
  if (FILE* f = std::fopen(file, "wb")) {
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 &&
         std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         std::fwrite(bits, size, 1, f) == 1;
    ok = std::fclose(f) == 0 && ok;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", file);
  return ok;
}

// A modal window is taken once the system has painted it: a timer's message
// comes only when no paint is left, then the window is closed with OK.
HHOOK g_hook = nullptr;
HWND g_shown = nullptr;
const char* g_file = nullptr;
bool g_saved = false;

void CALLBACK TakeShown(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  UpdateWindow(g_shown);
  g_saved = SaveWindow(g_shown, g_file);
  PostMessageW(g_shown, WM_COMMAND, IDOK, 0);
}

LRESULT CALLBACK WatchActivation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && g_file != nullptr && g_shown == nullptr) {
    g_shown = reinterpret_cast<HWND>(wParam);
    SetTimer(nullptr, 0, 200, TakeShown);
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

template <typename Show>
bool TakeModal(const char* file, Show show) {
  g_file = file;
  g_shown = nullptr;
  g_saved = false;
  g_hook = SetWindowsHookExW(WH_CBT, WatchActivation, nullptr, GetCurrentThreadId());
  show();
  UnhookWindowsHookEx(g_hook);
  g_file = nullptr;
  return g_saved;
}

}  // namespace

int main() {
  using namespace telvane::test;
  UseProgramFramework();
  bool ok = true;

  HWND progress = static_cast<HWND>(ShowProgressWindow());
  for (long converted = 1; converted <= 3; ++converted) ProgressStep(converted);
  ok = progress != nullptr && SaveWindow(progress, "windows_progress.bmp") && ok;
  RemoveProgressWindow();

  ok = TakeModal("windows_about.bmp", [] { RunAboutBox(); }) && ok;
  ok = TakeModal("windows_notice.bmp", [] {
         ShowBox("Your profile contains some comments that are too long to display\n"
                 "in the new Calvendra.  To view your comments, choose\n"
                 "\"Print\" in the Personal Profile section.",
                 MB_OK);
       }) && ok;
  return ok ? 0 : 1;
}
