/*
 * Judges UTF-8 by converting the text to UTF-32 with iconv and throwing the result away; only
 * whether the conversion got through counts.
 */
#include "tests/support/system_utf8.h"

#include <iconv.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace telvane::test {

bool SystemTakesAsUtf8(std::string_view text) {
  const iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no UTF-8");
  std::string input(text);
  // A code point takes at least one byte of input and exactly four of output, so 4 * size is
  // enough; the 4 more keep the buffer non-empty for an empty text.
  std::vector<char> output(4 * text.size() + 4);
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  // iconv returns -1 for an invalid sequence and also for one cut off at the end.
  const bool ok = iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  return ok && in_left == 0;
}

}  // namespace telvane::test
