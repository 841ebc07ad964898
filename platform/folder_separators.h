// The characters that separate folders in a path on this system: "/" on
// POSIX; "\" and "/" on Windows. A backslash separates folders on both (the
// settings name folders the Windows way): NativePath writes every "\" and
// "/" as the system's own separator.
#pragma once

#include <string>
#include <string_view>

namespace telvane::platform {

std::string_view FolderSeparators();
// The separator the system writes: '/' on POSIX, '\\' on Windows.
char PreferredSeparator();

// path with every "\" and "/" written as PreferredSeparator().
inline std::string NativePath(std::string path) {
  for (char& c : path) {
    if (c == '\\' || c == '/') c = PreferredSeparator();
  }
  return path;
}

// The folder part of path: "." when it has none, the root for a name in the
// root, and a drive's root ("C:\") as a folder on Windows ("C:" alone is
// where that drive is now).
inline std::string ParentFolder(std::string_view path) {
  const auto at = path.find_last_of(FolderSeparators());
  if (at == std::string_view::npos) return ".";
  if (at == 0) return std::string(path.substr(0, 1));
  if (PreferredSeparator() == '\\' && at == 2 && path[1] == ':')
    return std::string(path.substr(0, 3));
  return std::string(path.substr(0, at));
}

// The name at the end of path (after its last separator); all of it when it
// has none.
inline std::string_view LastPathName(std::string_view path) {
  const auto at = path.find_last_of(FolderSeparators());
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

}  // namespace telvane::platform
