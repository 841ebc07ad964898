/*
 * Walks the text one UTF-8 character at a time, copying what is harmless to show and writing an
 * escape for the rest.
 */
#include "platform/shown_text.h"

#include <cstdio>

#include "platform/ansi_text.h"

namespace {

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
    const auto c = telvane::platform::ReadUtf8Char(utf8);
    if (!c) {
      AppendEscape(shown, "\\x%02X", static_cast<unsigned char>(utf8.front()));
      // Dropping a single byte lets decoding resume at the very next one.
      utf8.remove_prefix(1);
      continue;
    }
    if ((c->c < 0x20 || c->c == 0x7F) && c->c != '\n' && c->c != '\t') {
      AppendEscape(shown, "\\x%02X", static_cast<unsigned>(c->c));
    } else if (c->c >= 0x80 && c->c <= 0x9F) {
      AppendEscape(shown, "\\u%04X", static_cast<unsigned>(c->c));
    } else {
      shown.append(utf8.substr(0, c->length));
    }
    utf8.remove_prefix(c->length);
  }
  return shown;
}
