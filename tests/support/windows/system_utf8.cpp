/*
 * Lets MultiByteToWideChar only measure the text, 0 meaning ill-formed; empty text, which it
 * refuses, is answered first.
 */
#include "tests/support/system_utf8.h"

#include <windows.h>

namespace telvane::test {

bool SystemTakesAsUtf8(std::string_view text) {
  if (text.empty()) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                             static_cast<int>(text.size()), nullptr, 0) > 0;
}

}  // namespace telvane::test
