// The fuzz targets: each takes one input of arbitrary bytes, drives one part of
// the system with it and aborts (with a message on stderr) when the part breaks
// one of its promises. The libFuzzer programs of this folder call them, and the
// test suite replays the committed corpora and found inputs through them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace telvane::fuzz {

// A profile store file whose blocks come from the input (see store_input.h),
// opened and read through every read path of QORProfile and the records.
int FuzzStore(const std::uint8_t* data, std::size_t size);

// The text operations of Convert: both parsing forms and both printing forms
// into buffers of every size.
int FuzzConvert(const std::uint8_t* data, std::size_t size);

// The recordsets' conversion of driver text into Windows-1252, from several
// source encodings.
int FuzzText(const std::uint8_t* data, std::size_t size);

// Aborts with the message when the condition does not hold (also in release
// builds, where assert does nothing).
void Require(bool condition, const char* what);

}  // namespace telvane::fuzz
