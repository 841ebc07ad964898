// Decoding the program's texts.
#include "framework/qt/text.h"

#include <QStringDecoder>

#include "platform/shown_text.h"

namespace {

// Windows-1252 at 0x80 to 0x9F; the rest of its upper half is Latin-1.
// The five places it leaves empty keep their C1 code.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

namespace {

QString Decode(std::string_view text) {
  const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8.decode(bytes);
  if (!utf8.hasError()) return decoded;
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

}  // namespace

QString ToQString(std::string_view text) {
  // Control characters (from source data or a driver's message) are shown
  // escaped, as the terminal shows them.
  const QByteArray utf8 = Decode(text).toUtf8();
  return QString::fromStdString(
      EscapeControls(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}
