// The four health history records: condition, medication, drug allergy and
// vaccination. Each is a list kind of its own; the list rules do the rest.
#include "store/layout.h"
#include "store/list_rules.h"
#include "store/ppstore.h"

using telvane::store::CopyText;
using telvane::store::GetText;
using telvane::store::GetU32;
using telvane::store::ListKind;
using telvane::store::ListRules;
using telvane::store::PutText;
using telvane::store::PutU32;

namespace condition = telvane::store::format::condition;
namespace medication = telvane::store::format::medication;
namespace drug_allergy = telvane::store::format::drug_allergy;
namespace vaccination = telvane::store::format::vaccination;

// The members hold exactly the stored fields.
static_assert(sizeof QORProfConditionHistory::m_Condition == condition::kCondition.width);
// PutText and GetText check the width only with assert, which is gone when NDEBUG is defined;
// these checks hold in every build. PutU32 and GetU32 do not look at the width at all and always
// move four bytes, so a date field of another width has to be caught here.
static_assert(sizeof QORProfConditionHistory::m_StartDate == condition::kStartDate.width);
static_assert(sizeof QORProfConditionHistory::m_EndDate == condition::kEndDate.width);
static_assert(sizeof QORProfConditionHistory::m_DiagnosedDate == condition::kDiagnosedDate.width);
static_assert(sizeof QORProfConditionHistory::m_Comment == condition::kComment.width);
static_assert(sizeof QORProfMedication::m_DrugName == medication::kDrugName.width);
static_assert(sizeof QORProfMedication::m_StartDate == medication::kStartDate.width);
static_assert(sizeof QORProfMedication::m_EndDate == medication::kEndDate.width);
static_assert(sizeof QORProfMedication::m_Comment == medication::kComment.width);
static_assert(sizeof QORProfDrugAllergy::m_DrugName == drug_allergy::kDrugName.width);
static_assert(sizeof QORProfDrugAllergy::m_Comment == drug_allergy::kComment.width);
static_assert(sizeof QORProfVaccination::m_Vaccination == vaccination::kVaccination.width);
static_assert(sizeof QORProfVaccination::m_Date == vaccination::kDate.width);
static_assert(sizeof QORProfVaccination::m_RenewalDate == vaccination::kRenewalDate.width);
static_assert(sizeof QORProfVaccination::m_Comment == vaccination::kComment.width);

namespace {

// A history list is sorted by its kind's key, the name text.
template <typename Record, typename Image>
int StoreRecord(const Record& record, const ListKind& kind, std::uint32_t id, QORProfile* profile) {
  // The image is filled before the store is touched. ListRules::Store sees only these bytes, so a
  // member that ToImage leaves out is never saved.
  Image image;
  record.ToImage(image);
  // The result is the zero-based place in the sorted list, or -1 when the store is not open or the
  // list is full. With "Asthma" and "Gout" stored, "Flu" passes "Asthma", stops at "Gout" and gets
  // index 1. An equal key does not replace the old record: a second "Gout" goes in front of the
  // first.
  return ListRules::Store(kind, id, profile, image.data(), kind.key);
}

// Image stands first among the template parameters because callers must name it, while Record is
// deduced from the argument.
template <typename Image, typename Record>
TBoolean LoadRecord(Record& record, const ListKind& kind, std::uint32_t id, std::uint16_t index,
                    QORProfile* profile) {
  Image image{};
  // Leaves before FromImage, so a failed load keeps the record's old members. It fails when the
  // store is not open, when the index is not below the person's count (a count of 3 allows 0 to
  // 2), or when the block ends before the whole record.
  if (!ListRules::Load(kind, id, index, profile, image.data())) return False;
  record.FromImage(image);
  return True;
}

// Later records move down by one: after index 1 of three is deleted, the old index 2 is found at
// 1. Indexes a caller noted earlier must be taken anew.
TBoolean DeleteRecord(const ListKind& kind, std::uint32_t id, std::uint16_t index,
                      QORProfile* profile) {
  return ListRules::Delete(kind, id, index, profile) ? True : False;
}

// The comment passes through the setter so that its short form is made anew.
template <typename Record>
void LoadComment(Record& record, const std::uint8_t* image, telvane::store::format::Field field) {
  // A separate buffer is needed: reading straight into m_Comment and handing that to SetComment
  // would make CopyText run memcpy with the same source and target. Its size is the member's, as
  // GetText demands the field's exact width.
  char comment[sizeof record.m_Comment];
  GetText(comment, image, field);
  record.SetComment(comment);
}

}  // namespace

