// The four health history records: condition, medication, drug allergy and
// vaccination. Each is a list kind of its own; the list rules do the rest.
#include "store/layout.h"
#include "store/list_rules.h"
#include "store/ppstore.h"

using telvane::store::CopyText;
using telvane::store::GetText;
using telvane::store::GetU32;
using telvane::store::KeyField;
using telvane::store::ListKind;
using telvane::store::ListRules;
using telvane::store::PutText;
using telvane::store::PutU32;

namespace {

// In every history record the key is the name text at offset 0.
template <typename Record, typename Image, std::size_t KeyWidth>
int StoreRecord(const Record& record, const ListKind& kind, const char (&)[KeyWidth],
                std::uint32_t id, QORProfile* profile) {
  Image image;
  record.ToImage(image);
  return ListRules::Store(kind, id, profile, image.data(), KeyField{0, KeyWidth});
}

template <typename Image, typename Record>
TBoolean LoadRecord(Record& record, const ListKind& kind, std::uint32_t id, std::uint16_t index,
                    QORProfile* profile) {
  Image image{};
  if (!ListRules::Load(kind, id, index, profile, image.data())) return False;
  record.FromImage(image);
  return True;
}

TBoolean DeleteRecord(const ListKind& kind, std::uint32_t id, std::uint16_t index,
                      QORProfile* profile) {
  return ListRules::Delete(kind, id, index, profile) ? True : False;
}

// The comment passes through the setter so that its short form is made anew.
template <typename Record>
void LoadComment(Record& record, const std::uint8_t* image, std::size_t offset) {
  char comment[256];
  GetText(comment, image, offset);
  record.SetComment(comment);
}

}  // namespace

// ---------------------------------------------------------------- conditions

QORProfConditionHistory::QORProfConditionHistory() : m_StartDate(0), m_EndDate(0), m_DiagnosedDate(0) {
  CopyText(m_Condition, " ");
  SetComment(" ");
}

void QORProfConditionHistory::SetCondition(const char* in_Condition) { CopyText(m_Condition, in_Condition); }

void QORProfConditionHistory::SetComment(const char* in_Comment) {
  CopyText(m_Comment, in_Comment);
  SetShortComment(m_ShortComment, m_Comment);  // of what is kept, as Load makes it
}

void QORProfConditionHistory::ToImage(conditionLoadType& image) const {
  PutText(image.data(), 0, m_Condition);
  PutU32(image.data(), 64, m_StartDate);
  PutU32(image.data(), 68, m_EndDate);
  PutU32(image.data(), 72, m_DiagnosedDate);
  PutText(image.data(), 76, m_Comment);
}

void QORProfConditionHistory::FromImage(const conditionLoadType& image) {
  GetText(m_Condition, image.data(), 0);
  m_StartDate = GetU32(image.data(), 64);
  m_EndDate = GetU32(image.data(), 68);
  m_DiagnosedDate = GetU32(image.data(), 72);
  LoadComment(*this, image.data(), 76);
}

std::uint16_t QORProfConditionHistory::Store(std::uint32_t ID, QORProfile* Profile) {
  const int index = StoreRecord<QORProfConditionHistory, conditionLoadType>(
      *this, telvane::store::kConditionList, m_Condition, ID, Profile);
  return index < 0 ? 0 : static_cast<std::uint16_t>(index);
}

TBoolean QORProfConditionHistory::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return LoadRecord<conditionLoadType>(*this, telvane::store::kConditionList, ID, Index, Profile);
}

TBoolean QORProfConditionHistory::Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return DeleteRecord(telvane::store::kConditionList, ID, Index, Profile);
}

// ---------------------------------------------------------------- medications

QORProfMedication::QORProfMedication() : m_StartDate(0), m_EndDate(0) {
  CopyText(m_DrugName, " ");
  SetComment(" ");
}

void QORProfMedication::SetDrugName(const char* in_DrugName) { CopyText(m_DrugName, in_DrugName); }

