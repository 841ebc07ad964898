// The characters that separate folders in a path on this system: "/" on
// POSIX; "\" and "/" on Windows.
#pragma once

#include <string_view>

namespace telvane::platform {

std::string_view FolderSeparators();

// The name at the end of path (after its last separator); all of it when it
// has none.
inline std::string_view LastPathName(std::string_view path) {
  const auto at = path.find_last_of(FolderSeparators());
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

}  // namespace telvane::platform
