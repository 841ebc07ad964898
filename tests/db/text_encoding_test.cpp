// Driver text into Windows-1252: characters it cannot hold and bytes that are
// invalid in the source encoding become "?", each counted; a NUL is kept and
// noted.
#include "db/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using telvane::db::Windows1252Converter;

struct Case {
  const char* source;
  std::string in;
  std::string out;
  int replaced;
  bool heldNul = false;
};

TEST(TextEncoding, ConvertsIntoWindows1252) {
  const Case cases[] = {
      {"UTF-8", "", "", 0},
      {"UTF-8", "Plain ASCII 123", "Plain ASCII 123", 0},
      {"UTF-8", "Jos\xC3\xA9", "Jos\xE9", 0},  // é
      {"UTF-8", "\xE2\x82\xAC 5 \xC5\x92 \xE2\x80\x9Cq\xE2\x80\x9D", "\x80 5 \x8C \x93q\x94",
       0},                                           // € Œ “ ”
      {"UTF-8", "\xC3\x9C\xC3\xBF", "\xDC\xFF", 0},  // Ü ÿ
      {"UTF-8",
       "a\xE4\xB8\xAD"
       "b",
       "a?b", 1},                                 // CJK: outside, one "?"
      {"UTF-8", "x\xF0\x9F\x98\x80y", "x?y", 1},  // emoji: outside, one "?"
      {"UTF-8", "\xC2\x81", "?", 1},              // U+0081: no place in 1252
      {"UTF-8",
       "bad\xFF"
       "byte",
       "bad?byte", 1},                 // invalid byte
      {"UTF-8", "\xC0\xAF", "??", 2},  // overlong form: two bad bytes
      {"UTF-8",
       "\xE2\x82"
       "A",
       "??A", 2},                                           // cut-short sequence
      {"UTF-8", "end\xC3", "end?", 1},                      // cut short at the end
      {"WINDOWS-1252", "Jos\xE9 \x80", "Jos\xE9 \x80", 0},  // already 1252: unchanged
      {"WINDOWS-1252",
       "a\x81"
       "b",
       "a?b", 1},                                                          // undefined 1252 byte
      {"ISO-8859-15", "\xA4", "\x80", 0},                                  // € in Latin-9
      {"UTF-16LE", std::string("J\0\xE9\0", 4), "J\xE9", 0},               // not ASCII-compatible
      {"UTF-8", "\xC5\x81ukasz Nguy\xE1\xBB\x85n", "?ukasz Nguy?n", 2},    // Ł, ễ: outside 1252
      {"UTF-8", std::string("A\0B", 3), std::string("A\0B", 3), 0, true},  // NUL kept, noted
      {"UTF-8", std::string("\xC3\xA9\0\xFF", 4), std::string("\xE9\0?", 3), 1, true},
      {"UTF-16LE", std::string("A\0\0\0", 4), std::string("A\0", 2), 0, true},
  };
  for (const Case& c : cases) {
    Windows1252Converter converter(c.source);
    std::string out = "stale";
    const Windows1252Converter::Result result = converter.Convert(c.in.data(), c.in.size(), out);
    EXPECT_EQ(out, c.out) << c.source << " input: " << c.in;
    EXPECT_EQ(result.replaced, c.replaced) << c.source << " input: " << c.in;
    EXPECT_EQ(result.heldNul, c.heldNul) << c.source << " input: " << c.in;
  }
}

TEST(TextEncoding, SettingAcceptsOnlyKnownEncodings) {
  EXPECT_STREQ(telvane::db::kDefaultSourceTextEncoding, "UTF-8");
  EXPECT_FALSE(telvane::db::IsKnownTextEncoding("NO-SUCH-ENCODING"));
  EXPECT_TRUE(telvane::db::IsKnownTextEncoding("WINDOWS-1252"));
  EXPECT_TRUE(telvane::db::IsKnownTextEncoding("UTF-8"));
  EXPECT_THROW(Windows1252Converter("NO-SUCH-ENCODING"), std::runtime_error);
}

}  // namespace
