// What qordump knows of the store's blocks: names, record sizes, where each
// list's count stands in "ItmCount" and where its key lies, and how long a
// block the store can write at most.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "store/format.h"

namespace telvane::qordump {

namespace format = store::format;

inline constexpr const char* kNamesBlock = format::kNamesBlock;
inline constexpr std::uint32_t kNamesId = format::kNamesId;
inline constexpr const char* kCountsBlock = format::kCountsBlock;
inline constexpr const char* kPersonalBlock = format::kPersonalBlock;
inline constexpr std::size_t kPersonalSize = format::personal::kSize;

enum class ListId { kContacts, kConditions, kMedications, kDrugAllergies, kVaccinations };

struct ListInfo {
  ListId list;
  const char* block;
  std::size_t recordSize;
  const char* countField;   // its name in "ItmCount"
  std::size_t countOffset;  // its offset in "ItmCount"
  const char* title;        // for reading
  std::size_t keyOffset;    // the key text; contacts of the insurance kind use
  std::size_t keyWidth;     // the insurance company instead (see kInsuranceKey)
};

constexpr ListInfo MakeList(ListId list, const format::List& stored, const char* countField,
                            const char* title) {
  return {list,  stored.block,      stored.recordSize, countField, stored.count.offset,
          title, stored.key.offset, stored.key.width};
}

// In the order a person's lists are shown.
inline constexpr ListInfo kLists[] = {
    MakeList(ListId::kContacts, format::kContacts, "NumPhoneNumbers", "Contacts"),
    MakeList(ListId::kConditions, format::kConditions, "NumConditions", "Conditions"),
    MakeList(ListId::kMedications, format::kMedications, "NumMedication", "Medications"),
    MakeList(ListId::kDrugAllergies, format::kDrugAllergies, "NumDrugAllergies", "Drug allergies"),
    MakeList(ListId::kVaccinations, format::kVaccinations, "NumVaccinations", "Vaccinations"),
};

// Insurance contacts sort by m_InsuranceCo; the kind is the 16-bit m_Type.
inline constexpr std::size_t kInsuranceKeyOffset = format::contact::kInsuranceCo.offset;
inline constexpr std::size_t kInsuranceKeyWidth = format::contact::kInsuranceCo.width;
inline constexpr std::size_t kContactTypeOffset = format::contact_base::kType.offset;
inline constexpr std::int16_t kInsuranceType = format::contact::kInsuranceKind;
inline constexpr std::size_t kContactSize = kLists[0].recordSize;

// The longest block the store writes: a full list. The directory, the counts
// and the personal record are all shorter than any full list. A block longer
// than this is no block of a store; qordump reports it and never reads it
// whole, so that no file can make it hold more than this of any one block.
constexpr std::size_t FullListLength(const ListInfo& info) {
  return static_cast<std::size_t>(format::MaxRecords(info.recordSize)) * info.recordSize;
}
inline constexpr std::size_t kMaxBlockLength =
    std::max({FullListLength(kLists[0]), FullListLength(kLists[1]), FullListLength(kLists[2]),
              FullListLength(kLists[3]), FullListLength(kLists[4])});

}  // namespace telvane::qordump
