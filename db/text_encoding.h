// Conversion of the character data a driver delivers into the Windows-1252
// texts the program works in. Each recordset names the encoding it converts
// from (CRecordset::SetSourceTextEncoding): UTF-8 unless set otherwise (a
// driver that already delivers Windows-1252 is served by naming
// "WINDOWS-1252").
//
// UTF-8 and Windows-1252 are read by the program's own code, the same on
// every system; any other encoding is read by the system (iconv on Linux,
// where iconv's names are accepted; MultiByteToWideChar on Windows, which
// accepts the code pages Windows converts, by number ("CP850") or by name).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace telvane::db {

class SourceDecoder;

// The encoding a recordset reads driver text in until it is told one
// (CRecordset::SetSourceTextEncoding), on every system; the program tells
// each of its recordsets DefaultSourceTextEncoding() or the settings' one.
inline constexpr const char kDefaultSourceTextEncoding[] = "UTF-8";

// The encoding the program reads driver text in when the settings name none:
// UTF-8 on Linux; on Windows the system's ANSI code page, in which the
// drivers' ANSI calls deliver text.
std::string DefaultSourceTextEncoding();
// The same as a message names it: "UTF-8", or on Windows "the system's ANSI
// code page (CP1252)".
std::string DefaultSourceTextEncodingDescription();

// True when name (such as "UTF-8", "WINDOWS-1252", "ISO-8859-15") is an
// encoding a Windows1252Converter can be made from on this system.
bool IsKnownTextEncoding(const std::string& name);

// Converts text from one encoding into Windows-1252. Every character that
// Windows-1252 cannot hold becomes "?", and so does every byte that is not
// valid in the source encoding. One converter per user; not shared between
// threads.
class Windows1252Converter {
 public:
  // Throws std::runtime_error when this system knows no such source encoding.
  explicit Windows1252Converter(const std::string& sourceEncoding);
  ~Windows1252Converter();
  Windows1252Converter(const Windows1252Converter&) = delete;
  Windows1252Converter& operator=(const Windows1252Converter&) = delete;

  // What a conversion met on its way.
  struct Result {
    int replaced = 0;      // "?" put in for a character or an invalid byte
    bool heldNul = false;  // the text held a NUL character (kept in out)
  };
  // Replaces out with the converted form of the size bytes at in.
  Result Convert(const char* in, std::size_t size, std::string& out);

 private:
  // Source to characters (an invalid byte becomes "?"), then characters to
  // Windows-1252: the first stage finds invalid bytes, the second
  // characters the code page lacks.
  std::unique_ptr<SourceDecoder> decoder_;
  bool asciiCompatible_ = false;  // bytes below 0x80 mean themselves
  std::u32string chars_;          // reused between calls
};

}  // namespace telvane::db
