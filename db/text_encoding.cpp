/*
 * Turns text in a named source encoding into Windows-1252 in two stages: a decoder chosen by name
 * reads the bytes into UTF-32 characters, then the converter writes one byte for each character it
 * keeps. Either stage puts "?" for what it cannot take, and the two counts add up to the reported
 * replacements. The converter keeps the characters between the stages in a member, so one
 * converter must not run two conversions at once.
 */
#include "db/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

#include "db/source_decoder.h"
#include "platform/ansi_text.h"

namespace telvane::db {
namespace {

using telvane::platform::ReadUtf8Char;
using telvane::platform::Windows1252Byte;
using telvane::platform::Windows1252Char;

// The lengths must match too, so a mere prefix such as "UTF" is not "UTF8".
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

class Utf8Decoder : public SourceDecoder {
 public:
  int Decode(const char* in, std::size_t size, std::u32string& out) override {
    out.clear();
    int invalid = 0;
    std::string_view rest(in, size);
    while (!rest.empty()) {
      if (const auto c = ReadUtf8Char(rest)) {
        out += c->c;
        rest.remove_prefix(c->length);
      } else {
        out += U'?';
        ++invalid;
        // Only one byte is passed over, so reading resumes at the next: FF 41 gives "?A" and a
        // count of 1.
        rest.remove_prefix(1);
      }
    }
    return invalid;
  }
};

class Windows1252Decoder : public SourceDecoder {
 public:
  int Decode(const char* in, std::size_t size, std::u32string& out) override {
    out.clear();
    int invalid = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto c = Windows1252Char(static_cast<unsigned char>(in[i]));
      if (!c) ++invalid;
      out += c.value_or(U'?');
    }
    return invalid;
  }
};

}  // namespace

std::unique_ptr<SourceDecoder> MakeSourceDecoder(const std::string& name) {
  if (SameName(name, "UTF-8") || SameName(name, "UTF8")) return std::make_unique<Utf8Decoder>();
  if (SameName(name, "WINDOWS-1252") || SameName(name, "CP1252")) {
    return std::make_unique<Windows1252Decoder>();
  }
  return MakeSystemDecoder(name);
}

// Makes a decoder and drops it, so the answer agrees with the test in the converter's constructor.
bool IsKnownTextEncoding(const std::string& name) { return MakeSourceDecoder(name) != nullptr; }

Windows1252Converter::Windows1252Converter(const std::string& sourceEncoding)
    : decoder_(MakeSourceDecoder(sourceEncoding)) {
  if (!decoder_) {
    throw std::runtime_error("the text encoding \"" + sourceEncoding + "\" is not known to " +
                             kSystemDecoderName);
  }
  // Probes the encoding with all 128 ASCII bytes. asciiCompatible_ must still be false during this
  // Convert, or the shortcut would copy the input and confirm itself. UTF-16, for one, fails: it
  // reads the 128 bytes as 64 characters.
  std::string ascii(128, '\0');
  for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
  std::string converted;
  Convert(ascii.data(), ascii.size(), converted);
  asciiCompatible_ = converted == ascii;
}

Windows1252Converter::~Windows1252Converter() = default;

Windows1252Converter::Result Windows1252Converter::Convert(const char* in, std::size_t size,
                                                           std::string& out) {
  Result result;
  bool done = false;
  if (asciiCompatible_) {
    std::size_t i = 0;
    while (i < size && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    if (i == size) {
      // Copied by size, so a NUL inside the text is kept for the heldNul test below.
      out.assign(in, size);
      done = true;
    }
  }
  if (!done) {
    // An invalid byte becomes "?" in the first stage, which the second stage
    // takes as it is: each "?" put in is counted once.
    result.replaced = decoder_->Decode(in, size, chars_);
    out.clear();
    out.reserve(chars_.size());
    for (const char32_t c : chars_) {
      // Dropped without a "?" and without being counted, so out can be shorter than chars_.
      if (telvane::platform::IsTagCharacter(c)) continue;
      const auto byte = Windows1252Byte(c);
      if (!byte) ++result.replaced;
      out += static_cast<char>(byte.value_or('?'));
    }
  }
  // U+0000 is 0x00 in Windows-1252 whatever the source encoding was.
  result.heldNul = out.find('\0') != std::string::npos;
  return result;
}

}  // namespace telvane::db
