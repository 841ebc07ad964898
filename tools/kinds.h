// What qordump knows of the store's blocks: names, record sizes, where each
// list's count stands in "ItmCount" and where its key lies, and how long a
// block the store can write at most.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "store/list_rules.h"

namespace telvane::qordump {

inline constexpr const char* kNamesBlock = "NameArra";
inline constexpr std::uint32_t kNamesId = 1;
inline constexpr const char* kCountsBlock = "ItmCount";
inline constexpr const char* kPersonalBlock = "Personal";
inline constexpr std::size_t kPersonalSize = 332;

enum class ListId { kContacts, kConditions, kMedications, kDrugAllergies, kVaccinations };

struct ListInfo {
  ListId list;
  const store::ListKind* kind;  // the store's block name and record size
  const char* block;
  std::size_t recordSize;
  const char* countField;    // its name in "ItmCount"
  std::size_t countOffset;   // its offset in "ItmCount"
  const char* title;         // for reading
  std::size_t keyOffset;     // the key text; contacts of the insurance kind use
  std::size_t keyWidth;      // the insurance company instead (see kInsuranceKey)
};

constexpr ListInfo MakeList(ListId list, const store::ListKind& kind, const char* countField,
                            std::size_t countOffset, const char* title, std::size_t keyOffset,
                            std::size_t keyWidth) {
  return {list,  &kind,       kind.block, static_cast<std::size_t>(kind.recordSize), countField,
          countOffset, title, keyOffset,  keyWidth};
}

// In the order a person's lists are shown.
inline constexpr ListInfo kLists[] = {
    MakeList(ListId::kContacts, store::kContactList, "NumPhoneNumbers", 6, "Contacts", 44, 26),
    MakeList(ListId::kConditions, store::kConditionList, "NumConditions", 0, "Conditions", 0, 64),
    MakeList(ListId::kMedications, store::kMedicationList, "NumMedication", 4, "Medications", 0, 256),
    MakeList(ListId::kDrugAllergies, store::kDrugAllergyList, "NumDrugAllergies", 2, "Drug allergies", 0, 256),
    MakeList(ListId::kVaccinations, store::kVaccinationList, "NumVaccinations", 8, "Vaccinations", 0, 128),
};

// Insurance contacts sort by m_InsuranceCo; the kind is the 16-bit m_Type at 0.
inline constexpr std::size_t kInsuranceKeyOffset = 890;
inline constexpr std::size_t kInsuranceKeyWidth = 32;
inline constexpr std::int16_t kInsuranceType = 2;
inline constexpr std::size_t kContactSize = kLists[0].recordSize;

// The longest block the store writes: a full list. The directory, the counts
// and the personal record are all shorter than any full list. A block longer
// than this is no block of a store; qordump reports it and never reads it
// whole, so that no file can make it hold more than this of any one block.
constexpr std::size_t FullListLength(const ListInfo& info) {
  return static_cast<std::size_t>(store::ListRules::MaxRecords(*info.kind)) * info.recordSize;
}
inline constexpr std::size_t kMaxBlockLength =
    std::max({FullListLength(kLists[0]), FullListLength(kLists[1]), FullListLength(kLists[2]),
              FullListLength(kLists[3]), FullListLength(kLists[4])});

}  // namespace telvane::qordump
