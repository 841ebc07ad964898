// The Windows side of reading driver text: the code pages Windows converts
// (MultiByteToWideChar), named by number ("CP850", "WINDOWS-1250",
// "IBM437") or by a common name ("ISO-8859-15", "SHIFT_JIS", "UTF-7"), and
// UTF-16 in either byte order, which Windows has no code page for.
#include "db/source_decoder.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "db/text_encoding.h"

namespace telvane::db {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The digits after prefix, as a number; nothing when name is no such form.
std::optional<unsigned> NumberAfter(const std::string& name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  const std::string digits = name.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (digits.size() > 5) return std::nullopt;
  return static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
}

// The code page a name stands for; nothing for a name of no code page.
std::optional<UINT> CodePageOf(const std::string& raw) {
  const std::string name = Upper(raw);
  for (std::string_view prefix : {"CP", "WINDOWS-", "IBM", "MS"}) {
    if (const auto n = NumberAfter(name, prefix)) return *n;
  }
  if (const auto n = NumberAfter(name, "ISO-8859-")) return 28590 + *n;
  if (const auto n = NumberAfter(name, "ISO8859-")) return 28590 + *n;
  struct Named {
    const char* name;
    UINT page;
  };
  static constexpr Named kNamed[] = {
      {"US-ASCII", 20127}, {"ASCII", 20127},       {"LATIN1", 28591}, {"KOI8-R", 20866},
      {"KOI8-U", 21866},   {"SHIFT_JIS", 932},     {"SJIS", 932},     {"GBK", 936},
      {"GB2312", 936},     {"GB18030", 54936},     {"BIG5", 950},     {"EUC-KR", 949},
      {"EUC-JP", 20932},   {"ISO-2022-JP", 50220}, {"UTF-7", 65000},  {"MACINTOSH", 10000},
  };
  for (const Named& n : kNamed) {
    if (name == n.name) return n.page;
  }
  return std::nullopt;
}

// Appends the characters of UTF-16 units; a surrogate without its partner
// becomes "?". Returns how many did.
int AppendUnits(std::wstring_view units, std::u32string& out) {
  int invalid = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = static_cast<char16_t>(units[i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      out += 0x10000 + ((u - 0xD800) << 10) + (static_cast<char16_t>(units[i + 1]) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += U'?';
      ++invalid;
    } else {
      out += u;
    }
  }
  return invalid;
}

// A code page of one byte per character: a table of what each byte is.
class SingleByteDecoder : public SourceDecoder {
 public:
  explicit SingleByteDecoder(UINT page) {
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      wchar_t unit[2];
      const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, unit, 2);
      table_[b] = n == 1 ? static_cast<char16_t>(unit[0]) : kInvalid;
    }
  }
  int Decode(const char* in, std::size_t size, std::u32string& out) override {
    out.clear();
    int invalid = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const char32_t c = table_[static_cast<unsigned char>(in[i])];
      if (c == kInvalid) {
        out += U'?';
        ++invalid;
      } else {
        out += c;
      }
    }
    return invalid;
  }

 private:
  static constexpr char32_t kInvalid = 0xFFFFFFFF;
  char32_t table_[256];
};

// A code page of up to MaxCharSize bytes per character, without shift
// states. A text the system reads whole, with no invalid byte, takes one
// call; any other is read character by character, each the shortest run of
// bytes the system takes.
class MultiByteDecoder : public SourceDecoder {
 public:
  MultiByteDecoder(UINT page, UINT maxCharSize) : page_(page), max_(maxCharSize) {}
  int Decode(const char* in, std::size_t size, std::u32string& out) override {
    out.clear();
    if (size == 0) return 0;
    const int whole =
        MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, in, static_cast<int>(size), nullptr, 0);
    if (whole > 0) {
      units_.assign(static_cast<std::size_t>(whole), L'\0');
      if (MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, in, static_cast<int>(size),
                              units_.data(), whole) == whole) {
        return AppendUnits(units_, out);
      }
    }
    int invalid = 0;
    for (std::size_t i = 0; i < size;) {
      wchar_t units[4];
      int n = 0;
      std::size_t length = 1;
      for (; length <= max_ && i + length <= size; ++length) {
        n = MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, in + i, static_cast<int>(length),
                                units, 4);
        if (n > 0) break;
      }
      if (n > 0) {
        invalid += AppendUnits(std::wstring_view(units, static_cast<std::size_t>(n)), out);
        i += length;
      } else {
        out += U'?';
        ++invalid;
        ++i;
      }
    }
    return invalid;
  }

 private:
  UINT page_;
  UINT max_;
  std::wstring units_;  // reused between calls
};

