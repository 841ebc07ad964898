/*
 * Converts between Windows-1252 bytes, Unicode characters and UTF-8. Both code page directions
 * read the same 32-entry table, so they cannot disagree; bytes outside its range keep their value.
 * The UTF-8 reader takes one character at a time and reports its length for the caller to advance
 * by, and the string converter chains the byte lookup with the UTF-8 writer. Nothing is kept
 * between calls.
 */
#include "platform/ansi_text.h"

#include <array>
#include <cstdint>

namespace telvane::platform {
namespace {

// 0x80 to 0x9F, where the code page differs from Latin-1; 0 marks the five
// undefined bytes. Every other byte stands for the character of its value.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

std::optional<char32_t> Windows1252Char(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char32_t c = kHighControls[byte - 0x80];
  if (c == 0) return std::nullopt;
  return c;
}

std::optional<unsigned char> Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  // The index in the table gives the byte: U+20AC at index 0 gives 0x80, U+0178 at index 31 gives
  // 0x9F. U+0081 is in neither the table nor the ranges above, so it has no byte.
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c && c != 0) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::optional<Utf8Char> ReadUtf8Char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return Utf8Char{lead, 1};
  std::size_t length;
  char32_t c;
  char32_t least;  // the smallest character of this length: below it the form is overlong
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;  // a continuation byte, C0, C1 or F5 to FF
  }
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC.
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // The lead byte does not rule these out: E0 80 80 decodes to 0, ED A0 80 to the surrogate 0xD800
  // and F4 90 80 80 to 0x110000.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Utf8Char{c, length};
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace telvane::platform

std::string Windows1252ToUtf8::operator()(std::string_view text) const {
  std::string output;
  // A lower bound: a byte gives one to three bytes of UTF-8, so the string may still grow.
  output.reserve(text.size());
  for (const char byte : text) {
    const auto c = telvane::platform::Windows1252Char(static_cast<unsigned char>(byte));
    telvane::platform::AppendUtf8(c.value_or(U'\uFFFD'), output);
  }
  return output;
}
