// The Windows side of INI files: the system's own private-profile calls,
// given the bare name, so that morlex.ini and telvane.ini are found where
// Windows keeps INI files (the Windows folder, or where the system maps
// them); see profile_calls.cpp for what is made the same as on Linux.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/ini.h"
#include "platform/ini_lookup.h"
#include "platform/windows/profile_calls.h"

namespace {

bool IsBareName(const char* file_name) {
  return std::strchr(file_name, '/') == nullptr && std::strchr(file_name, '\\') == nullptr;
}

}  // namespace

std::string IniDirectory() { return telvane::platform::SystemIniFolder(); }

std::string IniFilePath(const char* file_name) {
  if (file_name == nullptr) return {};
  if (!IsBareName(file_name)) return file_name;
  return IniDirectory() + "\\" + file_name;
}

namespace telvane::platform {

std::optional<std::string> LookupProfileString(const char* section, const char* key,
                                               const char* file_name) {
  const std::string path = IniFilePath(file_name);
  if (auto value = SystemProfileString(section, key, file_name, IsBareName(file_name), path)) return value;
  // The system reads only the first of two sections of one name; the rules
  // look in every one, so a key the system does not find there is looked
  // for in the file the system read.
  std::ifstream in(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
  if (!in) return std::nullopt;
  return FindProfileString(in, section, key);
}

}  // namespace telvane::platform
