// The POSIX side of INI files: they are kept in $XDG_CONFIG_HOME (or
// ~/.config), and read by the program's own reader of the format; the values
// of a file without a byte-order mark are its bytes, as the paths of this
// system are.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ini.h"
#include "platform/ini_lookup.h"

std::string IniDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

std::string IniFilePath(const char* file_name) {
  if (file_name == nullptr) return {};
  if (std::strchr(file_name, '/') != nullptr) return file_name;
  return IniDirectory() + "/" + file_name;
}

namespace telvane::platform {

std::optional<std::string> LookupProfileString(const char* section, const char* key,
                                               const char* file_name) {
  std::ifstream in(IniFilePath(file_name), std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return FindProfileStringIn(std::move(bytes).str(), section, key);
}

}  // namespace telvane::platform
