#include "convert/convert.h"

#include <cstdio>

#include "platform/number_text.h"

namespace {

using telvane::platform::ClampedDecimalOrZero;
using telvane::platform::ReadClampedDecimal;

// year * 416 + month * 32 + day in 32-bit arithmetic that wraps on overflow.
std::int32_t Encode(std::int32_t month, std::int32_t day, std::int32_t year) {
  std::uint32_t sum = static_cast<std::uint32_t>(year) * 416u +
                      static_cast<std::uint32_t>(month) * 32u + static_cast<std::uint32_t>(day);
  return static_cast<std::int32_t>(sum);
}

struct Parts {
  int month, day, year;
};

// The inverse of Encode for dates from 1900 on: truncating quotient and
// remainder, each part taken as a 16-bit number.
Parts Decode(std::int32_t date) {
  std::int32_t rest = date % 416;
  return {static_cast<std::int16_t>(rest / 32), static_cast<std::int16_t>(rest % 32),
          static_cast<std::int16_t>(date / 416)};
}

void Write(char* out, std::size_t size, const char* format, int a, int b = 0, int c = 0) {
  if (out == nullptr || size == 0) return;
  std::snprintf(out, size, format, a, b, c);
}

void Clear(char* out, std::size_t size) {
  if (out != nullptr && size > 0) out[0] = '\0';
}

}  // namespace

std::int32_t Convert::StringDateToNum(const char* dateStr) const {
  if (dateStr == nullptr || dateStr[0] == '\0') return 0;
  // The pattern month/day/year: each number may be preceded by white space
  // and carry a sign; the slashes must follow the numbers directly.
  const char* p = dateStr;
  std::int32_t month = 0, day = 0, year = 0;
  if (!ReadClampedDecimal(p, month) || *p++ != '/') return 0;
  if (!ReadClampedDecimal(p, day) || *p++ != '/') return 0;
  if (!ReadClampedDecimal(p, year)) return 0;
  return Encode(month, day, year);
}

std::int32_t Convert::StringDateToNum(const char* mmStr, const char* ddStr,
                                      const char* yyStr) const {
  return Encode(ClampedDecimalOrZero(mmStr), ClampedDecimalOrZero(ddStr),
                ClampedDecimalOrZero(yyStr));
}

void Convert::NumDateToString(char* dateStr, std::size_t size, std::int32_t date) const {
  if (date == 0) return Clear(dateStr, size);
  Parts parts = Decode(date);
  Write(dateStr, size, "%02d/%02d/%02d", parts.month, parts.day, parts.year);
}

void Convert::NumDateToString(char* mmStr, char* ddStr, char* yyStr, std::size_t size,
                              std::int32_t date) const {
  if (date == 0) {
    Clear(mmStr, size);
    Clear(ddStr, size);
    Clear(yyStr, size);
    return;
  }
  Parts parts = Decode(date);
  Write(mmStr, size, "%02d", parts.month);
  Write(ddStr, size, "%02d", parts.day);
  Write(yyStr, size, "%02d", parts.year);
}
