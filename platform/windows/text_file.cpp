/*
 * Gives text a UTF-8 byte-order mark and CRLF line ends.
 */
#include "platform/text_file.h"

namespace telvane::platform {

std::string TextFileBytes(std::string_view text) {
  std::string bytes = "\xEF\xBB\xBF";
  // Room for one break per 32 bytes; more only reallocates.
  bytes.reserve(text.size() + text.size() / 32 + 3);
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

}  // namespace telvane::platform
