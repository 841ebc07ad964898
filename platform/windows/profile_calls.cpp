// The system's private-profile calls for the Windows side of INI files
// (ini_files.cpp), in a file of their own: <windows.h> names its calls as
// platform/ini.h names the program's (GetPrivateProfileString), and the two
// never meet in one file. What the system reads differently from the rules
// of platform/ini.h is made the same here: a file that starts with a UTF-8
// byte-order mark is read as UTF-8 by the system and its values handed on in
// UTF-8; any other file's values are its bytes, as on Linux (taken as the
// ANSI code page only where they are no UTF-8, since the program keeps paths
// in UTF-8).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/windows/profile_calls.h"
#include "platform/windows/wide_text.h"

namespace {

using telvane::platform::Narrow;
using telvane::platform::Widen;

// Handed to the system as the default: no value is ever this, so getting it
// back means the file, section or key is missing.
constexpr char kMissing[] = "\x01telvane:missing\x02";
constexpr wchar_t kMissingWide[] = L"\x01telvane:missing\x02";

bool StartsWithByteOrderMark(const std::string& path) {
  FILE* file = _wfopen(Widen(path).c_str(), L"rb");
  if (file == nullptr) return false;
  unsigned char head[3] = {0, 0, 0};
  const std::size_t n = std::fread(head, 1, 3, file);
  std::fclose(file);
  return n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto c = telvane::platform::ReadUtf8Char(text);
    if (!c) return false;
    text.remove_prefix(c->length);
  }
  return true;
}

// The system's answer in its wide form, whatever its length.
std::wstring AskWide(const wchar_t* section, const wchar_t* key, const wchar_t* file) {
  std::vector<wchar_t> buffer(256);
  while (true) {
    const DWORD n = GetPrivateProfileStringW(section, key, kMissingWide, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file);
    if (n + 1 < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// The system's answer as the file's bytes, whatever its length.
std::string AskBytes(const char* section, const char* key, const char* file) {
  std::vector<char> buffer(256);
  while (true) {
    const DWORD n = GetPrivateProfileStringA(section, key, kMissing, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file);
    if (n + 1 < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

namespace telvane::platform {

std::string SystemIniFolder() {
  std::vector<wchar_t> folder(MAX_PATH);
  UINT n = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (n >= folder.size()) {
    folder.resize(n + 1);
    n = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  return Narrow(std::wstring_view(folder.data(), n));
}

std::optional<std::string> SystemProfileString(const char* section, const char* key, const char* file_name,
                                               bool bare_name, const std::string& path) {
  std::string value;
  if (StartsWithByteOrderMark(path)) {
    const std::wstring wide = AskWide(Widen(section).c_str(), Widen(key).c_str(), Widen(file_name).c_str());
    if (wide == kMissingWide) return std::nullopt;
    value = Narrow(wide);
  } else {
    value = AskBytes(section, key, bare_name ? file_name : Narrow(Widen(file_name), CP_ACP).c_str());
    if (value == kMissing) return std::nullopt;
    if (!IsUtf8(value)) value = Narrow(Widen(value, CP_ACP));
  }
  return value;
}

}  // namespace telvane::platform
