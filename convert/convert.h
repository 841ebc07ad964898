// Convert: the numeric date of the profile store and its text forms.
//
// A numeric date is (year - 1900) * 416 + month * 32 + day as a signed 32-bit
// number; 0 means no date. The text forms carry the year without its century
// ("95" for 1995, "100" for 2000): the whole text is month/day/year, the split
// form three texts for month, day and year part.
#pragma once

#include <cstddef>
#include <cstdint>

class Convert {
 public:
  // Room for the longest text each form can make, with its NUL: every part is
  // a 16-bit number, at most "-32768".
  static constexpr std::size_t kDateTextSize = 21;
  static constexpr std::size_t kPartTextSize = 7;

  // "m/d/y" to a numeric date; the empty text, and any text that does not
  // start with three numbers separated by slashes, give 0.
  std::int32_t StringDateToNum(const char* dateStr) const;
  // Month, day and year-part texts to a numeric date. Each text is read as a
  // decimal number the way the C library reads one (leading white space, a
  // sign, the digits up to the first other character; no digits give 0;
  // numbers beyond the 32-bit range stop at its ends). The sum wraps in 32 bits.
  std::int32_t StringDateToNum(const char* mmStr, const char* ddStr, const char* yyStr) const;

  // A numeric date to "mm/dd/yy" ("" for 0), written into dateStr of `size`
  // bytes (kDateTextSize always suffices; a smaller buffer gets a cut text).
  void NumDateToString(char* dateStr, std::size_t size, std::int32_t date) const;
  // A numeric date to its three parts ("" each for 0), each buffer of `size`
  // bytes (kPartTextSize always suffices).
  void NumDateToString(char* mmStr, char* ddStr, char* yyStr, std::size_t size,
                       std::int32_t date) const;

  template <std::size_t N>
  void NumDateToString(char (&dateStr)[N], std::int32_t date) const {
    NumDateToString(dateStr, N, date);
  }
  template <std::size_t N>
  void NumDateToString(char (&mmStr)[N], char (&ddStr)[N], char (&yyStr)[N],
                       std::int32_t date) const {
    NumDateToString(mmStr, ddStr, yyStr, N, date);
  }
};
