/*
 * Turns the current person row and that person's rows in five child tables into records of the
 * profile store. UpdatePersonInfo comes first, because the id it hands back is what the five list
 * conversions store their records under. Each of those opens its recordset for one person, walks
 * it to the end, fills a record from every row, stores it and tells a ListCount whether the store
 * took it. A RowCheck made for each row is shown the source values beside the stored fields, which
 * is how differences reach the report. The recordsets and the report are shared by all the
 * conversions.
 */
#include "convert/table_conversions.h"

#include <cstdio>
#include <string>

#include "convert/report.h"
#include "convert/row_check.h"
#include "source/data_source.h"
#include "store/ppstore.h"

namespace telvane::convert {

// Sort and filter are set before Open because the query is built from them when the recordset
// opens.
void TableConversions::OpenForPerson(CRecordset* set, std::int16_t nPerson) {
  set->m_strSort = "PPNum";
  // Eight characters hold any 16-bit number: the longest, "-32768", takes six and the terminating
  // zero a seventh.
  char szPPNum[8];
  std::snprintf(szPPNum, sizeof szPPNum, "%d", static_cast<int>(nPerson));
  CString szFilter("PPNum = ");
  szFilter += szPPNum;
  set->m_strFilter = szFilter;
  if (set->Open(CRecordset::snapshot, nullptr, CRecordset::none)) return;
  // Nothing in these conversions catches this, so it ends the list being converted and leaves
  // through the calling Update method.
  throw RunStopped(
      std::string("The data source \"") + kDataSourceName + "\" could not be opened while person " +
      std::to_string(nPerson) +
      " was converted, so the conversion stopped there.\n"
      "Make sure the data source is defined and reachable, then start the conversion again.");
}

// Reads the row the person recordset stands on and neither moves nor closes it. The result goes
// out through `id`, where 0 means that the person was not added.
void TableConversions::UpdatePersonInfo(QORProfile* Profile, std::uint32_t* id) {
  QORProfPersonalInfo PersonalInfo;
  CAccPISet* s = sets_.persons;
  // Declared before `row`, which keeps to its address, so that it is destroyed after `row`.
  TimesOnDates times(m_pReport, s);
  RowCheck row(m_pReport, s, &times);
  PersonalInfo.SetFirstName(s->m_PPPIFirstName);
  // Each Text call follows its setter: it is given the source text and the field as the setter
  // left it, and before the setter the field would not yet hold this row's value.
  row.Text(s->m_PPPIFirstName, PersonalInfo.m_FirstName);
  PersonalInfo.SetLastName(s->m_PPPILastName);
  row.Text(s->m_PPPILastName, PersonalInfo.m_LastName);
  PersonalInfo.SetStreetAddr(s->m_PPPIStreet);
  row.Text(s->m_PPPIStreet, PersonalInfo.m_StreetAddr);
  PersonalInfo.SetCity(s->m_PPPICity);
  row.Text(s->m_PPPICity, PersonalInfo.m_City);
  PersonalInfo.SetState(s->m_PPPIState);
  row.Text(s->m_PPPIState, PersonalInfo.m_State);
  PersonalInfo.SetZipCode(s->m_PPPIZip);
  row.Text(s->m_PPPIZip, PersonalInfo.m_ZipCode);
  PersonalInfo.SetOtherPhone(s->m_PPPIHomePhone);
  row.Text(s->m_PPPIHomePhone, PersonalInfo.m_OtherPhone);
  PersonalInfo.SetWorkPhone(s->m_PPPIWorkPhone);
  row.Text(s->m_PPPIWorkPhone, PersonalInfo.m_WorkPhone);
  PersonalInfo.SetSSN(s->m_PPPISocSec);
  row.Text(s->m_PPPISocSec, PersonalInfo.m_SSN);
  // One yes/no column decides: yes gives "F" and anything else "M", so no third value can arise.
  PersonalInfo.SetGender(row.YesNo(s->m_PPPIFemale) ? "F" : "M");
  PersonalInfo.SetMedicareID(s->m_PPPIMedicareID);
  row.Text(s->m_PPPIMedicareID, PersonalInfo.m_MedicareID);
  DateTexts birth;
  // The three parts are used only when DateParts reports success; otherwise each part is passed as
  // a single blank.
  if (row.DateParts(s->m_PPPIDateOfBirth, birth)) {
    PersonalInfo.SetBirthdate(birth.szMonth, birth.szDay, birth.szYear);
  } else {
    PersonalInfo.SetBirthdate(" ", " ", " ");
  }
  PersonalInfo.SetPregnant(row.YesNo(s->m_PPPIPregnant) ? "Y" : "N");
  PersonalInfo.SetBreastfeeding(row.YesNo(s->m_PPPIBreastFeeding) ? "Y" : "N");

  *id = Profile->AddPerson(&PersonalInfo);
  // Store needs the id that AddPerson gave, so it runs only for a person who was added.
  if (*id != 0) {
    PersonalInfo.Store(*id, Profile);
  } else {
    row.Discard();  // nothing of the person is stored: one item says so
  }
}

void TableConversions::UpdatePhone(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) {
  CAccPHSet* s = sets_.contacts;
  // Set up before the open, so that the early return for an empty list and any exception also pass
  // through it.
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
  // Made before the test for an empty list, so a person without contacts has a count too. The
  // member pointer picks the total this list belongs to.
  ListCount list(m_pReport, s, "contacts", &StoredCounts::contacts);
  // Both ends at once means that the recordset has no rows.
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPPHNum, s->m_PPPHName);
    // Every row starts from a fresh entry, so nothing of one contact reaches
    // the next.
    QORProfPhoneNumbers PhoneNumber;
    PhoneNumber.SetWorkPhone(s->m_PPPHWorkPhone);
    row.Text(s->m_PPPHWorkPhone, PhoneNumber.m_WorkPhone);
    PhoneNumber.SetOtherPhone(s->m_PPPHHomePhone);
    row.Text(s->m_PPPHHomePhone, PhoneNumber.m_OtherPhone);
    PhoneNumber.SetStreetAddr(s->m_PPPHStreet);
    row.Text(s->m_PPPHStreet, PhoneNumber.m_StreetAddr);
    PhoneNumber.SetCity(s->m_PPPHCity);
    row.Text(s->m_PPPHCity, PhoneNumber.m_City);
    PhoneNumber.SetState(s->m_PPPHState);
    row.Text(s->m_PPPHState, PhoneNumber.m_State);
    PhoneNumber.SetZipCode(s->m_PPPHZip);
    row.Text(s->m_PPPHZip, PhoneNumber.m_ZipCode);

