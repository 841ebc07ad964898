// The system's own judgement of UTF-8 (iconv on Linux, MultiByteToWideChar
// on Windows), for tests that check the program's texts against a reader
// that is not the program's.
#pragma once

#include <string_view>

namespace telvane::test {

// Whether the system's converter takes text as well-formed UTF-8 throughout.
bool SystemTakesAsUtf8(std::string_view text);

}  // namespace telvane::test
