// Every stored field of the personal record and of each list kind, by the
// name of the record's member and what it holds, in the order of the stored
// layout (store/format.h), for those that look at records field by field.
#pragma once

#include <initializer_list>

#include "store/format.h"

namespace telvane::store {

struct NamedField {
  enum Type {
    kText,  // Windows-1252, up to its NUL
    kDate,  // u32, a numeric date; 0 no date
    kFlag,  // i16, 1 yes, 0 no
    kKind,  // i16, the contact kind (ePhoneNumberType)
  };
  const char* name;  // the member's name, e.g. "m_Condition"
  format::Field field;
  Type type;
};

namespace record_fields {

namespace base = format::contact_base;

// The contact base without its kind, which the personal record does not
// keep; then the personal record's own.
inline constexpr NamedField kPersonal[] = {
    {"m_WorkPhone", base::kWorkPhone, NamedField::kText},
    {"m_OtherPhone", base::kOtherPhone, NamedField::kText},
    {"m_FirstName", base::kFirstName, NamedField::kText},
    {"m_LastName", base::kLastName, NamedField::kText},
    {"m_StreetAddr", base::kStreetAddr, NamedField::kText},
    {"m_City", base::kCity, NamedField::kText},
    {"m_State", base::kState, NamedField::kText},
    {"m_ZipCode", base::kZipCode, NamedField::kText},
    {"m_SSN", format::personal::kSSN, NamedField::kText},
    {"m_Gender", format::personal::kGender, NamedField::kText},
    {"m_MedicareID", format::personal::kMedicareID, NamedField::kText},
    {"m_BirthdateMonth", format::personal::kBirthdateMonth, NamedField::kText},
    {"m_BirthdateDay", format::personal::kBirthdateDay, NamedField::kText},
    {"m_BirthdateYear", format::personal::kBirthdateYear, NamedField::kText},
    {"m_Pregnant", format::personal::kPregnant, NamedField::kFlag},
    {"m_Breastfeeding", format::personal::kBreastfeeding, NamedField::kFlag},
};

inline constexpr NamedField kContact[] = {
    {"m_Type", base::kType, NamedField::kKind},
    {"m_WorkPhone", base::kWorkPhone, NamedField::kText},
    {"m_OtherPhone", base::kOtherPhone, NamedField::kText},
    {"m_FirstName", base::kFirstName, NamedField::kText},
    {"m_LastName", base::kLastName, NamedField::kText},
    {"m_StreetAddr", base::kStreetAddr, NamedField::kText},
    {"m_City", base::kCity, NamedField::kText},
    {"m_State", base::kState, NamedField::kText},
    {"m_ZipCode", base::kZipCode, NamedField::kText},
    {"m_ClinicName", format::contact::kClinicName, NamedField::kText},
    {"m_PracticeType", format::contact::kPracticeType, NamedField::kText},
    {"m_Relationship", format::contact::kRelationship, NamedField::kText},
    {"m_Comment1", format::contact::kComment1, NamedField::kText},
    {"m_Comment2", format::contact::kComment2, NamedField::kText},
    {"m_InsuranceCo", format::contact::kInsuranceCo, NamedField::kText},
    {"m_InsuranceType", format::contact::kInsuranceType, NamedField::kText},
    {"m_PolicyNumber", format::contact::kPolicyNumber, NamedField::kText},
};

inline constexpr NamedField kCondition[] = {
    {"m_Condition", format::condition::kCondition, NamedField::kText},
    {"m_StartDate", format::condition::kStartDate, NamedField::kDate},
    {"m_EndDate", format::condition::kEndDate, NamedField::kDate},
    {"m_DiagnosedDate", format::condition::kDiagnosedDate, NamedField::kDate},
    {"m_Comment", format::condition::kComment, NamedField::kText},
};

inline constexpr NamedField kMedication[] = {
    {"m_DrugName", format::medication::kDrugName, NamedField::kText},
    {"m_StartDate", format::medication::kStartDate, NamedField::kDate},
    {"m_EndDate", format::medication::kEndDate, NamedField::kDate},
    {"m_Comment", format::medication::kComment, NamedField::kText},
};

inline constexpr NamedField kDrugAllergy[] = {
    {"m_DrugName", format::drug_allergy::kDrugName, NamedField::kText},
    {"m_Comment", format::drug_allergy::kComment, NamedField::kText},
};

inline constexpr NamedField kVaccination[] = {
    {"m_Vaccination", format::vaccination::kVaccination, NamedField::kText},
    {"m_Date", format::vaccination::kDate, NamedField::kDate},
    {"m_RenewalDate", format::vaccination::kRenewalDate, NamedField::kDate},
    {"m_Comment", format::vaccination::kComment, NamedField::kText},
};

}  // namespace record_fields
}  // namespace telvane::store
