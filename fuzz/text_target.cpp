// The Windows-1252 target: the input as driver text in one of several source
// encodings (the first byte picks it) through the recordsets' text converter.
// Converting is repeatable (no shift state survives a call); from UTF-8 every
// character or invalid byte gives at most one byte; and any Windows-1252 text,
// delivered as UTF-8, comes back byte for byte (bytes the code page leaves
// undefined come back as "?").
#include <memory>
#include <string>

#include "db/text_encoding.h"
#include "fuzz/targets.h"
#include "platform/ansi_text.h"

namespace telvane::fuzz {
namespace {

using telvane::db::Windows1252Converter;

constexpr const char* kEncodings[] = {"UTF-8",       "UTF-8",    "UTF-8", "WINDOWS-1252",
                                      "ISO-8859-15", "UTF-16LE", "UTF-7", "ISO-2022-JP"};
constexpr std::size_t kNumEncodings = sizeof kEncodings / sizeof kEncodings[0];

// The converter of one of the encodings; null where the system does not
// convert it (Wine has no ISO-2022-JP; iconv and Windows have them all).
Windows1252Converter* ConverterFor(std::size_t index) {
  static std::unique_ptr<Windows1252Converter> converters[kNumEncodings];
  static bool known[kNumEncodings] = {};
  static bool looked[kNumEncodings] = {};
  if (!looked[index]) {
    looked[index] = true;
    known[index] = telvane::db::IsKnownTextEncoding(kEncodings[index]);
  }
  if (!known[index]) return nullptr;
  if (!converters[index])
    converters[index] = std::make_unique<Windows1252Converter>(kEncodings[index]);
  return converters[index].get();
}

// The UTF-8 form of Windows-1252 bytes, and what the converter must make of
// it: the bytes themselves, "?" for the code page's undefined bytes.
void AsUtf8(const std::string& ansi, std::string& utf8, std::string& expected) {
  for (char c : ansi) {
    const auto character = telvane::platform::Windows1252Char(static_cast<unsigned char>(c));
    if (!character) {
      utf8 += '?';
      expected += '?';
    } else {
      telvane::platform::AppendUtf8(*character, utf8);
      expected += c;
    }
  }
}

}  // namespace

int FuzzText(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t which = data[0] % kNumEncodings;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;
  Windows1252Converter* const known = ConverterFor(which);
  if (known == nullptr) return 0;
  Windows1252Converter& converter = *known;

  std::string first, second;
  converter.Convert(text, length, first);
  converter.Convert(text, length, second);
  Require(first == second, "the same text converts differently the second time");

  if (std::string(kEncodings[which]) == "UTF-8") {
    Require(first.size() <= length, "UTF-8 text grew in Windows-1252");
    std::string utf8, expected, back;
    AsUtf8(std::string(text, length), utf8, expected);
    converter.Convert(utf8.data(), utf8.size(), back);
    Require(back == expected, "Windows-1252 text does not come back from UTF-8");
  }
  return 0;
}

}  // namespace telvane::fuzz
