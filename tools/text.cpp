#include "tools/text.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "convert/convert.h"

namespace telvane::qordump {

Utf8Converter::Utf8Converter() : cd_(iconv_open("UTF-8", "WINDOWS-1252")) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(
        "iconv cannot convert from WINDOWS-1252 to UTF-8; install the C library's character set modules (gconv)");
  }
}

Utf8Converter::~Utf8Converter() { iconv_close(cd_); }

std::string Utf8Converter::operator()(std::string_view text) const {
  // One byte of the code page is at most three bytes of UTF-8.
  std::vector<char> output(text.size() * 3 + 1);
  std::vector<char> input(text.begin(), text.end());
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;  // E2BIG cannot happen: room for 3 per byte
    // A byte without a character in the code page.
    ++in;
    --inLeft;
    if (outLeft < 3) break;
    std::memcpy(out, "\xEF\xBF\xBD", 3);
    out += 3;
    outLeft -= 3;
  }
  return std::string(output.data(), static_cast<std::size_t>(out - output.data()));
}

std::string_view FieldText(const std::uint8_t* data, std::size_t width) {
  const auto* text = reinterpret_cast<const char*>(data);
  return {text, strnlen(text, width)};
}

std::string Quote(std::string_view utf8) {
  std::string quoted = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      quoted += hex;
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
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
