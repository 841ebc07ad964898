// The layout of a profile store file, in one place: the names of its blocks,
// the size of every stored record, the offset and width of every field, where
// each list's count stands in "ItmCount" and how long a list may grow. Every
// number is little-endian bytes; a text field is NUL-terminated within its
// width. The store's record images, its list rules and qordump all read these
// tables; none of them repeats a number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace telvane::store::format {

// A field of a stored image: its first byte and its width in bytes.
struct Field {
  std::size_t offset;
  std::size_t width;

  constexpr std::size_t End() const { return offset + width; }
};

// Whether the fields follow each other without a gap from `start` and end
// exactly at `size`.
constexpr bool Tiles(std::size_t start, std::initializer_list<Field> fields, std::size_t size) {
  std::size_t at = start;
  for (const Field& f : fields) {
    if (f.offset != at) return false;
    at = f.End();
  }
  return at == size;
}

// ---------------------------------------------------------------- block names

inline constexpr const char* kNamesBlock = "NameArra";  // the directory, under kNamesId only
inline constexpr std::uint32_t kNamesId = 1;
inline constexpr const char* kCountsBlock = "ItmCount";
inline constexpr const char* kPersonalBlock = "Personal";
inline constexpr const char* kContactBlock = "PhoneNum";
inline constexpr const char* kConditionBlock = "CondHist";
inline constexpr const char* kMedicationBlock = "MedHist";
inline constexpr const char* kDrugAllergyBlock = "DrugAll";
inline constexpr const char* kVaccinationBlock = "Vacc";

// Blocks of a person that are no longer written; they are still removed with
// the person.
inline constexpr const char* kMedicalPhoneBlock = "MedPhone";
inline constexpr const char* kEmergencyPhoneBlock = "EMPhone";
inline constexpr const char* kInsurancePhoneBlock = "InsPhone";

// Every block that belongs to a person, in the order they are removed.
inline constexpr const char* kPersonBlocks[] = {
    kPersonalBlock,  kMedicationBlock,   kVaccinationBlock,    kDrugAllergyBlock,
    kContactBlock,   kMedicalPhoneBlock, kEmergencyPhoneBlock, kInsurancePhoneBlock,
    kConditionBlock, kCountsBlock};

// ---------------------------------------------------------------- "NameArra"

// The person directory: kEntries entries of kEntrySize bytes.
namespace names {
inline constexpr int kEntries = 24;
inline constexpr Field kFirstName{0, 26};
inline constexpr Field kLastName{26, 26};
inline constexpr Field kPersonId{52, 4};  // u32; 0 marks a free entry
inline constexpr std::size_t kEntrySize = 56;
inline constexpr std::size_t kBlockSize = kEntries * kEntrySize;
static_assert(Tiles(0, {kFirstName, kLastName, kPersonId}, kEntrySize));
}  // namespace names

// ---------------------------------------------------------------- "ItmCount"

// A person's item counts, each an i16.
namespace counts {
inline constexpr Field kConditions{0, 2};
inline constexpr Field kDrugAllergies{2, 2};
inline constexpr Field kMedication{4, 2};
inline constexpr Field kPhoneNumbers{6, 2};
inline constexpr Field kVaccinations{8, 2};
inline constexpr std::size_t kSize = 10;
static_assert(Tiles(0, {kConditions, kDrugAllergies, kMedication, kPhoneNumbers, kVaccinations},
                    kSize));
}  // namespace counts

// ---------------------------------------------------------------- records

// The contact base, at the start of the personal and contact records. The
// kind (i16) is stored in contacts only; the personal record keeps those two
// bytes zero.
namespace contact_base {
inline constexpr Field kType{0, 2};
inline constexpr Field kWorkPhone{2, 21};
inline constexpr Field kOtherPhone{23, 21};
inline constexpr Field kFirstName{44, 26};
inline constexpr Field kLastName{70, 26};
inline constexpr Field kStreetAddr{96, 26};
inline constexpr Field kCity{122, 16};
inline constexpr Field kState{138, 3};
inline constexpr Field kZipCode{141, 13};
inline constexpr std::size_t kEnd = 154;
static_assert(Tiles(0,
                    {kType, kWorkPhone, kOtherPhone, kFirstName, kLastName, kStreetAddr, kCity,
                     kState, kZipCode},
                    kEnd));
}  // namespace contact_base