    // An unknown type text keeps the fresh entry's kind, a practitioner.
    ePhoneNumberType kind = eMedicalPractioner;
    // The comparison is exact: "emergency contact" in small letters matches none of the three and
    // is handled as unknown.
    if (std::string(s->m_PPPHType) == "Medical Practitioner") {
      kind = eMedicalPractioner;
    } else if (std::string(s->m_PPPHType) == "Emergency Contact") {
      kind = eEmergencyContact;
    } else if (std::string(s->m_PPPHType) == "Insurance Info") {
      kind = eInsuranceInfo;
    } else {
      row.UnknownContactType(s->m_PPPHType);
    }
    PhoneNumber.SetType(kind);
    // The same four source columns mean different things by kind. The clinic column, for example,
    // becomes the relationship of an emergency contact, the first name of an insurance contact and
    // the clinic name of a practitioner.
    switch (kind) {
      case eEmergencyContact:
        PhoneNumber.SetFirstName(s->m_PPPHName);
        row.Text(s->m_PPPHName, PhoneNumber.m_FirstName);
        PhoneNumber.SetRelationship(s->m_PPPHClinic);
        row.Text(s->m_PPPHClinic, PhoneNumber.m_Relationship);
        PhoneNumber.SetComment1(s->m_PPPHOccupation);
        row.Text(s->m_PPPHOccupation, PhoneNumber.m_Comment1);
        PhoneNumber.SetComment2(s->m_PPPHPolicyNum);
        row.Text(s->m_PPPHPolicyNum, PhoneNumber.m_Comment2);
        break;
      case eInsuranceInfo:
        // The company takes the name column here, and it is also the text by which the
        // verification matches insurance contacts.
        PhoneNumber.SetInsuranceCo(s->m_PPPHName);
        row.Text(s->m_PPPHName, PhoneNumber.m_InsuranceCo);
        PhoneNumber.SetFirstName(s->m_PPPHClinic);
        row.Text(s->m_PPPHClinic, PhoneNumber.m_FirstName);
        PhoneNumber.SetInsuranceType(s->m_PPPHOccupation);
        row.Text(s->m_PPPHOccupation, PhoneNumber.m_InsuranceType);
        PhoneNumber.SetPolicyNumber(s->m_PPPHPolicyNum);
        row.Text(s->m_PPPHPolicyNum, PhoneNumber.m_PolicyNumber);
        break;
      // Takes practitioners and, through the preset kind, rows of unknown type.
      default:
        PhoneNumber.SetFirstName(s->m_PPPHName);
        row.Text(s->m_PPPHName, PhoneNumber.m_FirstName);
        PhoneNumber.SetClinicName(s->m_PPPHClinic);
        row.Text(s->m_PPPHClinic, PhoneNumber.m_ClinicName);
        PhoneNumber.SetPracticeType(s->m_PPPHOccupation);
        row.Text(s->m_PPPHOccupation, PhoneNumber.m_PracticeType);
        PhoneNumber.SetComment1(s->m_PPPHPolicyNum);
        row.Text(s->m_PPPHPolicyNum, PhoneNumber.m_Comment1);
        break;
    }
    list.Stored(PhoneNumber.Store(id, Profile) != 0, row);
    // Last in the loop, since the fields of `s` then hold the next row.
    s->MoveNext();
  }
  s->Close();
}

