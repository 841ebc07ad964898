#include "tools/text.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/shown_text.h"

namespace telvane::qordump {

std::string_view FieldText(const std::uint8_t* data, std::size_t width) {
  const auto* text = reinterpret_cast<const char*>(data);
  return {text, strnlen(text, width)};
}

std::string Quote(std::string_view utf8) {
  std::string escaped;
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      escaped += c;
    }
  }
  // The other control characters as every presentation shows them.
  return '"' + EscapeControls(escaped) + '"';
}

std::optional<std::string> IsoDate(std::uint32_t stored) {
  const auto date = static_cast<std::int32_t>(stored);  // the stored two's complement
  if (date == 0) return std::nullopt;                   // no date
  // The number is (year - 1900) * 416 + month * 32 + day, and month * 32 + day
  // of any calendar date lies in 33..415, below 416. So the year part is the
  // quotient rounded down and month and day come from the remainder taken
  // from 0 to 415: a negative number is a date before 1900 (-1: 31 December
  // 1899), not one with a negative month or day.
  int year_part = date / 416;
  int rest = date % 416;
  if (rest < 0) {
    rest += 416;
    --year_part;
  }
  const int year = 1900 + year_part, month = rest / 32, day = rest % 32;
  if (month < 1 || day < 1 || year < 1 || year > 9999) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(year),
                                        std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(static_cast<unsigned>(day))};
  if (!ymd.ok()) return std::nullopt;  // 31 April, 29 February of a common year
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
  return std::string(iso);
}

std::string ShowDate(std::uint32_t stored) {
  if (stored == 0) return "no date";
  if (auto iso = IsoDate(stored)) return *iso;
  return "not a date (stored " + std::to_string(stored) + ")";
}

std::string KindName(std::int16_t type) {
  switch (type) {
    case 0: return "medical practitioner";
    case 1: return "emergency contact";
    case 2: return "insurance";
    case 3: return "personal profile";
    default: return "unknown kind " + std::to_string(type);
  }
}

std::string ShowFlag(std::int16_t flag) {
  if (flag == 0) return "no";
  if (flag == 1) return "yes";
  return "yes (stored " + std::to_string(flag) + ")";
}

}  // namespace telvane::qordump
