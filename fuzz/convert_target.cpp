// The Convert target: the input's text through both parsing forms, and numeric
// dates through both printing forms into buffers of every size up to the one
// that always suffices. A printed date that Decode can represent must parse
// back to the same number.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "convert/convert.h"
#include "fuzz/targets.h"

namespace telvane::fuzz {
namespace {

// Years whose part text still holds them: the printing forms take each part
// as a 16-bit number.
bool Printable(std::int32_t date) { return date / 416 >= -32768 && date / 416 <= 32767; }

// Prints into a heap buffer of exactly `size` bytes, so that any write past it
// is caught; the text must be terminated inside the buffer.
std::string PrintWhole(const Convert& convert, std::int32_t date, std::size_t size) {
  auto buffer = std::make_unique<char[]>(size == 0 ? 1 : size);
  if (size == 0) {
    convert.NumDateToString(buffer.get() + 1, 0, date);
    return {};
  }
  convert.NumDateToString(buffer.get(), size, date);
  Require(strnlen(buffer.get(), size) < size, "date text not terminated in its buffer");
  return buffer.get();
}

void PrintParts(const Convert& convert, std::int32_t date, std::size_t size, std::string& mm,
                std::string& dd, std::string& yy) {
  auto m = std::make_unique<char[]>(size), d = std::make_unique<char[]>(size),
       y = std::make_unique<char[]>(size);
  convert.NumDateToString(m.get(), d.get(), y.get(), size, date);
  for (const char* part : {m.get(), d.get(), y.get()}) {
    Require(strnlen(part, size) < size, "date part not terminated in its buffer");
  }
  mm = m.get();
  dd = d.get();
  yy = y.get();
}

void CheckDate(const Convert& convert, std::int32_t date) {
  std::string whole;
  for (std::size_t size = 0; size <= Convert::kDateTextSize; ++size) {
    whole = PrintWhole(convert, date, size);
  }
  std::string mm, dd, yy;
  for (std::size_t size = 1; size <= Convert::kPartTextSize; ++size)
    PrintParts(convert, date, size, mm, dd, yy);
  if (date == 0) {
    Require(whole.empty() && mm.empty() && dd.empty() && yy.empty(), "date 0 does not print empty");
    return;
  }
  if (!Printable(date)) return;
  Require(convert.StringDateToNum(whole.c_str()) == date, "m/d/y text does not read back");
  Require(convert.StringDateToNum(mm.c_str(), dd.c_str(), yy.c_str()) == date,
          "date parts do not read back");
}

}  // namespace

int FuzzConvert(const std::uint8_t* data, std::size_t size) {
  const Convert convert;
  // The whole input as one text (up to its first NUL), and split at NULs into
  // three part texts.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int32_t whole = convert.StringDateToNum(text.c_str());
  std::string parts[3];
  std::size_t start = 0;
  for (std::string& part : parts) {
    if (start > text.size()) break;
    const std::size_t end = std::min(text.find('\0', start), text.size());
    part = text.substr(start, end - start);
    start = end + 1;
  }
  const std::int32_t split =
      convert.StringDateToNum(parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
  Require(convert.StringDateToNum(nullptr) == 0, "a null text is a date");
  convert.StringDateToNum(nullptr, parts[1].c_str(), nullptr);

  CheckDate(convert, whole);
  CheckDate(convert, split);
  if (size >= 4) {
    std::int32_t raw;
    std::memcpy(&raw, data, sizeof raw);
    CheckDate(convert, raw);
  }
  return 0;
}

}  // namespace telvane::fuzz