void TableConversions::UpdateCondition(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                       std::int16_t* nStrCount) {
  // One object serves all rows, so every field must be set again for each row, even from an empty
  // column. Contacts differ: their kinds fill different fields, hence a fresh entry there.
  QORProfConditionHistory Condition;
  CAccCHSet* s = sets_.conditions;
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
  ListCount list(m_pReport, s, "conditions", &StoredCounts::conditions);
  // Lives across the whole list and is shared by the checks of all its rows.
  TimesOnDates times(m_pReport, s);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPCHNum, s->m_PPCHCondition, &times);
    Condition.SetCondition(s->m_PPCHCondition);
    row.Text(s->m_PPCHCondition, Condition.m_Condition);
    // Dates pass through the row check on their way to the setter, unlike texts, which are
    // compared afterwards.
    Condition.SetStartDate(row.Date(s->m_PPCHStartDate));
    Condition.SetDiagnosedDate(row.Date(s->m_PPCHDiagDate));
    Condition.SetEndDate(row.Date(s->m_PPCHEndDate));
    Condition.SetComment(s->m_PPCHComment);
    row.Text(s->m_PPCHComment, Condition.m_Comment);
    row.Comment(s->m_PPCHComment);
    // Store gives the record's place, 0 also when the list was full: whether
    // it took the record is read from the count.
    const std::int16_t before = Profile->GetNumConditions(id);
    Condition.Store(id, Profile);
    // With 3 conditions before, a count of 4 afterwards means stored; a count still at 3 means the
    // list did not take the record.
    list.Stored(Profile->GetNumConditions(id) > before, row);
    // Gets the row and not the comment text, so the row must have been shown the comment first.
    CountLongComments(row, nStrCount);
    s->MoveNext();
  }
  s->Close();
}

// This table gives no dates, so no TimesOnDates is needed.
void TableConversions::UpdateDrugAllergy(QORProfile* Profile, std::int16_t nPerson,
                                         std::uint32_t id, std::int16_t* nStrCount) {
  QORProfDrugAllergy DrugAllergy;
  CAccDASet* s = sets_.allergies;
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
  ListCount list(m_pReport, s, "drug allergies", &StoredCounts::allergies);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPDANum, s->m_PPDADrugName);
    DrugAllergy.SetDrugName(s->m_PPDADrugName);
    row.Text(s->m_PPDADrugName, DrugAllergy.m_DrugName);
    DrugAllergy.SetComment(s->m_PPDAComment);
    row.Text(s->m_PPDAComment, DrugAllergy.m_Comment);
    row.Comment(s->m_PPDAComment);
    // Here the result of Store itself decides: 0 counts as not stored.
    list.Stored(DrugAllergy.Store(id, Profile) != 0, row);
    CountLongComments(row, nStrCount);
    s->MoveNext();
  }
  s->Close();
}

// Fills the medication list; each row gives a drug name, the dates it was started and stopped, and
// a comment.
void TableConversions::UpdateMedicalHist(QORProfile* Profile, std::int16_t nPerson,
                                         std::uint32_t id, std::int16_t* nStrCount) {
  QORProfMedication Medication;
  CAccMHSet* s = sets_.medications;
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
  ListCount list(m_pReport, s, "medications", &StoredCounts::medications);
  TimesOnDates times(m_pReport, s);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPMHNum, s->m_PPMHDrugName, &times);
    Medication.SetDrugName(s->m_PPMHDrugName);
    row.Text(s->m_PPMHDrugName, Medication.m_DrugName);
    Medication.SetStartDate(row.Date(s->m_PPMHStartedTaking));
    Medication.SetEndDate(row.Date(s->m_PPMHStoppedTaking));
    Medication.SetComment(s->m_PPMHComment);
    row.Text(s->m_PPMHComment, Medication.m_Comment);
    row.Comment(s->m_PPMHComment);
    list.Stored(Medication.Store(id, Profile) != 0, row);
    CountLongComments(row, nStrCount);
    s->MoveNext();
  }
  s->Close();
}

// Vaccinations carry no comment, so there is no counter for long ones among the parameters.
void TableConversions::UpdateVaccinations(QORProfile* Profile, std::int16_t nPerson,
                                          std::uint32_t id) {
  QORProfVaccination Vaccination;
  CAccVHSet* s = sets_.vaccinations;
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
  ListCount list(m_pReport, s, "vaccinations", &StoredCounts::vaccinations);
  TimesOnDates times(m_pReport, s);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    // The vaccine's type text serves both as the row's name in the check and as the stored name.
    RowCheck row(m_pReport, s, s->m_PPVHNum, s->m_PPVHType, &times);
    Vaccination.SetVaccination(s->m_PPVHType);
    row.Text(s->m_PPVHType, Vaccination.m_Vaccination);
    Vaccination.SetDate(row.Date(s->m_PPVHDateReceived));
    Vaccination.SetRenewalDate(row.Date(s->m_PPVHRenewalDate));
    list.Stored(Vaccination.Store(id, Profile) != 0, row);
    s->MoveNext();
  }
  s->Close();
}

}  // namespace telvane::convert
