// The first stage of reading driver text: bytes in one encoding into
// characters. UTF-8 and Windows-1252 are read here, alike on every system;
// every other encoding by the system's own side (posix/, windows/).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace telvane::db {

class SourceDecoder {
 public:
  virtual ~SourceDecoder() = default;
  // Replaces out with the characters of the size bytes at in, from the
  // encoding's initial state. Every byte (or sequence the system passes
  // over as one) that is no valid text in the encoding becomes "?";
  // returns how many were put in.
  virtual int Decode(const char* in, std::size_t size, std::u32string& out) = 0;
};

// The decoder for the encoding called name, or null when it is not known.
std::unique_ptr<SourceDecoder> MakeSourceDecoder(const std::string& name);

// The system's decoder for an encoding other than UTF-8 and Windows-1252, or
// null when the system does not know it.
std::unique_ptr<SourceDecoder> MakeSystemDecoder(const std::string& name);
// Who decides which names are known, for messages: "iconv", "Windows".
extern const char kSystemDecoderName[];

}  // namespace telvane::db
