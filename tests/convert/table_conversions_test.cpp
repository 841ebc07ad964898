// The per-table conversions in-process, on a real source (SQLite through the
// driver manager and its ODBC driver) and a real store file: what the rows of
// each table become in the store, what the report says of what the store
// keeps differently, and a conversion into a new store held in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "convert/report.h"
#include "convert/table_conversions.h"
#include "demo/source_tables.h"
#include "store/ppstore.h"
#include "tests/support/odbc_source.h"
#include "tests/support/temp_dir.h"
#include "tools/qordump.h"

namespace telvane::test {
namespace {

using convert::ConversionReport;
using convert::TableConversions;

// The six recordsets of a source and the conversions over them, each
// recordset with a connection of its own.
struct Sources {
  CAccPISet persons;
  CAccPHSet contacts;
  CAccCHSet conditions;
  CAccDASet allergies;
  CAccMHSet medications;
  CAccVHSet vaccinations;
  TableConversions conversions{
      {nullptr, &persons, &contacts, &conditions, &allergies, &medications, &vaccinations}};

  // Converts every person of the source, in key order, as a run does:
  // the person's record, then the five lists; the long-comment count.
  std::int16_t ConvertAll(QORProfile& profile, ConversionReport* report) {
    conversions.SetReport(report);
    std::int16_t nStrCount = 0;
    persons.m_strSort = "PPNum";
    EXPECT_TRUE(persons.Open(CRecordset::snapshot, nullptr, CRecordset::none));
    while (!persons.IsEOF()) {
      if (report != nullptr) report->BeginPerson(persons.m_PPNum, persons.m_PPPIFirstName.str());
      std::uint32_t id = 0;
      conversions.UpdatePersonInfo(&profile, &id);
      if (id != 0) {
        conversions.UpdateLists(&profile, persons.m_PPNum, id, &nStrCount);
        if (report != nullptr) ++report->Counts().persons;
      }
      if (report != nullptr) report->EndPerson();
      persons.MoveNext();
    }
    persons.Close();
    conversions.SetReport(nullptr);
    return nStrCount;
  }
};

// The store's records as qordump shows them, without the fields that hold
// no text (" " or ""): the lines that say what each row became.
std::string StoredFields(const std::string& store) {
  std::ostringstream out, err;
  EXPECT_EQ(qordump::DumpStore(store, {}, out, err), qordump::kOk) << err.str();
  std::istringstream lines(out.str());
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with("\" \"") || line.ends_with("\"\"") || line.empty()) continue;
    kept += line + "\n";
  }
  return kept;
}

TEST(TableConversions, EveryTableOfAPersonBecomesItsRecords) {
  // One row of every table, each column given; contacts of the three types
  // and one of a type the store does not know, each of which puts the
  // source's four name columns into other fields.
  OdbcSource source(std::string(kSourceSchemaSql) + R"sql(
INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName, PPPIFemale, PPPISocSec, PPPIMedicareID,
  PPPIStreet, PPPICity, PPPIState, PPPIZip, PPPIHomePhone, PPPIWorkPhone, PPPIPregnant, PPPIBreastFeeding,
  PPPIDateOfBirth)
  VALUES (1, 'Ann', 'Lee', 1, '123-45-6789', 'M-1', '1 Elm St', 'Salem', 'OR', '97301', '555-0101',
  '555-0102', 0, 1, '1950-03-07');
INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (2, 'Bob', 'Lee');
INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHType, PPPHName, PPPHClinic, PPPHOccupation, PPPHPolicyNum,
  PPPHStreet, PPPHCity, PPPHState, PPPHZip, PPPHWorkPhone, PPPHHomePhone) VALUES
  (1, 1, 'Medical Practitioner', 'Dr Kay', 'Elm Clinic', 'GP', 'note', 's1', 'c1', 'S1', 'z1', 'w1', 'h1'),
  (1, 2, 'Emergency Contact', 'Ruth', 'sister', 'nurse', 'call late', 's2', 'c2', 'S2', 'z2', 'w2', 'h2'),
  (1, 3, 'Insurance Info', 'Acme', 'Jo Agent', 'dental', 'P-77', 's3', 'c3', 'S3', 'z3', 'w3', 'h3'),
  (1, 4, 'Vet', 'Rex', 'Pet Clinic', 'vet', 'n4', 's4', 'c4', 'S4', 'z4', 'w4', 'h4');
INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHComment, PPCHStartDate, PPCHDiagDate,
  PPCHEndDate) VALUES (1, 1, 'Gout', 'left foot', '1990-01-02', '1990-02-03', NULL),
  (2, 2, 'Asthma', NULL, NULL, '1985-06-30', '1999-12-31');
