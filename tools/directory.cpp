#include "tools/directory.h"

#include <algorithm>
#include <cstring>

namespace telvane::qordump {

std::vector<DirectoryEntry> DecodeDirectory(const StoredBlock& block) {
  std::uint8_t image[kNamesBlockSize] = {};
  if (!block.bytes.empty()) {
    std::memcpy(image, block.bytes.data(),
                std::min(block.bytes.size(), static_cast<std::size_t>(kNamesBlockSize)));
  }
  QORProfNames names[kNumDirectoryEntries];
  NamesFromImage(image, names);
  const std::size_t whole =
      std::min(block.bytes.size() / kNamesEntrySize, static_cast<std::size_t>(kNumDirectoryEntries));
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
  const std::int16_t values[5] = {counts.NumConditions, counts.NumDrugAllergies,
                                  counts.NumMedication, counts.NumPhoneNumbers,
                                  counts.NumVaccinations};
  Counts result;
  for (std::size_t i = 0; i < 5; ++i) {
    if (block.bytes.size() >= 2 * i + 2) result.field[i] = values[i];
  }
  return result;
}

}  // namespace telvane::qordump