void QORProfMedication::SetComment(const char* in_Comment) {
  CopyText(m_Comment, in_Comment);
  SetShortComment(m_ShortComment, m_Comment);  // of what is kept, as Load makes it
}

void QORProfMedication::ToImage(medicationLoadType& image) const {
  PutText(image.data(), 0, m_DrugName);
  PutU32(image.data(), 256, m_StartDate);
  PutU32(image.data(), 260, m_EndDate);
  PutText(image.data(), 264, m_Comment);
}

void QORProfMedication::FromImage(const medicationLoadType& image) {
  GetText(m_DrugName, image.data(), 0);
  m_StartDate = GetU32(image.data(), 256);
  m_EndDate = GetU32(image.data(), 260);
  LoadComment(*this, image.data(), 264);
}

std::uint16_t QORProfMedication::Store(std::uint32_t ID, QORProfile* Profile) {
  return StoreRecord<QORProfMedication, medicationLoadType>(
             *this, telvane::store::kMedicationList, m_DrugName, ID, Profile) < 0 ? 0 : 1;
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

void QORProfDrugAllergy::ToImage(drugAllergyLoadType& image) const {
  PutText(image.data(), 0, m_DrugName);
  PutText(image.data(), 256, m_Comment);
}

void QORProfDrugAllergy::FromImage(const drugAllergyLoadType& image) {
  GetText(m_DrugName, image.data(), 0);
  LoadComment(*this, image.data(), 256);
}

std::uint16_t QORProfDrugAllergy::Store(std::uint32_t ID, QORProfile* Profile) {
  return StoreRecord<QORProfDrugAllergy, drugAllergyLoadType>(
             *this, telvane::store::kDrugAllergyList, m_DrugName, ID, Profile) < 0 ? 0 : 1;
}

TBoolean QORProfDrugAllergy::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return LoadRecord<drugAllergyLoadType>(*this, telvane::store::kDrugAllergyList, ID, Index, Profile);
}

TBoolean QORProfDrugAllergy::Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return DeleteRecord(telvane::store::kDrugAllergyList, ID, Index, Profile);
}

// ---------------------------------------------------------------- vaccinations

QORProfVaccination::QORProfVaccination() : m_Date(0), m_RenewalDate(0) {
  CopyText(m_Vaccination, " ");
  SetComment(" ");
}

void QORProfVaccination::SetVaccination(const char* in_Vaccination) { CopyText(m_Vaccination, in_Vaccination); }

void QORProfVaccination::SetComment(const char* in_Comment) {
  CopyText(m_Comment, in_Comment);
  SetShortComment(m_ShortComment, m_Comment);  // of what is kept, as Load makes it
}

void QORProfVaccination::ToImage(vaccinationLoadType& image) const {
  PutText(image.data(), 0, m_Vaccination);
  PutU32(image.data(), 128, m_Date);
  PutU32(image.data(), 132, m_RenewalDate);
  PutText(image.data(), 136, m_Comment);
}

void QORProfVaccination::FromImage(const vaccinationLoadType& image) {
  GetText(m_Vaccination, image.data(), 0);
  m_Date = GetU32(image.data(), 128);
  m_RenewalDate = GetU32(image.data(), 132);
  LoadComment(*this, image.data(), 136);
}

std::uint16_t QORProfVaccination::Store(std::uint32_t ID, QORProfile* Profile) {
  return StoreRecord<QORProfVaccination, vaccinationLoadType>(
             *this, telvane::store::kVaccinationList, m_Vaccination, ID, Profile) < 0 ? 0 : 1;
}

TBoolean QORProfVaccination::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return LoadRecord<vaccinationLoadType>(*this, telvane::store::kVaccinationList, ID, Index, Profile);
}

TBoolean QORProfVaccination::Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return DeleteRecord(telvane::store::kVaccinationList, ID, Index, Profile);
}
