// Windows-1252 texts, numeric dates, kinds and flags as qordump shows them.
#include <gtest/gtest.h>

#include "tools/text.h"

namespace telvane::qordump {
namespace {

// Compares text helpers with fixed tables of inputs and exact expected outputs. The cases follow
// stored data on its way to the screen: code-page bytes become UTF-8, fixed-width fields are cut
// to length, texts are quoted on one line, and packed dates, kinds and flags become words. The
// tests share no state and can run in any order. Each table loop prints the raw input when a row
// fails, since the output alone would not identify the row.
TEST(TextTest, Windows1252BecomesUtf8) {
  const Utf8Converter utf8;
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"K\xF6ln", "K\xC3\xB6ln"},
      {"\x80 5", "\xE2\x82\xAC 5"},  // euro sign
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"a\x81z", "a\xEF\xBF\xBDz"},  // no character in the code page
      {"\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xFF", "\xC3\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(c.in), c.out) << c.in;
}

// A field need not hold a terminator. Bytes after a NUL are ignored (the 'c' here), a full field
// gives all four characters, and length 0 gives an empty text.
TEST(TextTest, FieldTextStopsAtNulOrFieldEnd) {
  const std::uint8_t field[4] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(FieldText(field, 4), "ab");
  const std::uint8_t full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(FieldText(full, 4), "abcd");
  EXPECT_EQ(FieldText(full, 0), "");
}

// Control characters must not reach the terminal raw, so ESC becomes \x1B. A backslash in the text
// is doubled, which keeps a literal \x1B distinguishable from an escaped byte. Valid UTF-8 passes
// unchanged, while a stray byte such as F6 is shown in hex.
TEST(TextTest, QuoteKeepsOneLine) {
  EXPECT_EQ(Quote(" "), "\" \"");
  EXPECT_EQ(Quote("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  EXPECT_EQ(Quote("a\nb\tc\x1B[2J\x7F"), "\"a\\nb\\tc\\x1B[2J\\x7F\"");
  EXPECT_EQ(Quote("\xC3\xB6"), "\"\xC3\xB6\"");
  EXPECT_EQ(Quote("\xC2\x9B\\x1B\xF6"), "\"\\u009B\\\\x1B\\xF6\"");  // C1, a backslash, no UTF-8
}

// A signed numeric date as the store holds it.
constexpr std::uint32_t Stored(std::int32_t date) { return static_cast<std::uint32_t>(date); }

// A date is (year - 1900) * 416 + month * 32 + day, so 39567 = 95 * 416 + 1 * 32 + 15 is
// 1995-01-15. As 416 is 13 * 32, month 13 equals month 0 of the next year. Negative numbers need
// division rounding down: -1 is -1 * 416 + 12 * 32 + 31, the last day of 1899.
TEST(TextTest, NumericDates) {
  const struct {
    std::uint32_t stored;
    const char* shown;
    bool iso;
  } cases[] = {
      {0, "no date", false},
      {33, "1900-01-01", true},
      {39567, "1995-01-15", true},
      {41599, "1999-12-31", true},
      {41633, "2000-01-01", true},
      {(2024 - 1900) * 416 + 2 * 32 + 29, "2024-02-29", true},
      {(2023 - 1900) * 416 + 2 * 32 + 29, "not a date (stored 51261)", false},
      {(95 * 416) + 4 * 32 + 31, "not a date (stored 39679)", false},  // 31 April
      {42017, "not a date (stored 42017)", false},          // month 13 of 2000 reads as month 0
      {95 * 416 + 32, "not a date (stored 39552)", false},  // day 0
      // Before 1900 the numbers are negative, stored in two's complement.
      {0xFFFFFFFFu, "1899-12-31", true},  // -1
      {Stored(-50 * 416 + 6 * 32 + 1), "1850-06-01", true},
      {Stored(-101 * 416 + 1 * 32 + 1), "1799-01-01", true},
      {Stored(-4 * 416 + 2 * 32 + 29), "1896-02-29", true},
      {Stored(-1899 * 416 + 1 * 32 + 1), "0001-01-01", true},
      {Stored(-1 * 416 + 4 * 32 + 31), "not a date (stored 4294967039)", false},    // 31 April
      {Stored(-1 * 416 + 1 * 32), "not a date (stored 4294966912)", false},         // day 0
      {Stored(-1 * 416 + 5), "not a date (stored 4294966885)", false},              // month 0
      {Stored(-1900 * 416 + 1 * 32 + 1), "not a date (stored 4294176929)", false},  // year 0
      {(1900 - 1900) * 416 + 2 * 32 + 29, "not a date (stored 93)", false},  // 1900 was common
      {(9999 - 1900) * 416 + 12 * 32 + 31, "9999-12-31", true},
      {(10000 - 1900) * 416 + 1 * 32 + 1, "not a date (stored 3369633)", false},
      {0x7FFFFFFFu, "not a date (stored 2147483647)", false},
      {0x80000000u, "not a date (stored 2147483648)", false},
  };
  // Zero is the row where the two functions differ in kind: it has its own wording, yet gives no
  // ISO date, just like an invalid number.
  for (const auto& c : cases) {
    EXPECT_EQ(ShowDate(c.stored), c.shown) << c.stored;
    EXPECT_EQ(IsoDate(c.stored).has_value(), c.iso) << c.stored;
  }
}

// Kinds are signed, so -4 must keep its sign. A nonzero flag other than 1 still means yes but
// shows its number; 256 would read as no if the low byte alone were tested.
TEST(TextTest, KindsAndFlags) {
  EXPECT_EQ(KindName(0), "medical practitioner");
  EXPECT_EQ(KindName(1), "emergency contact");
  EXPECT_EQ(KindName(2), "insurance");
  EXPECT_EQ(KindName(3), "personal profile");
  EXPECT_EQ(KindName(-4), "unknown kind -4");
  EXPECT_EQ(ShowFlag(0), "no");
  EXPECT_EQ(ShowFlag(1), "yes");
  EXPECT_EQ(ShowFlag(256), "yes (stored 256)");
}

}  // namespace
}  // namespace telvane::qordump