// The one record of "Personal".
namespace personal {
inline constexpr Field kSSN{154, 12};
inline constexpr Field kGender{166, 2};
inline constexpr Field kMedicareID{168, 64};
inline constexpr Field kBirthdateMonth{232, 32};
inline constexpr Field kBirthdateDay{264, 32};
inline constexpr Field kBirthdateYear{296, 32};
inline constexpr Field kPregnant{328, 2};       // i16, 1 or 0
inline constexpr Field kBreastfeeding{330, 2};  // i16, 1 or 0
inline constexpr std::size_t kSize = 332;
static_assert(Tiles(contact_base::kEnd,
                    {kSSN, kGender, kMedicareID, kBirthdateMonth, kBirthdateDay, kBirthdateYear,
                     kPregnant, kBreastfeeding},
                    kSize));
}  // namespace personal

// A record of "PhoneNum".
namespace contact {
inline constexpr Field kClinicName{154, 128};
inline constexpr Field kPracticeType{282, 64};
inline constexpr Field kRelationship{346, 32};
inline constexpr Field kComment1{378, 256};
inline constexpr Field kComment2{634, 256};
inline constexpr Field kInsuranceCo{890, 32};  // the key of insurance contacts
inline constexpr Field kInsuranceType{922, 256};
inline constexpr Field kPolicyNumber{1178, 256};
inline constexpr std::size_t kSize = 1434;
// The kind whose contacts sort by kInsuranceCo; all others by first name.
inline constexpr std::int16_t kInsuranceKind = 2;
static_assert(Tiles(contact_base::kEnd,
                    {kClinicName, kPracticeType, kRelationship, kComment1, kComment2, kInsuranceCo,
                     kInsuranceType, kPolicyNumber},
                    kSize));
}  // namespace contact

// Dates are u32 in every history record.
namespace condition {
inline constexpr Field kCondition{0, 64};
inline constexpr Field kStartDate{64, 4};
inline constexpr Field kEndDate{68, 4};
inline constexpr Field kDiagnosedDate{72, 4};
inline constexpr Field kComment{76, 256};
inline constexpr std::size_t kSize = 332;
static_assert(Tiles(0, {kCondition, kStartDate, kEndDate, kDiagnosedDate, kComment}, kSize));
}  // namespace condition

namespace medication {
inline constexpr Field kDrugName{0, 256};
inline constexpr Field kStartDate{256, 4};
inline constexpr Field kEndDate{260, 4};
inline constexpr Field kComment{264, 256};
inline constexpr std::size_t kSize = 520;
static_assert(Tiles(0, {kDrugName, kStartDate, kEndDate, kComment}, kSize));
}  // namespace medication

namespace drug_allergy {
inline constexpr Field kDrugName{0, 256};
inline constexpr Field kComment{256, 256};
inline constexpr std::size_t kSize = 512;
static_assert(Tiles(0, {kDrugName, kComment}, kSize));
}  // namespace drug_allergy

namespace vaccination {
inline constexpr Field kVaccination{0, 128};
inline constexpr Field kDate{128, 4};
inline constexpr Field kRenewalDate{132, 4};
inline constexpr Field kComment{136, 256};
inline constexpr std::size_t kSize = 392;
static_assert(Tiles(0, {kVaccination, kDate, kRenewalDate, kComment}, kSize));
}  // namespace vaccination

// ---------------------------------------------------------------- lists

// A sorted list: one block per person of whole records, ordered by the key
// text (unsigned bytes up to the NUL), its length in "ItmCount".
struct List {
  const char* block;
  std::size_t recordSize;
  Field count;  // in "ItmCount"
  Field key;    // contacts of the insurance kind use contact::kInsuranceCo
};

inline constexpr List kContacts{kContactBlock, contact::kSize, counts::kPhoneNumbers,
                                contact_base::kFirstName};
inline constexpr List kConditions{kConditionBlock, condition::kSize, counts::kConditions,
                                  condition::kCondition};
inline constexpr List kMedications{kMedicationBlock, medication::kSize, counts::kMedication,
                                   medication::kDrugName};
inline constexpr List kDrugAllergies{kDrugAllergyBlock, drug_allergy::kSize, counts::kDrugAllergies,
                                     drug_allergy::kDrugName};
inline constexpr List kVaccinations{kVaccinationBlock, vaccination::kSize, counts::kVaccinations,
                                    vaccination::kVaccination};

// Offsets inside a block are 16-bit: a record may be added only while the
// list holds at most 65535 / S records, so a list holds this many at most.
constexpr int MaxRecords(std::size_t recordSize) {
  return static_cast<int>(65535 / recordSize + 1);
}

}  // namespace telvane::store::format
