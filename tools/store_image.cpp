// Blocks held in memory as a block source.
#include <algorithm>

#include "tools/kinds.h"
#include "tools/qordump.h"

namespace telvane::qordump {

// Answers block queries by scanning an in-memory vector; visiting sorts pointers, so the stored
// order, which decides which duplicate a lookup finds, stays unchanged.
void StoreImage::Visit(bool lengths, const std::function<void(const StoredBlock&)>& visit) {
  std::vector<const StoredBlock*> order;
  for (const StoredBlock& block : blocks) order.push_back(&block);
  std::stable_sort(order.begin(), order.end(), [](const StoredBlock* a, const StoredBlock* b) {
    return a->name != b->name ? a->name < b->name : a->id < b->id;
  });
  for (const StoredBlock* block : order) {
    // The bytes are left empty, and a length of 0 can also mean that lengths were not asked for.
    visit({block->name, block->id, {}, lengths ? block->bytes.size() : 0});
  }
}

std::optional<StoredBlock> StoreImage::Read(const std::string& name, std::uint32_t id,
                                            std::size_t prefix) {
  for (const StoredBlock& block : blocks) {
    if (block.id != id || block.name != name) continue;
    // A 10-byte block read with prefix 4 gives 4 bytes but length 10, which shows the cut.
    const std::size_t taken = std::min(prefix, block.bytes.size());
    return StoredBlock{
        name,
        id,
        {block.bytes.begin(), block.bytes.begin() + static_cast<std::ptrdiff_t>(taken)},
        block.bytes.size()};
  }
  return std::nullopt;
}

bool StoreImage::HasBlocks(std::uint32_t id) {
  return std::any_of(blocks.begin(), blocks.end(), [&](const StoredBlock& b) {
    // The names block alone does not make its id count as present.
    return b.id == id && !(b.name == kNamesBlock && b.id == kNamesId);
  });
}

}  // namespace telvane::qordump
