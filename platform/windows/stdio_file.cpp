/*
 * Opens C streams by UTF-8 path, whatever the ANSI code page is.
 */
#include "platform/stdio_file.h"

#include "platform/windows/wide_text.h"

namespace telvane::platform {

std::FILE* OpenStdioFile(const char* path, const char* mode) {
  return _wfopen(WidePath(path).c_str(), Widen(mode).c_str());
}

}  // namespace telvane::platform