INSERT INTO PPCoreDATable (PPNum, PPDANum, PPDADrugName, PPDAComment) VALUES (1, 1, 'Penicillin', 'rash');
INSERT INTO PPCoreMHTable (PPNum, PPMHNum, PPMHDrugName, PPMHComment, PPMHStartedTaking, PPMHStoppedTaking)
  VALUES (1, 1, 'Aspirin', 'daily', '2001-04-05', '2002-05-06');
INSERT INTO PPCoreVHTable (PPNum, PPVHNum, PPVHType, PPVHDateReceived, PPVHRenewalDate)
  VALUES (1, 1, 'Tetanus', '2000-07-08', '2010-07-08');
)sql");
  TempDir dir;
  const std::string store = dir.file("profiles.qor");
  {
    QORProfile profile(store.c_str(), true);
    ASSERT_FALSE(profile.GetStatus().Failed()) << profile.GetStatus().message;
    Sources sources;
    ConversionReport report;
    EXPECT_EQ(sources.ConvertAll(profile, &report), 0);
    ASSERT_TRUE(profile.Commit()) << profile.GetStatus().message;
    EXPECT_EQ(report.CountsText(),
              "2 persons converted, with 4 contacts, 2 conditions, 1 drug allergy, "
              "1 medication and 1 vaccination.");
    EXPECT_EQ(
        report.ItemsText(),
        "1 thing was stored differently from the source or left out:\n"
        "  person 1 Ann, PPCorePHTable.PPPHType in row PPPHNum 4 \"Rex\": the contact type \"Vet\" is "
        "none of \"Medical Practitioner\", \"Emergency Contact\" and \"Insurance Info\"; stored as a "
        "medical practitioner\n");
  }
  EXPECT_EQ(StoredFields(store), R"(Profile store: 11 blocks
Directory ("NameArra" 1, 1344 bytes): 2 persons, 22 free entries (entries 2-23)
   0  PersonID 1  "Lee", "Ann"
   1  PersonID 2  "Lee", "Bob"
Person 1: "Lee", "Ann" (directory entry 0)
  Counts ("ItmCount", 10 bytes): contacts 4, conditions 1, medications 1, drug allergies 1, vaccinations 1
  Personal ("Personal", 332 bytes)
    WorkPhone       "555-0102"
    OtherPhone      "555-0101"
    FirstName       "Ann"
    LastName        "Lee"
    StreetAddr      "1 Elm St"
    City            "Salem"
    State           "OR"
    ZipCode         "97301"
    SSN             "123-45-6789"
    Gender          "F"
    MedicareID      "M-1"
    BirthdateMonth  "03"
    BirthdateDay    "07"
    BirthdateYear   "50"
    Pregnant        no
    Breastfeeding   yes
  Contacts ("PhoneNum", 5736 bytes): 4 records
    [0]
      Type            medical practitioner
      WorkPhone       "w1"
      OtherPhone      "h1"
      FirstName       "Dr Kay"
      StreetAddr      "s1"
      City            "c1"
      State           "S1"
      ZipCode         "z1"
      ClinicName      "Elm Clinic"
      PracticeType    "GP"
      Comment1        "note"
    [1]
      Type            medical practitioner
      WorkPhone       "w4"
      OtherPhone      "h4"
      FirstName       "Rex"
      StreetAddr      "s4"
      City            "c4"
      State           "S4"
      ZipCode         "z4"
      ClinicName      "Pet Clinic"
      PracticeType    "vet"
      Comment1        "n4"
    [2]
      Type            emergency contact
      WorkPhone       "w2"
      OtherPhone      "h2"
      FirstName       "Ruth"
      StreetAddr      "s2"
      City            "c2"
      State           "S2"
      ZipCode         "z2"
      Relationship    "sister"
      Comment1        "nurse"
      Comment2        "call late"
    [3]
      Type            insurance
      WorkPhone       "w3"
      OtherPhone      "h3"
      FirstName       "Jo Agent"
      StreetAddr      "s3"
      City            "c3"
      State           "S3"
      ZipCode         "z3"
      InsuranceCo     "Acme"
      InsuranceType   "dental"
      PolicyNumber    "P-77"
  Conditions ("CondHist", 332 bytes): 1 record
    [0]
      Condition       "Gout"
      StartDate       1990-01-02
      EndDate         no date
      DiagnosedDate   1990-02-03
      Comment         "left foot"
  Medications ("MedHist", 520 bytes): 1 record
    [0]
      DrugName        "Aspirin"
      StartDate       2001-04-05
      EndDate         2002-05-06
      Comment         "daily"
  Drug allergies ("DrugAll", 512 bytes): 1 record
    [0]
      DrugName        "Penicillin"
      Comment         "rash"
  Vaccinations ("Vacc", 392 bytes): 1 record
    [0]
      Vaccination     "Tetanus"
      Date            2000-07-08
      RenewalDate     2010-07-08
Person 2: "Lee", "Bob" (directory entry 1)
  Counts ("ItmCount", 10 bytes): contacts 0, conditions 1, medications 0, drug allergies 0, vaccinations 0
  Personal ("Personal", 332 bytes)
    FirstName       "Bob"
    LastName        "Lee"
    Gender          "M"
    Pregnant        no
    Breastfeeding   no
  Contacts: none (no "PhoneNum" block)
  Conditions ("CondHist", 332 bytes): 1 record
    [0]
      Condition       "Asthma"
      StartDate       no date
      EndDate         1999-12-31
      DiagnosedDate   1985-06-30
  Medications: none (no "MedHist" block)
  Drug allergies: none (no "DrugAll" block)
  Vaccinations: none (no "Vacc" block)
)");
}

