#include "tools/text.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "convert/convert.h"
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

namespace {

int PartValue(const char* text) {
  int value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

}  // namespace

std::optional<std::string> IsoDate(std::uint32_t stored) {
  const auto date = static_cast<std::int32_t>(stored);  // the stored two's complement
  if (date <= 0) return std::nullopt;                      // no date, or before 1900
  char mm[Convert::kPartTextSize], dd[Convert::kPartTextSize], yy[Convert::kPartTextSize];
  Convert().NumDateToString(mm, dd, yy, date);
  const int month = PartValue(mm), day = PartValue(dd), year = PartValue(yy) + 1900;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999) {
    return std::nullopt;
  }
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
