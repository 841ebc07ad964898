// The rules by which every list kind (contacts and the four history kinds)
// keeps its records in one sorted block per person, and by which the one
// personal record is kept. A kind is only its parameters. Internal to the store.
#pragma once

#include <cstdint>

#include "store/ppstore.h"

namespace telvane::store {

struct ListKind {
  const char* block;                     // block name, one block per person
  std::int32_t recordSize;               // S, bytes of one stored record
  std::int16_t NumOfItemsType::*count;   // the kind's field in "ItmCount"
};

inline constexpr ListKind kContactList{"PhoneNum", 1434, &NumOfItemsType::NumPhoneNumbers};
inline constexpr ListKind kConditionList{"CondHist", 332, &NumOfItemsType::NumConditions};
inline constexpr ListKind kMedicationList{"MedHist", 520, &NumOfItemsType::NumMedication};
inline constexpr ListKind kDrugAllergyList{"DrugAll", 512, &NumOfItemsType::NumDrugAllergies};
inline constexpr ListKind kVaccinationList{"Vacc", 392, &NumOfItemsType::NumVaccinations};

// Where a record's key text lies inside its stored image.
struct KeyField {
  std::int32_t offset;
  std::int32_t width;
};

class ListRules {
 public:
  // Offsets inside a block are 16-bit: a record may be added only while the
  // list holds at most 65535 / S records.
  static constexpr int MaxRecords(const ListKind& kind) { return 65535 / kind.recordSize + 1; }

  // Raises the person's count and inserts the image (S bytes) in front of the
  // first stored record whose key is not lower (case-sensitive, unsigned
  // bytes). Returns the index the record now stands at, or -1 when nothing
  // was stored (full list, which sets the store's status, or a store that is
  // not open).
  static int Store(const ListKind& kind, std::uint32_t id, QORProfile* profile,
                   const std::uint8_t* image, KeyField key);
  // Fills `image` (S bytes) with record `index`; false when the person's count
  // does not cover the index or the block does not hold the whole record.
  static bool Load(const ListKind& kind, std::uint32_t id, std::uint16_t index,
                   QORProfile* profile, std::uint8_t* image);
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
