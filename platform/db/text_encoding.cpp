#include "platform/db/text_encoding.h"

#include <stdexcept>

namespace telvane::db {

bool IsKnownTextEncoding(const std::string& iconvName) {
  return telvane::platform::IconvText::Knows("UTF-32LE", iconvName.c_str());
}

Windows1252Converter::Windows1252Converter(const std::string& sourceEncoding)
    : toUnicode_("UTF-32LE", sourceEncoding.c_str()), toAnsi_("WINDOWS-1252", "UTF-32LE") {
  if (!toUnicode_.IsOpen() || !toAnsi_.IsOpen()) {
    throw std::runtime_error("the text encoding \"" + sourceEncoding + "\" is not known to iconv");
  }
  std::string ascii(128, '\0');
  for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
  std::string converted;
  Convert(ascii.data(), ascii.size(), converted);
  asciiCompatible_ = converted == ascii;
}

Windows1252Converter::Result Windows1252Converter::Convert(const char* in, std::size_t size, std::string& out) {
  Result result;
  bool done = false;
  if (asciiCompatible_) {
    std::size_t i = 0;
    while (i < size && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    if (i == size) {
      out.assign(in, size);
      done = true;
    }
  }
  if (!done) {
    // An invalid byte becomes U+003F in the first stage, which the second
    // stage takes as it is: each "?" put in is counted once.
    static const char kUnitQuestion[4] = {'?', 0, 0, 0};
    // The explicit length: the replacement holds NUL bytes.
    result.replaced = toUnicode_.Convert(in, size, 1, std::string_view(kUnitQuestion, 4), 4, units_);
    result.replaced += toAnsi_.Convert(units_.data(), units_.size(), 4, "?", 1, out);
  }
  // U+0000 is 0x00 in Windows-1252 whatever the source encoding was.
  result.heldNul = out.find('\0') != std::string::npos;
  return result;
}

}  // namespace telvane::db
