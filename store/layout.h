// Field-by-field reading and writing of the store's little-endian byte images,
// and the text copy every setter uses. Internal to the store.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/format.h"

namespace telvane::store {

// Length of a text held in a field of `width` bytes: up to its NUL, and never
// more than width - 1 characters.
inline std::size_t TextLength(const char* text, std::size_t width) {
  return text == nullptr || width == 0 ? 0 : strnlen(text, width - 1);
}

// Copies `source` into a member of N bytes, cut to N - 1 characters; every
// byte behind the NUL is zero. A null source gives the empty text.
template <std::size_t N>
void CopyText(char (&member)[N], const char* source) {
  const std::size_t length = source == nullptr ? 0 : strnlen(source, N - 1);
  std::memcpy(member, source == nullptr ? "" : source, length);
  std::memset(member + length, 0, N - length);
}

inline void PutText(std::uint8_t* image, std::size_t offset, const char* text, std::size_t width) {
  const std::size_t length = TextLength(text, width);
  std::memcpy(image + offset, text, length);
  std::memset(image + offset + length, 0, width - length);
}

// Reads a text field into a member of the same width; the member is always
// NUL-terminated and zero behind the NUL, whatever the image holds.
template <std::size_t N>
void GetText(char (&member)[N], const std::uint8_t* image, std::size_t offset) {
  const auto* text = reinterpret_cast<const char*>(image + offset);
  const std::size_t length = strnlen(text, N - 1);
  std::memcpy(member, text, length);
  std::memset(member + length, 0, N - length);
}

template <std::size_t N>
void PutText(std::uint8_t* image, std::size_t offset, const char (&member)[N]) {
  PutText(image, offset, member, N);
}

// The same for a field of store/format.h, whose width the member's must be
// (each record's static_asserts hold them equal).
template <std::size_t N>
void PutText(std::uint8_t* image, format::Field field, const char (&member)[N]) {
  assert(field.width == N);
  PutText(image, field.offset, member, N);
}

template <std::size_t N>
void GetText(char (&member)[N], const std::uint8_t* image, format::Field field) {
  assert(field.width == N);
  GetText(member, image, field.offset);
}

inline void PutU16(std::uint8_t* image, std::size_t offset, std::uint16_t value) {
  image[offset] = static_cast<std::uint8_t>(value & 0xFF);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint16_t GetU16(const std::uint8_t* image, std::size_t offset) {
  return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
}

inline void PutI16(std::uint8_t* image, std::size_t offset, std::int16_t value) {
  PutU16(image, offset, static_cast<std::uint16_t>(value));
}

inline std::int16_t GetI16(const std::uint8_t* image, std::size_t offset) {
  return static_cast<std::int16_t>(GetU16(image, offset));
}

inline void PutU32(std::uint8_t* image, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t GetU32(const std::uint8_t* image, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(image[offset + i]) << (8 * i);
  return value;
}

inline void PutI16(std::uint8_t* image, format::Field field, std::int16_t value) {
  PutI16(image, field.offset, value);
}
inline std::int16_t GetI16(const std::uint8_t* image, format::Field field) {
  return GetI16(image, field.offset);
}
inline void PutU32(std::uint8_t* image, format::Field field, std::uint32_t value) {
  PutU32(image, field.offset, value);
}
inline std::uint32_t GetU32(const std::uint8_t* image, format::Field field) {
  return GetU32(image, field.offset);
}

}  // namespace telvane::store
