// The rules by which every list kind (contacts and the four history kinds)
// keeps its records in one sorted block per person, and by which the one
// personal record is kept. A kind is only its parameters. Internal to the store.
#pragma once

#include <cstdint>

#include "store/format.h"
#include "store/ppstore.h"

namespace telvane::store {

// Where a record's key text lies inside its stored image.
using KeyField = format::Field;

struct ListKind {
  const char* block;                    // block name, one block per person
  std::int32_t recordSize;              // S, bytes of one stored record
  std::int16_t NumOfItemsType::*count;  // the kind's field in "ItmCount"
  KeyField key;                         // what the list is sorted by
};

constexpr ListKind MakeListKind(const format::List& list, std::int16_t NumOfItemsType::*count) {
  return {list.block, static_cast<std::int32_t>(list.recordSize), count, list.key};
}

inline constexpr ListKind kContactList =
    MakeListKind(format::kContacts, &NumOfItemsType::NumPhoneNumbers);
inline constexpr ListKind kConditionList =
    MakeListKind(format::kConditions, &NumOfItemsType::NumConditions);
inline constexpr ListKind kMedicationList =
    MakeListKind(format::kMedications, &NumOfItemsType::NumMedication);
inline constexpr ListKind kDrugAllergyList =
    MakeListKind(format::kDrugAllergies, &NumOfItemsType::NumDrugAllergies);
inline constexpr ListKind kVaccinationList =
    MakeListKind(format::kVaccinations, &NumOfItemsType::NumVaccinations);

class ListRules {
 public:
  static constexpr int MaxRecords(const ListKind& kind) {
    return format::MaxRecords(static_cast<std::size_t>(kind.recordSize));
  }

  // Raises the person's count and inserts the image (S bytes) in front of the
  // first stored record whose key is not lower (case-sensitive, unsigned
  // bytes). Returns the index the record now stands at, or -1 when nothing
  // was stored (full list, which sets the store's status, or a store that is
  // not open).
  static int Store(const ListKind& kind, std::uint32_t id, QORProfile* profile,
                   const std::uint8_t* image, KeyField key);
  // Fills `image` (S bytes) with record `index`; false when the person's count
  // does not cover the index or the block does not hold the whole record.
  static bool Load(const ListKind& kind, std::uint32_t id, std::uint16_t index, QORProfile* profile,
                   std::uint8_t* image);
  // Removes record `index` and lowers the count; false when the count does not
  // cover the index.
  static bool Delete(const ListKind& kind, std::uint32_t id, std::uint16_t index,
                     QORProfile* profile);

  // A block that holds exactly one record of `size` bytes.
  static void StoreSingle(const char* block, std::uint32_t id, QORProfile* profile,
                          const std::uint8_t* image, std::int32_t size);
  static bool LoadSingle(const char* block, std::uint32_t id, std::uint16_t index,
                         QORProfile* profile, std::uint8_t* image, std::int32_t size);

 private:
  static TResourceFile* OpenFile(QORProfile* profile);
};

}  // namespace telvane::store
