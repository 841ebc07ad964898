#include "platform/ansi_text.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

Windows1252ToUtf8::Windows1252ToUtf8() : cd_(iconv_open("UTF-8", "WINDOWS-1252")) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(
        "iconv cannot convert from WINDOWS-1252 to UTF-8; install the C library's character set "
        "modules (gconv)");
  }
}

Windows1252ToUtf8::~Windows1252ToUtf8() { iconv_close(cd_); }

std::string Windows1252ToUtf8::operator()(std::string_view text) const {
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
