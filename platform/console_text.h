// Text for the standard streams. The program's texts are UTF-8. On Windows a
// stream that is a console gets them through the console's own wide calls,
// so that the console shows every character whatever its code page; a file
// or a pipe gets the UTF-8 bytes. Elsewhere every stream gets the bytes.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace telvane::platform {

// Writes `text` (UTF-8) to `to`; false when it could not be written whole.
bool PutText(std::FILE* to, std::string_view text);

// True when `stream` is a terminal (on Windows: a console).
bool IsTerminal(std::FILE* stream);

// Reads and drops what `from` holds up to the end of the line (or of the
// input).
void SkipLine(std::FILE* from);

// An output stream whose text goes to `to` through PutText, whole lines at a
// time (a console then never gets part of a character).
class TextStream {
 public:
  explicit TextStream(std::FILE* to) : buffer_(to), stream_(&buffer_) {}
  std::ostream& stream() { return stream_; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::FILE* to) : to_(to) {}
    ~Buffer() override { sync(); }

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    std::FILE* to_;
    std::string held_;
    bool failed_ = false;
  };
  Buffer buffer_;
  std::ostream stream_;
};

}  // namespace telvane::platform
