// The numeric date and its text forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "convert/convert.h"

namespace {

// Checks how Convert packs a date into one 32-bit number, year * 416 + month * 32 + day with years
// counted from 1900, and turns it back into text. Both directions have a form with three separate
// parts and one with slashes. Tables cover usual, malformed and extreme input, and the last test
// takes a thousand years through both directions.
struct SplitCase {
  const char* mm;
  const char* dd;
  const char* yy;
  std::int32_t expected;
};

TEST(ConvertDate, SplitTextsEncode) {
  // 1/15/95 gives 95 * 416 + 32 + 15 = 39567. A part without a leading number counts as 0, and
  // text after its digits is ignored. Parts too large run into the next: 13/40/0 gives 456, the
  // same number as 1/8/1.
  const SplitCase cases[] = {
      {"01", "15", "95", 39567},
      {"12", "31", "99", 41599},
      {"01", "01", "100", 41633},
      {"01", "01", "00", 33},
      {"", "", "", 0},
      {"ab", "7", "1", 416 + 7},
      {" 3", "\t4x", "+2", 2 * 416 + 3 * 32 + 4},
      {"-1", "0", "0", -32},
      {"13", "40", "0", 13 * 32 + 40},  // no range check
  };
  Convert date;
  for (const auto& c : cases) {
    EXPECT_EQ(date.StringDateToNum(c.mm, c.dd, c.yy), c.expected)
        << c.mm << "/" << c.dd << "/" << c.yy;
  }
}

TEST(ConvertDate, SplitTextsOutOfRangeSaturateAndWrap) {
  Convert date;
  // A year beyond the 32-bit range reads as its largest value; the sum wraps.
  const std::int32_t big = 2147483647;
  // Multiplying as unsigned makes the wrap well defined, where signed overflow would not be. The
  // largest year comes to -416 and the smallest, below, to 0.
  const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(big) * 416u);
  EXPECT_EQ(date.StringDateToNum("0", "0", "99999999999999999999999999"), wrapped);
  EXPECT_EQ(date.StringDateToNum("0", "0", "2147483647"), wrapped);
  const auto wrapped_min =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(-2147483647 - 1) * 416u);
  EXPECT_EQ(date.StringDateToNum("0", "0", "-99999999999999999999"), wrapped_min);
}

TEST(ConvertDate, WholeText) {
  // Stricter than the separate parts: one unreadable number makes the whole text 0. White space
  // may precede a number but not a slash, and what follows the third number is ignored.
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"1/15/95", 39567},
      {"12/31/99", 41599},
      {"01/01/100", 41633},
      {"", 0},
      {" 1/ 15/ +95", 39567},  // white space and a sign before each number
      // Not three numbers separated by slashes: no date.
      {"1/15", 0},
      {" ", 0},
      {"1 /15/95", 0},
      {"1/x/95", 0},
      {"/1/95", 0},
      {"abc", 0},
      {"1/15/95 trailing", 39567},
  };
  Convert date;
  for (const auto& c : cases)
    EXPECT_EQ(date.StringDateToNum(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ConvertDate, ToText) {
  // 39567 / 416 is 95, remainder 47, and 47 / 32 is 1, remainder 15. Parts have at least two
  // digits, and 0 gives empty texts. For -1 the divisions round toward zero, so the minus ends up
  // in the day.
  struct Case {
    std::int32_t value;
    const char* whole;
    const char* mm;
    const char* dd;
    const char* yy;
  } cases[] = {
      {39567, "01/15/95", "01", "15", "95"},
      {41633, "01/01/100", "01", "01", "100"},
      {41599, "12/31/99", "12", "31", "99"},
      {0, "", "", "", ""},
      {-1, "00/-1/00", "00", "-1", "00"},  // before 1900 decoding is no inverse
      {105 * 416 + 2 * 32 + 3, "02/03/105", "02", "03", "105"},
  };
  Convert date;
  for (const auto& c : cases) {
    char whole[Convert::kDateTextSize];
    char mm[Convert::kPartTextSize], dd[Convert::kPartTextSize], yy[Convert::kPartTextSize];
    date.NumDateToString(whole, c.value);
    date.NumDateToString(mm, dd, yy, c.value);
    EXPECT_STREQ(whole, c.whole) << c.value;
    EXPECT_STREQ(mm, c.mm) << c.value;
    EXPECT_STREQ(dd, c.dd) << c.value;
    EXPECT_STREQ(yy, c.yy) << c.value;
  }
}

TEST(ConvertDate, ExtremeValuesFitTheBuffers) {
  Convert date;
  // The last value is -(32767 * 416 + 12 * 32 + 31), which puts a minus sign on all three parts.
  const std::int32_t extremes[] = {2147483647, -2147483647 - 1, 32767 * 416, -13631487};
  for (std::int32_t value : extremes) {
    char whole[Convert::kDateTextSize];
    char mm[Convert::kPartTextSize], dd[Convert::kPartTextSize], yy[Convert::kPartTextSize];
    date.NumDateToString(whole, value);
    date.NumDateToString(mm, dd, yy, value);
    EXPECT_EQ(std::string(whole), std::string(mm) + "/" + dd + "/" + yy) << value;
  }
  char small[4];
  date.NumDateToString(small, 39567);
  EXPECT_STREQ(small, "01/");  // cut, never written past
}

TEST(ConvertDate, RoundTripForEveryValidDate) {
  Convert date;
  // Month and day add up to at most 12 * 32 + 31 = 415, below 416, so no two dates share a number.
  // Day 31 is tried in every month, since no calendar is consulted.
  for (int year = 0; year <= 999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        const std::int32_t value = year * 416 + month * 32 + day;
        char mm[Convert::kPartTextSize], dd[Convert::kPartTextSize], yy[Convert::kPartTextSize];
        date.NumDateToString(mm, dd, yy, value);
        ASSERT_EQ(date.StringDateToNum(mm, dd, yy), value);
        char whole[Convert::kDateTextSize];
        date.NumDateToString(whole, value);
        ASSERT_EQ(date.StringDateToNum(whole), value);
      }
    }
  }
}

}  // namespace
