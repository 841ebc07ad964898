// Decimal numbers in texts, read the way the C library reads them and held to
// the 32-bit range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace telvane::platform {

// Reads one decimal number at p with strtoll (leading white space, an
// optional sign, the digits up to the first other character), held to the
// 32-bit range instead of overflowing, and moves p behind it. Returns false
// when no digit was found; p and value then stay as they were.
inline bool ReadClampedDecimal(const char*& p, std::int32_t& value) {
  char* end = nullptr;
  const long long number = std::strtoll(p, &end, 10);
  if (end == p) return false;
  value = static_cast<std::int32_t>(std::clamp<long long>(
      number, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  p = end;
  return true;
}

// The number a text begins with, as ReadClampedDecimal reads it; 0 for a null
// text or one without digits.
inline std::int32_t ClampedDecimalOrZero(const char* text) {
  std::int32_t value = 0;
  if (text != nullptr) ReadClampedDecimal(text, value);
  return value;
}

}  // namespace telvane::platform