// ---------------------------------------------------------------- conditions

QORProfConditionHistory::QORProfConditionHistory()
    : m_StartDate(0), m_EndDate(0), m_DiagnosedDate(0) {
  // A fresh record holds one space here, not the empty text, with zeros behind it.
  CopyText(m_Condition, " ");
  // Goes through the setter, which also fills m_ShortComment; the initializer list does not set
  // either of them.
  SetComment(" ");
}

// Changes the member only, cut to fit; null gives the empty text. The condition is the sort key,
// so a record already in the list keeps its old name and place. Store always inserts, hence a
// change to a stored record takes a Delete of the old one and a Store of the new.
void QORProfConditionHistory::SetCondition(const char* in_Condition) {
  CopyText(m_Condition, in_Condition);
}

// The full comment must be copied first, since the short form is cut from the member and not from
// the argument.
void QORProfConditionHistory::SetComment(const char* in_Comment) {
  CopyText(m_Comment, in_Comment);
  SetShortComment(m_ShortComment, m_Comment);  // of what is kept, as Load makes it
}

// m_ShortComment is not written, as it can be derived from the comment. Dates go out low byte
// first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void QORProfConditionHistory::ToImage(conditionLoadType& image) const {
  PutText(image.data(), condition::kCondition, m_Condition);
  PutU32(image.data(), condition::kStartDate, m_StartDate);
  PutU32(image.data(), condition::kEndDate, m_EndDate);
  PutU32(image.data(), condition::kDiagnosedDate, m_DiagnosedDate);
  PutText(image.data(), condition::kComment, m_Comment);
}

// Must read the same fields that ToImage writes; a field added to one has to be added to the
// other.
void QORProfConditionHistory::FromImage(const conditionLoadType& image) {
  GetText(m_Condition, image.data(), condition::kCondition);
  m_StartDate = GetU32(image.data(), condition::kStartDate);
  m_EndDate = GetU32(image.data(), condition::kEndDate);
  m_DiagnosedDate = GetU32(image.data(), condition::kDiagnosedDate);
  LoadComment(*this, image.data(), condition::kComment);
}

std::uint16_t QORProfConditionHistory::Store(std::uint32_t ID, QORProfile* Profile) {
  const int index = StoreRecord<QORProfConditionHistory, conditionLoadType>(
      *this, telvane::store::kConditionList, ID, Profile);
  return index < 0 ? 0 : static_cast<std::uint16_t>(index);
}

// Index counts from zero in key order, not in order of entry, and any later Store or Delete for
// this person may shift it.
TBoolean QORProfConditionHistory::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return LoadRecord<conditionLoadType>(*this, telvane::store::kConditionList, ID, Index, Profile);
}

// The record to remove is picked by ID and Index alone; this object's own members are neither
// compared nor changed.
TBoolean QORProfConditionHistory::Delete(std::uint32_t ID, std::uint16_t Index,
                                         QORProfile* Profile) {
  return DeleteRecord(telvane::store::kConditionList, ID, Index, Profile);
}

// ---------------------------------------------------------------- medications

QORProfMedication::QORProfMedication() : m_StartDate(0), m_EndDate(0) {
  CopyText(m_DrugName, " ");
  SetComment(" ");
}

void QORProfMedication::SetDrugName(const char* in_DrugName) { CopyText(m_DrugName, in_DrugName); }

// A null comment is allowed and leaves the empty text, from which the short form is then made.
void QORProfMedication::SetComment(const char* in_Comment) {
  CopyText(m_Comment, in_Comment);
  SetShortComment(m_ShortComment, m_Comment);  // of what is kept, as Load makes it
}

void QORProfMedication::ToImage(medicationLoadType& image) const {
  PutText(image.data(), medication::kDrugName, m_DrugName);
  PutU32(image.data(), medication::kStartDate, m_StartDate);
  PutU32(image.data(), medication::kEndDate, m_EndDate);
  PutText(image.data(), medication::kComment, m_Comment);
}

// The comment comes last through LoadComment, which also refreshes m_ShortComment, so no short
// form of an earlier record is left behind.
void QORProfMedication::FromImage(const medicationLoadType& image) {
  GetText(m_DrugName, image.data(), medication::kDrugName);
  m_StartDate = GetU32(image.data(), medication::kStartDate);
  m_EndDate = GetU32(image.data(), medication::kEndDate);
  LoadComment(*this, image.data(), medication::kComment);
}

