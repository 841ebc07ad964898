// The person directory and item counts as decoded from untrusted blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/ppstore.h"
#include "tools/kinds.h"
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
  std::optional<std::int16_t> field[5];  // by offset in "ItmCount", see Index

  static constexpr std::size_t Index(std::size_t offset) { return offset / sizeof(std::int16_t); }
  std::optional<std::int16_t> At(std::size_t offset) const { return field[Index(offset)]; }
};
Counts DecodeCounts(const StoredBlock& block);

// A block read whole when it is no longer than kMaxBlockLength; of a longer
// one only its length (`bytes` empty). nullopt when there is no such block.
std::optional<StoredBlock> ReadWhole(BlockSource& source, const char* name, std::uint32_t id);

// About how many bytes ForEachUnlisted holds at most.
inline constexpr std::size_t kUnlistedBudget = std::size_t{4} << 20;

// The identifiers that have blocks other than the directory and are not in
// `listed`, in increasing order, each once; with `names` also the names of
// its blocks, in name order. About `budget` bytes are held at most: when more
// identifiers are found than fit, the blocks are gone through again for the
// next ones; of one identifier with more names than fit, the first names are
// given and the others counted in `more`.
using UnlistedVisit =
    std::function<void(std::uint32_t id, const std::vector<std::string>& names, std::size_t more)>;
void ForEachUnlisted(BlockSource& source, const std::set<std::uint32_t>& listed, bool names,
                     const UnlistedVisit& visit, std::size_t budget = kUnlistedBudget);

}  // namespace telvane::qordump
