// The Windows side. The program is one of the Windows subsystem: started
// with a double click it has no standard streams and no console. Started by
// the console launcher (telvane.com), it attaches to the launcher's console
// and opens there each stream the launcher gave it none for. A standard
// stream that is still without a handle (a program started detached, or
// with a stream closed) is opened on the NUL device.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/standard_streams.h"

namespace telvane::platform {
namespace {

bool HasHandle(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  return handle != -1 && handle != -2;
}

// Makes `handle` the descriptor fd and the system's standard handle.
bool Adopt(int fd, HANDLE handle) {
  const int opened =
      _open_osfhandle(reinterpret_cast<intptr_t>(handle), fd == 0 ? _O_RDONLY : _O_WRONLY);
  if (opened < 0) {
    CloseHandle(handle);
    return false;
  }
  if (opened != fd) {
    const bool moved = _dup2(opened, fd) == 0;
    _close(opened);
    if (!moved) return false;
  }
  SetStdHandle(fd == 0   ? STD_INPUT_HANDLE
               : fd == 1 ? STD_OUTPUT_HANDLE
                         : STD_ERROR_HANDLE,
               reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  return true;
}

void UseLauncherConsole() {
  if (GetEnvironmentVariableA(kConsoleLauncherVariable, nullptr, 0) == 0) return;
  SetEnvironmentVariableA(kConsoleLauncherVariable, nullptr);
  // A process that has a console already (Wine gives one to a program of
  // the Windows subsystem started from a console) is refused with
  // ERROR_ACCESS_DENIED; that console is the launcher's.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  for (int fd = 0; fd <= 2; ++fd) {
    if (HasHandle(fd)) continue;
    const HANDLE console =
        CreateFileW(fd == 0 ? L"CONIN$" : L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) Adopt(fd, console);
  }
}

}  // namespace

bool EnsureStandardStreams() {
  UseLauncherConsole();
  for (int fd = 0; fd <= 2; ++fd) {
    if (!HasHandle(fd)) {
      const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened < 0) return false;
      if (opened != fd) {
        const bool moved = _dup2(opened, fd) == 0;
        _close(opened);
        if (!moved) return false;
      }
      std::FILE* stream = fd == 0 ? stdin : fd == 1 ? stdout : stderr;
      std::clearerr(stream);
    }
  }
  return true;
}

}  // namespace telvane::platform
