// The Windows side. The three standard streams are reached through the
// system's standard handles rather than the C library's streams: a program
// of the Windows subsystem that attached to a console afterwards
// (standard_streams.cpp) has those handles, while the C library's streams
// stay bound to none. A console takes UTF-16 (WriteConsoleW, ReadConsoleW);
// a file or a pipe takes the UTF-8 bytes.
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/console_text.h"
#include "platform/windows/wide_text.h"

namespace telvane::platform {
namespace {

HANDLE HandleOf(std::FILE* stream) {
  if (stream == stdin) return GetStdHandle(STD_INPUT_HANDLE);
  if (stream == stdout) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (stream == stderr) return GetStdHandle(STD_ERROR_HANDLE);
  const int fd = _fileno(stream);
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool PutText(std::FILE* to, std::string_view text) {
  const bool standard = to == stdout || to == stderr;
  const HANDLE handle = HandleOf(to);
  if (!standard || !IsConsole(handle)) {
    if (!standard) return std::fwrite(text.data(), 1, text.size(), to) == text.size();
    // A file or a pipe: the bytes, past the C library's stream (see above).
    std::fflush(to);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    std::size_t done = 0;
    while (done < text.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
      if (!WriteFile(handle, text.data() + done, chunk, &written, nullptr) || written == 0)
        return false;
      done += written;
    }
    return true;
  }
  std::fflush(to);
  const std::wstring wide = Widen(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    // A console takes a limited amount per call.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

bool IsTerminal(std::FILE* stream) {
  const HANDLE handle = HandleOf(stream);
  return IsConsole(handle);
}

void SkipLine(std::FILE* from) {
  const HANDLE handle = HandleOf(from);
  if (from == stdin && IsConsole(handle)) {
    // A console in line mode gives the line once Enter is typed (its end
    // as CR LF, or CR alone).
    wchar_t line[256];
    DWORD read = 0;
    while (ReadConsoleW(handle, line, static_cast<DWORD>(std::size(line)), &read, nullptr) &&
           read > 0) {
      if (std::wstring_view(line, read).find_first_of(L"\r\n") != std::wstring_view::npos) break;
    }
    return;
  }
  int c;
  while ((c = std::fgetc(from)) != EOF && c != '\n') {
  }
}

}  // namespace telvane::platform
