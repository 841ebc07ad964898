// TMemBlock, a growable block of bytes; see blockfile.h.
#include <algorithm>
#include <cstring>

#include "store/blockfile.h"

// Works because INSERT accepts an offset equal to the length, also 0 in an empty block.
TBoolean TMemBlock::APPEND(const void* data, std::int32_t length) {
  return INSERT(GETMEMLENGTH(), data, length);
}

TBoolean TMemBlock::INSERT(std::int32_t offset, const void* data, std::int32_t length) {
  // Checked before anything changes, so a refused call leaves the block as it was. Null data
  // passes only with length 0.
  if (offset < 0 || offset > GETMEMLENGTH() || length < 0 || (length > 0 && data == nullptr)) {
    return False;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.begin() + offset, bytes, bytes + length);
  return True;
}

TBoolean TMemBlock::REMOVE(std::int32_t offset, std::int32_t length) {
  if (offset < 0 || length < 0 || offset > GETMEMLENGTH()) return False;
  // Clips to what is there: removing 5 bytes at offset 8 of 10 removes 2.
  const std::int32_t count = std::min(length, GETMEMLENGTH() - offset);
  bytes_.erase(bytes_.begin() + offset, bytes_.begin() + offset + count);
  return True;
}

TBoolean TMemBlock::COPYFROM(std::int32_t offset, void* destination, std::int32_t length) const {
  if (offset < 0 || length < 0 || destination == nullptr) return False;
  // True does not mean that all bytes were copied. Past the end the destination stays untouched,
  // and a short tail is copied in part, so ListRules::Load compares lengths first.
  if (offset >= GETMEMLENGTH()) return True;
  const std::int32_t count = std::min(length, GETMEMLENGTH() - offset);
  std::memcpy(destination, bytes_.data() + offset, static_cast<std::size_t>(count));
  return True;
}

TBoolean TMemBlock::SETMEMLENGTH(std::int32_t length) {
  if (length < 0) return False;
  bytes_.resize(static_cast<std::size_t>(length), 0);
  return True;
}
