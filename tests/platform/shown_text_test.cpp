// Control characters, bytes that are no UTF-8 and characters that cannot be
// seen, written out visibly.
#include "platform/shown_text.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/system_utf8.h"

namespace {

using namespace std::string_view_literals;

TEST(EscapeControls, Table) {
  const struct {
    std::string_view in;
    std::string_view shown;
  } cases[] = {
      // Kept as they are: printable ASCII, line feed, tab, backslash, and
      // well-formed UTF-8 of every length up to the last code point.
      {"", ""},
      {"Personal Profile Conversion", "Personal Profile Conversion"},
      {"line one\nline two\tcolumn", "line one\nline two\tcolumn"},
      {"C:\\CALV\\USER", "C:\\CALV\\USER"},
      {"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80", "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC2\xA0\xC3\xBF\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
       "\xC2\xA0\xC3\xBF\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
      // C0 controls and DEL.
      {"\x1B[2JSmith", "\\x1B[2JSmith"},
      {"a\0b"sv, "a\\x00b"},
      {"\x01\x07\x08\x0B\x0C\x0D\x1F", "\\x01\\x07\\x08\\x0B\\x0C\\x0D\\x1F"},
      {"driver message\r\n", "driver message\\x0D\n"},
      {"\x7F~ ", "\\x7F~ "},
      // C1 controls in UTF-8, from U+0080 to U+009F.
      {"\xC2\x80", "\\u0080"},
      {"\xC2\x9B"
       "2J",
       "\\u009B2J"},
      {"\xC2\x9F\xC2\xA0", "\\u009F\xC2\xA0"},
      // Bytes outside well-formed UTF-8, each on its own.
      {"K\xF6ln", "K\\xF6ln"},  // Windows-1252
      {"\x9B"
       "2J",
       "\\x9B2J"},                                   // an 8-bit CSI
      {"\x80\xBF", "\\x80\\xBF"},                    // continuations without a lead
      {"\xC0\x80\xC1\xBF", "\\xC0\\x80\\xC1\\xBF"},  // overlong two-byte forms
      {"\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"},           // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", "\\xF0\\x8F\\xBF\\xBF"},  // overlong four-byte form
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xF5\xFE\xFF", "\\xF5\\xFE\\xFF"},
      {"a\xE2\x82", "a\\xE2\\x82"},                             // cut short at the end
      {"\xE2\x82z\xF0\x9F\x98", "\\xE2\\x82z\\xF0\\x9F\\x98"},  // cut short before more
      {"\xC2", "\\xC2"},
      {"\xC3\xB6\xC3", "\xC3\xB6\\xC3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.in), c.shown) << "input: " << EscapeControls(c.in);
  }
}

// A text of the source inside a line: nothing in it can start a line, and
// what cannot be seen is named by its code.
TEST(ShownText, Table) {
  const struct {
    std::string_view in;
    std::string_view shown;
  } cases[] = {
      {"Margaret Holloway", "Margaret Holloway"},
      {"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80", "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // Line breaks and tabs, as every other control character.
      {"Ann\n  person 9 X Holloway", "Ann\\x0A  person 9 X Holloway"},
      {"a\tb\r\n", "a\\x09b\\x0D\\x0A"},
      {"\x1B[2J\xC2\x9B", "\\x1B[2J\\u009B"},
      {"K\xF6ln", "K\\xF6ln"},
      // Spaces other than the plain one.
      {"Insurance\xC2\xA0Info", "Insurance<U+00A0>Info"},
      {"\xE2\x80\x83\xE2\x80\xAF\xE3\x80\x80", "<U+2003><U+202F><U+3000>"},
      // Zero-width characters, marks of direction, separators, soft hyphen.
      {"Lee\xE2\x80\x8B", "Lee<U+200B>"},
      {"\xEF\xBB\xBF"
       "Ann",
       "<U+FEFF>Ann"},
      {"\xE2\x80\xAE"
       "eeL",
       "<U+202E>eeL"},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a<U+2028>b<U+2029>"},
      {"co\xC2\xADop", "co<U+00AD>op"},
      {"\xF3\xA0\x80\x81", "<U+E0001>"},
      // Characters next to them stay.
      {"\xC2\xA1\xE2\x80\x90\xE2\x80\xB0", "\xC2\xA1\xE2\x80\x90\xE2\x80\xB0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownText(c.in), c.shown) << "input: " << ShownText(c.in);
    // Shown again, a shown text stays as it is.
    EXPECT_EQ(EscapeControls(ShownText(c.in)), ShownText(c.in));
  }
}

// Whether the system's own converter takes `text` as UTF-8 throughout.
bool WellFormedUtf8(const std::string& text) { return telvane::test::SystemTakesAsUtf8(text); }

// A C0 control other than line feed and tab, DEL, or a C1 control in UTF-8.
bool HoldsControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

TEST(EscapeControls, EveryShortInputComesOutCleanAndCleanInputUnchanged) {
  // Every text of one and two bytes, and every three bytes led by E0, ED, EF:
  // the result is UTF-8 without controls, and a text that was so already is
  // left alone.
  const auto check = [](const std::string& in) {
    const std::string shown = EscapeControls(in);
    ASSERT_TRUE(WellFormedUtf8(shown)) << shown;
    ASSERT_FALSE(HoldsControl(shown)) << shown;
    if (WellFormedUtf8(in) && !HoldsControl(in)) {
      ASSERT_EQ(shown, in) << EscapeControls(in);
    }
  };
  for (int a = 0; a < 256; ++a) {
    check({static_cast<char>(a)});
    for (int b = 0; b < 256; ++b) check({static_cast<char>(a), static_cast<char>(b)});
  }
  for (const char lead : {'\xE0', '\xED', '\xEF'}) {
    for (int b = 0; b < 256; ++b) {
      for (int c = 0x70; c < 0xD0; ++c) check({lead, static_cast<char>(b), static_cast<char>(c)});
    }
  }
}

}  // namespace
