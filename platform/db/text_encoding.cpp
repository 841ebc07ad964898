#include "platform/db/text_encoding.h"

#include <cerrno>
#include <stdexcept>

namespace telvane::db {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Runs cd over the whole input; whenever iconv stops at a sequence it cannot
// take, appends replacement and skips skip input bytes. Returns how often.
int ConvertAll(iconv_t cd, const char* in, std::size_t size, std::size_t skip,
                const char* replacement, std::size_t replacementSize, std::size_t outPerIn,
                std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(size * outPerIn + 16);
  char* inPtr = const_cast<char*>(in);
  std::size_t inLeft = size;
  std::size_t used = 0;
  int replaced = 0;
  while (true) {
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    std::size_t rc = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
    used = out.size() - outLeft;
    if (rc != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) break;  // also flushed the shift state
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    // EILSEQ or EINVAL: a sequence that is invalid or cut short.
    if (out.size() - used < replacementSize) out.resize(out.size() + replacementSize + 16);
    out.replace(used, replacementSize, replacement, replacementSize);
    used += replacementSize;
    ++replaced;
    std::size_t step = inLeft < skip ? inLeft : skip;
    inPtr += step;
    inLeft -= step;
    if (inLeft == 0) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      break;
    }
  }
  out.resize(used);
  return replaced;
}

}  // namespace

bool IsKnownTextEncoding(const std::string& iconvName) {
  iconv_t probe = iconv_open("UTF-32LE", iconvName.c_str());
  if (probe == kNoConverter) return false;
  iconv_close(probe);
  return true;
}

Windows1252Converter::Windows1252Converter(const std::string& sourceEncoding)
    : toUnicode_(iconv_open("UTF-32LE", sourceEncoding.c_str())),
      toAnsi_(iconv_open("WINDOWS-1252", "UTF-32LE")) {
  if (toUnicode_ == kNoConverter || toAnsi_ == kNoConverter) {
    if (toUnicode_ != kNoConverter) iconv_close(toUnicode_);
    if (toAnsi_ != kNoConverter) iconv_close(toAnsi_);
    throw std::runtime_error("the text encoding \"" + sourceEncoding + "\" is not known to iconv");
  }
  std::string ascii(128, '\0');
  for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
  std::string converted;
  Convert(ascii.data(), ascii.size(), converted);
  asciiCompatible_ = converted == ascii;
}

Windows1252Converter::~Windows1252Converter() {
  iconv_close(toUnicode_);
  iconv_close(toAnsi_);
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
    result.replaced = ConvertAll(toUnicode_, in, size, 1, kUnitQuestion, 4, 4, units_);
    result.replaced += ConvertAll(toAnsi_, units_.data(), units_.size(), 4, "?", 1, 1, out);
  }
  // U+0000 is 0x00 in Windows-1252 whatever the source encoding was.
  result.heldNul = out.find('\0') != std::string::npos;
  return result;
}

}  // namespace telvane::db
