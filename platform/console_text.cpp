/*
 * Gathers stream output in held_ and hands it to PutText in whole lines once enough is held, while
 * sync sends the rest, even a partial line, and flushes the file. Single characters take the same
 * path through xsputn. Nothing here clears failed_, so after one failure every later call reports
 * failure.
 */
#include "platform/console_text.h"

namespace telvane::platform {
namespace {

// Text held before it goes out at the end of a line.
constexpr std::size_t kHeldLength = 1 << 14;

}  // namespace

TextStream::Buffer::int_type TextStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : traits_type::eof();
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TextStream::Buffer::xsputn(const char* s, std::streamsize n) {
  held_.append(s, static_cast<std::size_t>(n));
  if (held_.size() >= kHeldLength) {
    // With 16390 bytes held and the last newline at index 16379, 16380 bytes go out and 10 stay.
    // Without a newline the text keeps growing until one arrives or sync runs.
    const std::size_t end = held_.rfind('\n');
    if (end != std::string::npos) {
      failed_ = !PutText(to_, std::string_view(held_).substr(0, end + 1)) || failed_;
      held_.erase(0, end + 1);
    }
  }
  return failed_ ? 0 : n;
}

int TextStream::Buffer::sync() {
  if (!held_.empty()) failed_ = !PutText(to_, held_) || failed_;
  held_.clear();
  if (std::fflush(to_) != 0) failed_ = true;
  return failed_ ? -1 : 0;
}

}  // namespace telvane::platform
