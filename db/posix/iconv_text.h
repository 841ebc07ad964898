// One iconv conversion descriptor, owned, and the conversion of a whole text
// with it, in which every sequence iconv cannot take is replaced and counted.
// The POSIX side of the source text decoding is made of these.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace telvane::platform {

class IconvText {
 public:
  // Whether iconv converts from `from` to `to` (iconv names such as "UTF-8",
  // "WINDOWS-1252", "UTF-32LE").
  static bool Knows(const char* to, const char* from) { return IconvText(to, from).IsOpen(); }

  // Not open (IsOpen() false) when iconv cannot convert between the two.
  IconvText(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvText() {
    if (IsOpen()) iconv_close(cd_);
  }
  IconvText(IconvText&& other) noexcept : cd_(std::exchange(other.cd_, kNone())) {}
  IconvText& operator=(IconvText&& other) noexcept {
    std::swap(cd_, other.cd_);
    return *this;
  }
  IconvText(const IconvText&) = delete;
  IconvText& operator=(const IconvText&) = delete;

  bool IsOpen() const { return cd_ != kNone(); }

  // Replaces `out` with the size bytes at `in` converted, from the initial
  // shift state. Wherever iconv stops at a sequence that is invalid or cut
  // short, `replacement` is put in and `skip` input bytes are passed over;
  // returns how often. `outPerIn` is the room first given to each input byte
  // (more is made when it is not enough). The object must be open.
  int Convert(const char* in, std::size_t size, std::size_t skip, std::string_view replacement,
              std::size_t outPerIn, std::string& out) const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.resize(size * outPerIn + 16);
    char* inPtr = const_cast<char*>(in);
    std::size_t inLeft = size;
    std::size_t used = 0;
    int replaced = 0;
    while (true) {
      char* outPtr = out.data() + used;
      std::size_t outLeft = out.size() - used;
      const std::size_t rc = iconv(cd_, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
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
      if (out.size() - used < replacement.size()) out.resize(out.size() + replacement.size() + 16);
      out.replace(used, replacement.size(), replacement.data(), replacement.size());
      used += replacement.size();
      ++replaced;
      const std::size_t step = inLeft < skip ? inLeft : skip;
      inPtr += step;
      inLeft -= step;
      if (inLeft == 0) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        break;
      }
    }
    out.resize(used);
    return replaced;
  }

 private:
  static iconv_t kNone() { return reinterpret_cast<iconv_t>(-1); }

  iconv_t cd_;
};

}  // namespace telvane::platform
