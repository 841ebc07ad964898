// Private-profile reading: the format, and the readers on top of each
// system's lookup.
#include "platform/ini.h"

#include "platform/ini_lookup.h"

#include "platform/ansi_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Strips '\r' as well because std::getline leaves it at the end of each line of a CRLF file. The
// result is a view into the caller's text and lives no longer than it.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts keep bytes above 0x7F from reaching std::tolower as negative values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

namespace telvane::platform {

std::optional<std::string> FindProfileString(std::istream& in, const char* section,
                                             const char* key) {
  bool in_section = false;
  bool first_line = true;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = line;
    // Editors that save in UTF-8 may put a byte-order mark before the first
    // line; it is no part of a section name, key or comment.
    if (first_line && text.starts_with(kUtf8ByteOrderMark)) {
      text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    first_line = false;
    text = Trim(text);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      const auto close = text.find(']');
      // A header without its ']' is skipped like a comment, so the section before it stays in
      // force.
      if (close == std::string_view::npos) continue;
      in_section = SameName(Trim(text.substr(1, close - 1)), section);
      continue;
    }
    if (!in_section) continue;
    const auto eq = text.find('=');
    // The first '=' ends the key: "a=b=c" is key "a" with value "b=c".
    if (eq == std::string_view::npos || !SameName(Trim(text.substr(0, eq)), key)) continue;
    std::string_view value = Trim(text.substr(eq + 1));
    // The length check keeps a lone quote from counting as both ends of a pair. Blanks inside the
    // quotes survive, as trimming came before.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return {};
}

IniText DecodeIniFile(std::string bytes) {
  IniText result;
  if (std::string_view(bytes).starts_with(kUtf8ByteOrderMark)) {
    result.text = bytes.substr(kUtf8ByteOrderMark.size());
    result.marked = true;
    return result;
  }
  const bool little = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool big = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (!little && !big) {
    result.text = std::move(bytes);
    return result;
  }
  result.marked = true;
  // Reads the two bytes at `at`, so at + 1 must be within bytes. After FF FE, the bytes 41 00 give
  // 0x0041.
  const auto unit = [&](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return little ? char32_t(a | b << 8) : char32_t(a << 8 | b);
  };
  // A last odd byte is no character; an unpaired surrogate is U+FFFD.
  for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
    char32_t c = unit(at);
    if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size()) {
      const char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // extra step below then skips the low half.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    // A joined pair is at least 0x10000, so only an unpaired half is caught here.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    AppendUtf8(c, result.text);
  }
  return result;
}

std::optional<std::string> FindProfileStringIn(std::string bytes, const char* section,
                                               const char* key, bool* marked) {
  IniText decoded = DecodeIniFile(std::move(bytes));
  // Set before the search, so the caller learns of the mark even when the key is missing.
  if (marked != nullptr) *marked = decoded.marked;
  std::istringstream in(std::move(decoded.text));
  return FindProfileString(in, section, key);
}

}  // namespace telvane::platform

namespace {

// A null name counts as missing, so the readers below fall back to their default; SameName could
// not take one, as it makes a string_view of it.
std::optional<std::string> Lookup(const char* section, const char* key, const char* file_name) {
  if (section == nullptr || key == nullptr || file_name == nullptr) return {};
  return telvane::platform::LookupProfileString(section, key, file_name);
}

}  // namespace

std::string ReadPrivateProfileString(const char* section, const char* key,
                                     const char* default_value, const char* file_name) {
  if (auto value = Lookup(section, key, file_name)) return *value;
  return default_value != nullptr ? default_value : "";
}

int GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* buffer, int size, const char* file_name) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::string value = ReadPrivateProfileString(section, key, default_value, file_name);
  // One place is kept for the NUL: with size 4, "abcdef" is cut to "abc" and 3 is returned. The
  // cut counts bytes and may split a UTF-8 character.
  const std::size_t count = std::min(value.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

int GetPrivateProfileInt(const char* section, const char* key, int default_value,
                         const char* file_name) {
  const auto value = Lookup(section, key, file_name);
  // Only a missing key gives the default; "key=" is present but empty and reads as 0.
  if (!value) return default_value;
  // A value that does not start with a number reads as 0.
  const long n = std::strtol(value->c_str(), nullptr, 10);
  // Where long has 64 bits, 99999999999 becomes 2147483647 instead of losing its upper bits in the
  // cast.
  return static_cast<int>(std::clamp<long>(n, -2147483647L - 1, 2147483647L));
}
