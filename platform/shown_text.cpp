#include "platform/shown_text.h"

#include <cstdio>

namespace {

bool Between(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when
// it starts with none: no overlong forms, no surrogates, nothing beyond
// U+10FFFF, and no sequence cut short.
std::size_t SequenceLength(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The range the second byte must fall in, which depends on the lead byte.
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (Between(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (Between(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // below: overlong
    if (lead == 0xED) high = 0x9F;  // above: surrogates
  } else if (Between(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // below: overlong
    if (lead == 0xF4) high = 0x8F;  // above: beyond U+10FFFF
  } else {
    return 0;  // a continuation byte, C0, C1 or F5..FF
  }
  if (s.size() < length || !Between(byte(1), low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!Between(byte(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

}  // namespace

std::string EscapeControls(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto lead = static_cast<unsigned char>(utf8.front());
    const std::size_t length = SequenceLength(utf8);
    if (length == 0) {
      AppendEscape(shown, "\\x%02X", lead);
      utf8.remove_prefix(1);
      continue;
    }
    if (length == 1 && (lead < 0x20 || lead == 0x7F) && lead != '\n' && lead != '\t') {
      AppendEscape(shown, "\\x%02X", lead);
    } else if (length == 2 && lead == 0xC2 && static_cast<unsigned char>(utf8[1]) <= 0x9F) {
      AppendEscape(shown, "\\u%04X", static_cast<unsigned char>(utf8[1]));  // U+0080..U+009F
    } else {
      shown.append(utf8.substr(0, length));
    }
    utf8.remove_prefix(length);
  }
  return shown;
}
