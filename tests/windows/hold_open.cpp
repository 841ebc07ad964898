// Holds a file open as another program does that reads it and lets others
// only read it too (an editor, a viewer, Calvendra itself): opened for
// reading, shared for reading alone. Says "held" on standard output once it
// holds the file, and lets it go when a line (or the end) comes on standard
// input. The path comes from the UTF-16 command line.
//
//   hold_open.exe PATH
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 2) {
    std::fputs("usage: hold_open PATH\n", stderr);
    return 64;
  }
  const HANDLE file = CreateFileW(args[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
  CloseHandle(file);
  return 0;
}