// Returns a flag, not the place in the list: index 0 and index 5 both give 1, and -1 gives 0.
std::uint16_t QORProfMedication::Store(std::uint32_t ID, QORProfile* Profile) {
  return StoreRecord<QORProfMedication, medicationLoadType>(*this, telvane::store::kMedicationList,
                                                            ID, Profile) < 0
             ? 0
             : 1;
}

TBoolean QORProfMedication::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return LoadRecord<medicationLoadType>(*this, telvane::store::kMedicationList, ID, Index, Profile);
}

TBoolean QORProfMedication::Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return DeleteRecord(telvane::store::kMedicationList, ID, Index, Profile);
}

// ---------------------------------------------------------------- drug allergies

QORProfDrugAllergy::QORProfDrugAllergy() {
  CopyText(m_DrugName, " ");
  SetComment(" ");
}

void QORProfDrugAllergy::SetDrugName(const char* in_DrugName) { CopyText(m_DrugName, in_DrugName); }

void QORProfDrugAllergy::SetComment(const char* in_Comment) {
  CopyText(m_Comment, in_Comment);
  SetShortComment(m_ShortComment, m_Comment);  // of what is kept, as Load makes it
}

// PutText zeroes the rest of each field behind the text, so no leftover bytes of a longer name
// reach the store.
void QORProfDrugAllergy::ToImage(drugAllergyLoadType& image) const {
  PutText(image.data(), drug_allergy::kDrugName, m_DrugName);
  PutText(image.data(), drug_allergy::kComment, m_Comment);
}

void QORProfDrugAllergy::FromImage(const drugAllergyLoadType& image) {
  GetText(m_DrugName, image.data(), drug_allergy::kDrugName);
  LoadComment(*this, image.data(), drug_allergy::kComment);
}

// Gives 1 for a stored record wherever it landed, 0 for none. The same drug may be stored twice,
// as equal keys are not refused.
std::uint16_t QORProfDrugAllergy::Store(std::uint32_t ID, QORProfile* Profile) {
  return StoreRecord<QORProfDrugAllergy, drugAllergyLoadType>(
             *this, telvane::store::kDrugAllergyList, ID, Profile) < 0
             ? 0
             : 1;
}

TBoolean QORProfDrugAllergy::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return LoadRecord<drugAllergyLoadType>(*this, telvane::store::kDrugAllergyList, ID, Index,
                                         Profile);
}

TBoolean QORProfDrugAllergy::Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return DeleteRecord(telvane::store::kDrugAllergyList, ID, Index, Profile);
}

// ---------------------------------------------------------------- vaccinations

QORProfVaccination::QORProfVaccination() : m_Date(0), m_RenewalDate(0) {
  CopyText(m_Vaccination, " ");
  SetComment(" ");
}

// Case counts in the sort, which compares bytes: "Zoster" comes before "flu".
void QORProfVaccination::SetVaccination(const char* in_Vaccination) {
  CopyText(m_Vaccination, in_Vaccination);
}

void QORProfVaccination::SetComment(const char* in_Comment) {
  CopyText(m_Comment, in_Comment);
  SetShortComment(m_ShortComment, m_Comment);  // of what is kept, as Load makes it
}

void QORProfVaccination::ToImage(vaccinationLoadType& image) const {
  PutText(image.data(), vaccination::kVaccination, m_Vaccination);
  PutU32(image.data(), vaccination::kDate, m_Date);
  PutU32(image.data(), vaccination::kRenewalDate, m_RenewalDate);
  PutText(image.data(), vaccination::kComment, m_Comment);
}

// Texts end in a NUL even if the stored field has none, because GetText takes at most one
// character less than the member holds.
void QORProfVaccination::FromImage(const vaccinationLoadType& image) {
  GetText(m_Vaccination, image.data(), vaccination::kVaccination);
  m_Date = GetU32(image.data(), vaccination::kDate);
  m_RenewalDate = GetU32(image.data(), vaccination::kRenewalDate);
  LoadComment(*this, image.data(), vaccination::kComment);
}

// The index from the list rules is reduced to 1 for stored and 0 for not stored.
std::uint16_t QORProfVaccination::Store(std::uint32_t ID, QORProfile* Profile) {
  return StoreRecord<QORProfVaccination, vaccinationLoadType>(
             *this, telvane::store::kVaccinationList, ID, Profile) < 0
             ? 0
             : 1;
}

TBoolean QORProfVaccination::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return LoadRecord<vaccinationLoadType>(*this, telvane::store::kVaccinationList, ID, Index,
                                         Profile);
}

TBoolean QORProfVaccination::Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return DeleteRecord(telvane::store::kVaccinationList, ID, Index, Profile);
}
