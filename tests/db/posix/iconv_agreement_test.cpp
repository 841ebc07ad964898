// The program's own Windows-1252 and UTF-8 reading (the same on every
// system) against the C library's iconv, which the program used before and
// Linux keeps for every other encoding: the code page's table both ways, and
// UTF-8 text of every kind of ill-formed sequence read to the same
// Windows-1252 bytes with the same count of "?".
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "db/posix/iconv_text.h"
#include "db/text_encoding.h"
#include "platform/ansi_text.h"

namespace {

using telvane::platform::IconvText;

std::string Utf32(char32_t c) {
  std::string unit(4, '\0');
  for (int i = 0; i < 4; ++i) unit[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return unit;
}

TEST(IconvAgreement, TheCodePageTableBothWays) {
  const IconvText toUnicode("UTF-32LE", "WINDOWS-1252");
  const IconvText toAnsi("WINDOWS-1252", "UTF-32LE");
  ASSERT_TRUE(toUnicode.IsOpen() && toAnsi.IsOpen());
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    std::string out;
    const int bad = toUnicode.Convert(&byte, 1, 1, "", 4, out);
    const auto ours = telvane::platform::Windows1252Char(static_cast<unsigned char>(b));
    ASSERT_EQ(ours.has_value(), bad == 0) << "byte " << b;
    if (ours) {
      EXPECT_EQ(out, Utf32(*ours)) << "byte " << b;
    }
  }
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string unit = Utf32(c);
    std::string out;
    const int bad = toAnsi.Convert(unit.data(), unit.size(), 4, "", 1, out);
    const auto ours = telvane::platform::Windows1252Byte(c);
    if (telvane::platform::IsTagCharacter(c)) {
      EXPECT_TRUE(bad == 0 && out.empty()) << "U+" << std::hex << static_cast<std::uint32_t>(c);
      continue;
    }
    ASSERT_EQ(ours.has_value(), bad == 0) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    if (ours) {
      EXPECT_EQ(out, std::string(1, static_cast<char>(*ours)));
    }
  }
}

// What iconv made of driver text: UTF-8 to UTF-32 with each invalid byte as
// "?", then UTF-32 to Windows-1252 with each character it lacks as "?".
int ByIconv(const std::string& in, std::string& out) {
  static const IconvText toUnicode("UTF-32LE", "UTF-8");
  static const IconvText toAnsi("WINDOWS-1252", "UTF-32LE");
  static const char kUnitQuestion[4] = {'?', 0, 0, 0};
  std::string units;
  int replaced =
      toUnicode.Convert(in.data(), in.size(), 1, std::string_view(kUnitQuestion, 4), 4, units);
  replaced += toAnsi.Convert(units.data(), units.size(), 4, "?", 1, out);
  return replaced;
}

TEST(IconvAgreement, Utf8TextOfEveryKind) {
  // Pieces of every kind: ASCII, two- to four-byte characters in and out of
  // the code page, surrogates, overlong forms, values beyond U+10FFFF,
  // stray continuation bytes, lead bytes without their continuation, tag
  // characters.
  const std::string pieces[] = {"a",
                                " ",
                                std::string(1, '\0'),
                                "\xC3\xA9",
                                "\xE2\x82\xAC",
                                "\xC5\x92",
                                "\xC2\x81",
                                "\xE4\xB8\xAD",
                                "\xF0\x9F\x98\x80",
                                "\xED\xA0\x80",
                                "\xED\xBF\xBF",
                                "\xC0\xAF",
                                "\xE0\x80\xAF",
                                "\xF0\x80\x80\xAF",
                                "\xF4\x90\x80\x80",
                                "\xF5\x80\x80\x80",
                                "\x80",
                                "\xBF",
                                "\xC3",
                                "\xE2\x82",
                                "\xF0\x9F\x98",
                                "\xFE",
                                "\xFF",
                                "\xEF\xBF\xBF",
                                "\xEF\xBB\xBF",
                                "\xC2\xA0",
                                "\xDF\xBF",
                                "\xE0\xA0\x80",
                                "\xF0\x90\x80\x80",
                                "\xF4\x8F\xBF\xBF",
                                "\xF3\xA0\x80\x81",
                                "\xF3\xA0\x81\xBF"};
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 12);
  telvane::db::Windows1252Converter converter("UTF-8");
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
    std::string expected, ours;
    const int expectedReplaced = ByIconv(text, expected);
    const auto result = converter.Convert(text.data(), text.size(), ours);
    ASSERT_EQ(ours, expected) << "input: " << ::testing::PrintToString(text);
    ASSERT_EQ(result.replaced, expectedReplaced) << "input: " << ::testing::PrintToString(text);
  }
}

}  // namespace
