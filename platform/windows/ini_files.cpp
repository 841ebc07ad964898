// The Windows side of INI files: bare names are where Windows keeps INI
// files (the Windows folder), and the program reads the file itself by the
// rules of platform/ini.h, as the Linux side does. The system's own
// private-profile calls read a UTF-8 file with a byte-order mark right only
// where the mark is followed at once by the section asked for (before it, a
// comment or another section makes them give the bytes in the ANSI code
// page), and only the first of two sections of one name. Here a file with a
// UTF-8 or UTF-16 byte-order mark is read as such, and any other file's
// values are taken as UTF-8 where they are UTF-8 (the program keeps paths in
// UTF-8) and else in the ANSI code page, as the earlier edition's editors
// saved them. Only a file the program cannot open at its path is left to the
// system's calls, which may find it where the system maps INI files.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ini.h"
#include "platform/ini_lookup.h"
#include "platform/stdio_file.h"
#include "platform/windows/profile_calls.h"

namespace {

bool IsBareName(const char* file_name) {
  return std::strchr(file_name, '/') == nullptr && std::strchr(file_name, '\\') == nullptr;
}

// The whole file, or nothing when it cannot be opened.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::FILE* file = telvane::platform::OpenStdioFile(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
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
  const std::optional<std::string> bytes = ReadWhole(IniFilePath(file_name));
  if (!bytes) return SystemProfileString(section, key, file_name);
  bool marked = false;
  std::optional<std::string> value = FindProfileStringIn(*bytes, section, key, &marked);
  if (value && !marked) *value = Utf8OrAnsi(*value);
  return value;
}

}  // namespace telvane::platform
