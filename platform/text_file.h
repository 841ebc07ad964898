// A text file's bytes as the system's own editors read them: on Windows with
// a UTF-8 byte-order mark and CR LF line ends (every Notepad then shows the
// text right), elsewhere the UTF-8 text as it is.
#pragma once

#include <string>
#include <string_view>

namespace telvane::platform {

// `text` is UTF-8 with LF line ends.
std::string TextFileBytes(std::string_view text);

}  // namespace telvane::platform
