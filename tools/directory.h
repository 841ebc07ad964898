// The person directory and item counts as decoded from untrusted blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "store/ppstore.h"
#include "tools/qordump.h"

namespace telvane::qordump {

struct DirectoryEntry {
  int index;
  QORProfNames names;  // as the store decodes them
};

// The whole entries a directory block holds (at most 24); a longer block's
// surplus is ignored.
std::vector<DirectoryEntry> DecodeDirectory(const StoredBlock& block);

// The five counts; a field the block does not wholly hold is nullopt.
struct Counts {
  std::optional<std::int16_t> field[5];  // by offset / 2 in "ItmCount"

  std::optional<std::int16_t> At(std::size_t offset) const { return field[offset / 2]; }
};
Counts DecodeCounts(const StoredBlock& block);

}  // namespace telvane::qordump
