// The list rules, once for every list kind, and the one-record block.
#include "store/list_rules.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>
#include <utility>

namespace telvane::store {
namespace {

// A full list is a block SQLite reads and writes: within the block file's limit.
constexpr bool FitsTheBlockFile(const ListKind& kind) {
  return static_cast<std::int64_t>(ListRules::MaxRecords(kind)) * kind.recordSize <=
         TResourceFile::kLargestBlock;
}
static_assert(FitsTheBlockFile(kContactList) && FitsTheBlockFile(kConditionList) &&
              FitsTheBlockFile(kMedicationList) && FitsTheBlockFile(kDrugAllergyList) &&
              FitsTheBlockFile(kVaccinationList));

// The key text of the record at `record`, of which `available` bytes are in
// the block.
std::string_view KeyAt(const std::uint8_t* record, std::int32_t available, KeyField key) {
  const auto have = static_cast<std::size_t>(available);  // never negative
  if (have <= key.offset) return {};
  const auto* text = reinterpret_cast<const char*>(record + key.offset);
  return {text, strnlen(text, std::min(key.width, have - key.offset))};
}

// Whether the key of the record at `record` (of which `available` bytes are
// in the block) sorts before `key`: KeyAt(record, available, field) < key,
// in one pass that stops at the first byte that differs, as each record of
// a list is compared on the walk to a new record's place.
bool KeyBefore(const std::uint8_t* record, std::int32_t available, KeyField field,
               std::string_view key) {
  const auto have = static_cast<std::size_t>(available);  // never negative
  const std::size_t limit = have <= field.offset ? 0 : std::min(field.width, have - field.offset);
  const std::uint8_t* text = record + field.offset;
  for (std::size_t i = 0;; ++i) {
    if (i == limit || text[i] == 0) return i < key.size();  // a prefix sorts first
    if (i == key.size()) return false;
    const auto given = static_cast<std::uint8_t>(key[i]);
    if (text[i] != given) return text[i] < given;
  }
}

}  // namespace

TResourceFile* ListRules::OpenFile(QORProfile* profile) {
  assert(profile != nullptr);
  if (profile == nullptr || !profile->m_pResourceFile->IsOpen()) return nullptr;
  return profile->m_pResourceFile.get();
}

int ListRules::Store(const ListKind& kind, std::uint32_t id, QORProfile* profile,
                     const std::uint8_t* image, KeyField key) {
  TResourceFile* file = OpenFile(profile);
  if (file == nullptr) return -1;

  profile->ReadCounts(id);
  std::int16_t& count = profile->m_ItemCounts.*kind.count;
  if (count >= MaxRecords(kind)) {
    profile->NoteListFull(kind.block, id, MaxRecords(kind));
    return -1;
  }
  // The count is raised before the record is added.
  count = static_cast<std::int16_t>(count + 1);
  profile->WriteCounts(id);

  TMemBlock block;
  std::int32_t offset = 0;
  const bool existed = file->RESOURCEEXISTS(kind.block, id) == True;
  if (existed) {
    // Edited in place and given back below: a held list is not copied.
    file->GETRESOURCEBLOCKFOREDIT(block, kind.block, id);
    // std::string_view compares as unsigned bytes, a prefix lower; a stored
    // key equal to the new one stops the walk, so the new record goes first.
    const std::string_view newKey = KeyAt(image, kind.recordSize, key);
    const std::int32_t length = block.GETMEMLENGTH();
    while (offset < length && KeyBefore(block.GetData() + offset, length - offset, key, newKey)) {
      offset += kind.recordSize;
    }
    offset = std::min(offset, length);
    block.INSERT(offset, image, kind.recordSize);
    file->SETRESOURCEBLOCK(std::move(block), kind.block, id);
  } else {
    block.APPEND(image, kind.recordSize);
    file->ADDRESOURCEBLOCK(block, kind.block, id, noCompression);
  }
  const int index = offset / kind.recordSize;
  if (profile->m_StoredHook) profile->m_StoredHook(kind.block, id, index);
  return index;
}

bool ListRules::Load(const ListKind& kind, std::uint32_t id, std::uint16_t index,
                     QORProfile* profile, std::uint8_t* image) {
  TResourceFile* file = OpenFile(profile);
  if (file == nullptr) return false;
  profile->ReadCounts(id);
  TMemBlock block;
  file->GETRESOURCEBLOCK(block, kind.block, id);
  if (index >= profile->m_ItemCounts.*kind.count) return false;
  const std::int32_t offset = index * kind.recordSize;
  if (block.GETMEMLENGTH() - offset < kind.recordSize) return false;
  block.COPYFROM(offset, image, kind.recordSize);
  return true;
}

bool ListRules::Delete(const ListKind& kind, std::uint32_t id, std::uint16_t index,
                       QORProfile* profile) {
  TResourceFile* file = OpenFile(profile);
  if (file == nullptr) return false;
  profile->ReadCounts(id);
  TMemBlock block;
  file->GETRESOURCEBLOCK(block, kind.block, id);
  std::int16_t& count = profile->m_ItemCounts.*kind.count;
  if (index >= count) return false;
  block.REMOVE(index * kind.recordSize, kind.recordSize);
  // Replaces the stored block, also when it is now empty.
  file->ADDRESOURCEBLOCK(block, kind.block, id, noCompression);
  count = static_cast<std::int16_t>(count - 1);
  profile->WriteCounts(id);
  return true;
}

void ListRules::StoreSingle(const char* blockName, std::uint32_t id, QORProfile* profile,
                            const std::uint8_t* image, std::int32_t size) {
  TResourceFile* file = OpenFile(profile);
  if (file == nullptr) return;
  TMemBlock block;
  block.APPEND(image, size);
  if (file->RESOURCEEXISTS(blockName, id) == True) {
    file->SETRESOURCEBLOCK(block, blockName, id);
  } else {
    file->ADDRESOURCEBLOCK(block, blockName, id, noCompression);
  }
}

bool ListRules::LoadSingle(const char* blockName, std::uint32_t id, std::uint16_t index,
                           QORProfile* profile, std::uint8_t* image, std::int32_t size) {
  TResourceFile* file = OpenFile(profile);
  if (file == nullptr) return false;
  TMemBlock block;
  file->GETRESOURCEBLOCK(block, blockName, id);
  const std::int32_t offset = index * size;
  if (block.GETMEMLENGTH() - offset < size) return false;
  block.COPYFROM(offset, image, size);
  return true;
}

}  // namespace telvane::store
