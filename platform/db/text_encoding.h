// Conversion of the character data a driver delivers into the Windows-1252
// texts the program works in. Each recordset names the encoding it converts
// from (CRecordset::SetSourceTextEncoding): UTF-8 unless set otherwise (a
// driver that already delivers Windows-1252 is served by naming
// "WINDOWS-1252").
#pragma once

#include <cstddef>
#include <string>

#include "platform/iconv_text.h"

namespace telvane::db {

// The encoding drivers are taken to deliver text in unless told otherwise.
inline constexpr const char kDefaultSourceTextEncoding[] = "UTF-8";

// True when iconvName (an iconv name such as "UTF-8", "WINDOWS-1252",
// "ISO-8859-15") is an encoding a Windows1252Converter can be made from.
bool IsKnownTextEncoding(const std::string& iconvName);

// Converts text from one encoding into Windows-1252. Every character that
// Windows-1252 cannot hold becomes "?", and so does every byte that is not
// valid in the source encoding. One converter per user; not shared between
// threads.
class Windows1252Converter {
 public:
  // Throws std::runtime_error when iconv knows no such source encoding.
  explicit Windows1252Converter(const std::string& sourceEncoding);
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
  // Source to UTF-32 (one unit per character), then UTF-32 to Windows-1252:
  // the first stage finds invalid bytes, the second unmappable characters.
  telvane::platform::IconvText toUnicode_;
  telvane::platform::IconvText toAnsi_;
  bool asciiCompatible_ = false;  // bytes below 0x80 mean themselves
  std::string units_;             // reused between calls
};

}  // namespace telvane::db
