/*
 * Decodes the directory and count blocks of a store, reads list blocks and gathers the identifiers
 * that the directory does not list. Both decoders copy the bytes into a zeroed image of full size,
 * so short and overlong blocks are handled alike, and then give back only what the bytes really
 * cover. The other two functions work on a BlockSource and limit what they hold in memory. No
 * state is kept between calls.
 */
#include "tools/directory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "tools/kinds.h"

namespace telvane::qordump {

std::vector<DirectoryEntry> DecodeDirectory(const StoredBlock& block) {
  std::uint8_t image[kNamesBlockSize] = {};
  if (!block.bytes.empty()) {
    std::memcpy(image, block.bytes.data(),
                std::min(block.bytes.size(), static_cast<std::size_t>(kNamesBlockSize)));
  }
  QORProfNames names[kNumDirectoryEntries];
  NamesFromImage(image, names);
  // Bytes for two and a half entries give two; the cut one is dropped, not shown padded with
  // zeros. Free entries are kept, so an index is the position in the directory.
  const std::size_t whole = std::min(block.bytes.size() / kNamesEntrySize,
                                     static_cast<std::size_t>(kNumDirectoryEntries));
  std::vector<DirectoryEntry> entries;
  for (std::size_t i = 0; i < whole; ++i) entries.push_back({static_cast<int>(i), names[i]});
  return entries;
}

Counts DecodeCounts(const StoredBlock& block) {
  std::uint8_t image[kItemCountsSize] = {};
  if (!block.bytes.empty()) {
    std::memcpy(image, block.bytes.data(),
                std::min(block.bytes.size(), static_cast<std::size_t>(kItemCountsSize)));
  }
  NumOfItemsType counts{};
  CountsFromImage(image, counts);
  namespace at = format::counts;
  const std::pair<format::Field, std::int16_t> values[] = {
      {at::kConditions, counts.NumConditions},
      {at::kDrugAllergies, counts.NumDrugAllergies},
      {at::kMedication, counts.NumMedication},
      {at::kPhoneNumbers, counts.NumPhoneNumbers},
      {at::kVaccinations, counts.NumVaccinations}};
  Counts result;
  for (const auto& [field, value] : values) {
    // A count is set only if its last byte was stored; otherwise a zero from the padding would
    // pass for a real count.
    if (block.bytes.size() >= field.End()) result.field[Counts::Index(field.offset)] = value;
  }
  return result;
}

std::optional<StoredBlock> ReadWhole(BlockSource& source, const char* name, std::uint32_t id) {
  // The first read learns the length, the second fetches that many bytes. A block over the limit
  // comes back with its length but without all its bytes, which callers must test for.
  std::optional<StoredBlock> block = source.Read(name, id, 0);
  if (block && block->length > 0 && block->length <= kMaxBlockLength) {
    block = source.Read(name, id, static_cast<std::size_t>(block->length));
  }
  return block;
}

// Visits identifiers in ascending order, in as many rounds over the source as the budget requires.
// With room for two, the identifiers 5, 1, 3, 2 give 1 and 2 in the first round, then 3 and 5.
void ForEachUnlisted(BlockSource& source, const std::set<std::uint32_t>& listed, bool names,
                     const UnlistedVisit& visit, std::size_t budget) {
  struct Found {
    std::vector<std::string> names;
    std::size_t more = 0;
  };
  // What one identifier and one name cost, roughly: a map node, a string.
  constexpr std::size_t kIdCost = 96;
  auto nameCost = [](const std::string& name) { return sizeof(std::string) + name.size(); };

  std::optional<std::uint32_t> after;  // identifiers up to here are done
  for (;;) {
    std::map<std::uint32_t, Found> found;
    std::optional<std::uint32_t> limit;  // identifiers from here on wait for the next round
    std::size_t held = 0;
    source.Visit(false, [&](const StoredBlock& block) {
      if ((block.name == kNamesBlock && block.id == kNamesId) || listed.count(block.id) != 0 ||
          (after && block.id <= *after) || (limit && block.id >= *limit)) {
        return;
      }
      const auto [at, added] = found.try_emplace(block.id);
      if (added) held += kIdCost;
      if (names) {
        // A single identifier cannot be put off, so its names beyond the budget are only counted.
        if (found.size() == 1 && held + nameCost(block.name) > budget) {
          ++at->second.more;
        } else {
          at->second.names.push_back(block.name);
          held += nameCost(block.name);
        }
      }
      // The smallest identifier is never put off, so every round gives one.
      while (held > budget && found.size() > 1) {
        const auto last = std::prev(found.end());
        held -= kIdCost;
        for (const std::string& name : last->second.names) held -= nameCost(name);
        // The identifier is dropped whole, and the limit shuts out its later blocks in this round;
        // otherwise it would be visited with only part of its names.
        limit = last->first;
        found.erase(last);
      }
    });
    for (const auto& [id, entry] : found) visit(id, entry.names, entry.more);
    if (!limit || found.empty()) return;
    after = found.rbegin()->first;
  }
}

}  // namespace telvane::qordump
