#include "platform/shown_text.h"

#include <cstdio>

#include "platform/ansi_text.h"

namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// Characters that show as a blank or as nothing at all: the spaces other
// than the plain one, the zero-width characters and joiners, the marks and
// overrides of writing direction (which turn the text after them around),
// the line and paragraph separators, the soft hyphen, fillers and the tags.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kUnseen[] = {
    {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160},
    {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F},   {0x2000, 0x200F}, {0x2028, 0x202F},
    {0x205F, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164},   {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0xE0000, 0xE0FFF},
};

bool Unseen(char32_t c) {
  for (const Range& r : kUnseen) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

std::string Escape(std::string_view utf8, bool lineOfItsOwn) {
  std::string shown;
  shown.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto c = telvane::platform::ReadUtf8Char(utf8);
    if (!c) {
      AppendEscape(shown, "\\x%02X", static_cast<unsigned char>(utf8.front()));
      utf8.remove_prefix(1);
      continue;
    }
    const bool layout = c->c == '\n' || c->c == '\t';
    if ((c->c < 0x20 || c->c == 0x7F) && !(layout && lineOfItsOwn)) {
      AppendEscape(shown, "\\x%02X", static_cast<unsigned>(c->c));
    } else if (c->c >= 0x80 && c->c <= 0x9F) {
      AppendEscape(shown, "\\u%04X", static_cast<unsigned>(c->c));
    } else if (!lineOfItsOwn && Unseen(c->c)) {
      AppendEscape(shown, "<U+%04X>", static_cast<unsigned>(c->c));
    } else {
      shown.append(utf8.substr(0, c->length));
    }
    utf8.remove_prefix(c->length);
  }
  return shown;
}

}  // namespace

std::string EscapeControls(std::string_view utf8) { return Escape(utf8, true); }

std::string ShownText(std::string_view utf8) { return Escape(utf8, false); }
