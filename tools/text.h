// Turning stored values into what qordump shows: Windows-1252 texts as UTF-8,
// numeric dates as calendar dates, contact kinds and flags by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ansi_text.h"

namespace telvane::qordump {

// Windows-1252 to UTF-8, undefined bytes as U+FFFD.
using Utf8Converter = ::Windows1252ToUtf8;

// The text held in a field of `width` bytes at `data`: up to its NUL, or the
// whole field when it holds none.
std::string_view FieldText(const std::uint8_t* data, std::size_t width);

// A UTF-8 text in double quotes for one line of output: quote, backslash, line
// feed and tab are escaped (\", \\, \n, \t), the other control characters
// and bytes that are no UTF-8 as EscapeControls writes them (\xNN, \u00NN).
std::string Quote(std::string_view utf8);

// A numeric date as ISO text (YYYY-MM-DD), dates before 1900 (negative
// numbers) included; nullopt for 0 and for a number that is no calendar date
// (a month of 0, a day of 0 or beyond the month, a year outside 1 to 9999).
std::optional<std::string> IsoDate(std::uint32_t stored);
// For reading: the ISO date, "no date" for 0, or "not a date (stored N)".
std::string ShowDate(std::uint32_t stored);

// The contact kind's name ("medical practitioner", ..., "unknown kind 7").
std::string KindName(std::int16_t type);
// "no" for 0, "yes" for 1, "yes (stored N)" for any other value.
std::string ShowFlag(std::int16_t flag);

}  // namespace telvane::qordump