// What the store keeps differently is noted of the rows it took, and only of
// those: a row a full list left out is named among those left out, and what
// would have been cut of it is not said.
TEST(TableConversions, TheReportNamesWhatTheStoreKeepsDifferentlyOfTheRowsItTook) {
  OdbcSource source(std::string(kSourceSchemaSql) + R"sql(
INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName, PPPIState) VALUES (1, 'Ann', 'Lee', 'Oregon');
INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHType, PPPHName, PPPHState)
  WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 47)
  SELECT 1, k, 'Insurance Info', 'Co' || k, CASE WHEN k IN (2, 47) THEN 'Texas' ELSE 'TX' END FROM n;
INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHStartDate, PPCHComment)
  VALUES (1, 7, 'Gout', '1899-12-30', ')sql" +
                    std::string(128, 'c') + R"sql(');
)sql");
  TempDir dir;
  QORProfile profile(dir.file("profiles.qor").c_str(), true);
  Sources sources;
  ConversionReport report;
  EXPECT_EQ(sources.ConvertAll(profile, &report), 1);  // the long comment
  EXPECT_EQ(report.Counts().contacts, 46);
  EXPECT_EQ(
      report.ItemsText(),
      "4 things were stored differently from the source or left out:\n"
      "  person 1 Ann, PPCorePITable.PPPIState: cut from 6 to 2 characters, all the store's field holds\n"
      "  person 1 Ann, PPCorePHTable.PPPHState in row PPPHNum 2 \"Co2\": cut from 5 to 2 characters, all "
      "the store's field holds\n"
      "  person 1 Ann, PPCorePHTable: the list is full: 46 of 47 contacts stored, 1 left out:\n"
      "    row PPPHNum 47 \"Co47\"\n"
      "  person 1 Ann, PPCoreCHTable.PPCHStartDate in row PPCHNum 7 \"Gout\": the zero date 1899-12-30 "
      "(a time of day without a date); stored as no date\n"
      "For information:\n"
      "  person 1 Ann: 1 comment longer than the 127 characters the new Calvendra shows "
      "(PPCoreCHTable.PPCHComment 1), stored whole (\"Print\" in the Personal Profile section shows them)\n");
}

// Converting into a new store that is held and never committed, as a check
// of an existing store against its source does: the records are there to be
// read, and no file is made.
TEST(TableConversions, ANewStoreHeldInMemoryTakesTheConversionAndMakesNoFile) {
  OdbcSource source(std::string(kSourceSchemaSql) + R"sql(
INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (3, 'Ann', 'Lee'), (5, 'Bob', 'Ray');
INSERT INTO PPCoreMHTable (PPNum, PPMHNum, PPMHDrugName) VALUES (5, 1, 'Aspirin'), (5, 2, 'Ibuprofen');
INSERT INTO PPCoreVHTable (PPNum, PPVHNum, PPVHType) VALUES (3, 1, 'Tetanus');
)sql");
  TempDir dir;
  const std::string path = dir.file("profiles.qor");
  {
    QORProfile profile(path.c_str(), true);
    Sources sources;
    sources.ConvertAll(profile, nullptr);
    ASSERT_FALSE(profile.GetStatus().Failed()) << profile.GetStatus().message;
    ASSERT_EQ(profile.GetNumNames(), 2);
    const std::uint32_t ann = profile.GetID("Ann", "Lee");
    const std::uint32_t bob = profile.GetID("Bob", "Ray");
    EXPECT_EQ(profile.GetNumVaccinations(ann), 1);
    EXPECT_EQ(profile.GetNumMedication(ann), 0);
    EXPECT_EQ(profile.GetNumMedication(bob), 2);
    QORProfPersonalInfo person;
    ASSERT_TRUE(profile.GetPerson(bob, &person));
    EXPECT_STREQ(person.GetFirstName(), "Bob");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace telvane::test