// A code page with shift states (UTF-7, ISO-2022): the whole text at once;
// the system puts U+FFFD in for what it cannot read, which has no place in
// Windows-1252 and becomes "?" there.
class StatefulDecoder : public SourceDecoder {
 public:
  explicit StatefulDecoder(UINT page) : page_(page) {}
  int Decode(const char* in, std::size_t size, std::u32string& out) override {
    out.clear();
    if (size == 0) return 0;
    const int n = MultiByteToWideChar(page_, 0, in, static_cast<int>(size), nullptr, 0);
    units_.assign(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(page_, 0, in, static_cast<int>(size), units_.data(), n);
    return AppendUnits(units_, out);
  }

 private:
  UINT page_;
  std::wstring units_;
};

// UTF-16 in the byte order given: a unit cut short at the end, or a
// surrogate without its partner, is "?", and reading goes on one byte on.
class Utf16Decoder : public SourceDecoder {
 public:
  explicit Utf16Decoder(bool bigEndian) : big_(bigEndian) {}
  int Decode(const char* in, std::size_t size, std::u32string& out) override {
    out.clear();
    int invalid = 0;
    const auto unit = [&](std::size_t at) -> char32_t {
      const auto lo = static_cast<unsigned char>(in[at + (big_ ? 1 : 0)]);
      const auto hi = static_cast<unsigned char>(in[at + (big_ ? 0 : 1)]);
      return static_cast<char32_t>(lo | hi << 8);
    };
    std::size_t i = 0;
    while (i < size) {
      if (size - i < 2) {
        out += U'?', ++invalid, ++i;
        continue;
      }
      const char32_t u = unit(i);
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (size - i >= 4 && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
          out += 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
          i += 4;
        } else {
          out += U'?', ++invalid, ++i;
        }
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        out += U'?', ++invalid, ++i;
      } else {
        out += u;
        i += 2;
      }
    }
    return invalid;
  }

 private:
  bool big_;
};

}  // namespace

const char kSystemDecoderName[] = "Windows";

std::unique_ptr<SourceDecoder> MakeSystemDecoder(const std::string& name) {
  const std::string upper = Upper(name);
  if (upper == "UTF-16LE") return std::make_unique<Utf16Decoder>(false);
  if (upper == "UTF-16BE") return std::make_unique<Utf16Decoder>(true);
  const auto page = CodePageOf(name);
  if (page && *page == CP_UTF8) return MakeSourceDecoder("UTF-8");
  if (!page || !IsValidCodePage(*page)) return nullptr;
  if (*page == 65000 || (*page >= 50220 && *page <= 50229) || (*page >= 57002 && *page <= 57011)) {
    return std::make_unique<StatefulDecoder>(*page);
  }
  CPINFO info{};
  if (!GetCPInfo(*page, &info)) return nullptr;
  if (info.MaxCharSize <= 1) return std::make_unique<SingleByteDecoder>(*page);
  return std::make_unique<MultiByteDecoder>(*page, info.MaxCharSize);
}

std::string DefaultSourceTextEncoding() {
  const UINT page = GetACP();
  return page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(page);
}

std::string DefaultSourceTextEncodingDescription() {
  return "the system's ANSI code page (" + DefaultSourceTextEncoding() + ")";
}

}  // namespace telvane::db
