// The POSIX side of reading driver text: every encoding iconv knows, through
// UTF-32 (one unit per character).
#include "db/source_decoder.h"

#include <string_view>
#include <utility>

#include "db/posix/iconv_text.h"
#include "db/text_encoding.h"

namespace telvane::db {
namespace {

using telvane::platform::IconvText;

class IconvDecoder : public SourceDecoder {
 public:
  explicit IconvDecoder(IconvText toUnicode) : toUnicode_(std::move(toUnicode)) {}

  int Decode(const char* in, std::size_t size, std::u32string& out) override {
    // An invalid sequence becomes U+003F; the explicit length: the
    // replacement holds NUL bytes.
    static const char kUnitQuestion[4] = {'?', 0, 0, 0};
    const int invalid =
        toUnicode_.Convert(in, size, 1, std::string_view(kUnitQuestion, 4), 4, units_);
    out.clear();
    out.reserve(units_.size() / 4);
    for (std::size_t i = 0; i + 4 <= units_.size(); i += 4) {
      const auto b = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(units_[i + k]));
      };
      out += static_cast<char32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    }
    return invalid;
  }

 private:
  IconvText toUnicode_;
  std::string units_;  // reused between calls
};

}  // namespace

const char kSystemDecoderName[] = "iconv";

// Drivers are taken to deliver UTF-8 unless the settings say otherwise.
std::string DefaultSourceTextEncoding() { return kDefaultSourceTextEncoding; }

std::string DefaultSourceTextEncodingDescription() { return DefaultSourceTextEncoding(); }

std::unique_ptr<SourceDecoder> MakeSystemDecoder(const std::string& name) {
  IconvText toUnicode("UTF-32LE", name.c_str());
  if (!toUnicode.IsOpen()) return nullptr;
  return std::make_unique<IconvDecoder>(std::move(toUnicode));
}

}  // namespace telvane::db
