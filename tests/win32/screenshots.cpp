// Takes the README's pictures of the Windows windows: the progress window,
// the about box, the long-comment notice and a closing summary longer than
// the screen, each as the system draws it,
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
  ok = TakeModal("windows_notice.bmp",
                 [] {
                   ShowBox(
                       "Your profile contains some comments that are too long to display\n"
                       "in the new Calvendra.  To view your comments, choose\n"
                       "\"Print\" in the Personal Profile section.",
                       MB_OK);
                 }) &&
       ok;
  // A closing summary longer than the screen: its text scrolls in the box.
  ok =
      TakeModal(
          "windows_long_summary.bmp",
          [] {
            std::string text =
                "The conversion is complete, but not everything was stored as it was read: 24 persons "
                "converted, with 230 contacts, 612 conditions, 96 drug allergies, 188 medications and "
                "140 vaccinations.\n80 things were stored differently from the source or left out:\n";
            for (int i = 1; i <= 80; ++i) {
              text +=
                  "  person " + std::to_string((i + 2) / 3) +
                  (i % 2 ? " Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
                           "ez"
                         : " Ann Lee") +
                  ", PPCorePHTable.PPPHName: cut from 40 to 25 characters, all the store's field holds\n";
            }
            text += "The report is in C:\\CALVDATA\\telvane-report.txt.";
            ShowBox(text, MB_OK | MB_ICONEXCLAMATION);
          }) &&
      ok;
  return ok ? 0 : 1;
}
