// The POSIX side: every stream takes the UTF-8 bytes as they are.
#include <unistd.h>

#include "platform/console_text.h"

namespace telvane::platform {

bool PutText(std::FILE* to, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), to) == text.size();
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void SkipLine(std::FILE* from) {
  int c;
  while ((c = std::fgetc(from)) != EOF && c != '\n') {
  }
}

}  // namespace telvane::platform
