// The Windows side: a standard stream without a handle (a program started
// detached, or with a stream closed) is opened on the NUL device.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/standard_streams.h"

namespace telvane::platform {

bool EnsureStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    const intptr_t handle = _get_osfhandle(fd);
    if (handle != -1 && handle != -2) continue;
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
  return true;
}

}  // namespace telvane::platform
