// The profile store: the profile file with its person directory, each
// person's item counts, and the record classes that keep a person's data and
// sorted lists (contacts, conditions, medications, drug allergies,
// vaccinations) in per-person blocks of the block file.
//
// Every stored image is a little-endian byte layout, written field by field.
// Texts are NUL-terminated bytes (Windows-1252) in fixed-width members; a
// setter cuts a longer text to the width minus one, and the bytes behind a NUL
// are zero in every stored image.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "store/blockfile.h"
#include "store/format.h"

class QORProfile;

enum ePhoneNumberType : std::int16_t {
  eMedicalPractioner = 0,
  eEmergencyContact = 1,
  eInsuranceInfo = 2,
  ePersonalProfile = 3,
};

// One directory entry (stored as format::names). PersonID 0 marks a free entry.
struct QORProfNames {
  char FirstName[26];
  char LastName[26];
  std::uint32_t PersonID;
};

// The item counts of one person (stored as format::counts).
struct NumOfItemsType {
  std::int16_t NumConditions;
  std::int16_t NumDrugAllergies;
  std::int16_t NumMedication;
  std::int16_t NumPhoneNumbers;
  std::int16_t NumVaccinations;
};

inline constexpr int kNumDirectoryEntries = telvane::store::format::names::kEntries;
inline constexpr std::int32_t kNamesEntrySize = telvane::store::format::names::kEntrySize;
inline constexpr std::int32_t kNamesBlockSize = telvane::store::format::names::kBlockSize;
inline constexpr std::int32_t kItemCountsSize = telvane::store::format::counts::kSize;

// The stored images, as bytes (store/format.h has their layouts).
using personalInfoLoadType = std::array<std::uint8_t, telvane::store::format::personal::kSize>;
using phoneNumberLoadType = std::array<std::uint8_t, telvane::store::format::contact::kSize>;
using conditionLoadType = std::array<std::uint8_t, telvane::store::format::condition::kSize>;
using medicationLoadType = std::array<std::uint8_t, telvane::store::format::medication::kSize>;
using drugAllergyLoadType = std::array<std::uint8_t, telvane::store::format::drug_allergy::kSize>;
using vaccinationLoadType = std::array<std::uint8_t, telvane::store::format::vaccination::kSize>;

// Decoding of the stored directory and item counts, and the directory's order
// of two entries (negative, 0 or positive), for readers that open the file
// with a read-only container instead of a QORProfile.
void NamesFromImage(const std::uint8_t (&image)[kNamesBlockSize],
                    QORProfNames (&names)[kNumDirectoryEntries]);
void CountsFromImage(const std::uint8_t (&image)[kItemCountsSize], NumOfItemsType& counts);
int CompareNames(const QORProfNames& a, const QORProfNames& b);

// The short form of a comment: the text itself when it has at most 255
// characters, otherwise its first 252 characters and "...". outComment must
// have room for 256 bytes.
void SetShortComment(char* outComment, const char* inComment);

// ---------------------------------------------------------------- status

enum QORProfStatusCode : int {
  eProfOK = 0,
  // A warning: a list's Store found the list full and stored nothing. The
  // store goes on working.
  eProfListFull = 1,
  // Failures (sticky): the file could not be opened or created, another
  // QORProfile has it in use, or a read or write of the file failed.
  eProfNotOpened = 2,
  eProfInUse = 3,
  eProfIOFailed = 4,
};

struct QORProfStatus {
  QORProfStatusCode code = eProfOK;
  std::string message;  // empty for eProfOK; otherwise names the file and the cause

  bool Failed() const { return code >= eProfNotOpened; }
  bool IsListFull() const { return code == eProfListFull; }
};

// ---------------------------------------------------------------- records

// The contact base: kind, telephone numbers, name and postal address.
class QORProfPhoneNumber {
 public:
  QORProfPhoneNumber();

  void SetType(ePhoneNumberType in_type) { m_Type = in_type; }
  void SetWorkPhone(const char* in_WorkPhone);
  void SetOtherPhone(const char* in_OtherPhone);
  void SetFirstName(const char* in_FirstName);
  void SetLastName(const char* in_LastName);
  void SetStreetAddr(const char* in_StreetAddr);
  void SetCity(const char* in_City);
  void SetState(const char* in_State);
  void SetZipCode(const char* in_ZipCode);
  const char* GetFirstName() const { return m_FirstName; }
  const char* GetLastName() const { return m_LastName; }

  ePhoneNumberType m_Type;
  char m_WorkPhone[21];
  char m_OtherPhone[21];
  char m_FirstName[26];
  char m_LastName[26];
  char m_StreetAddr[26];
  char m_City[16];
  char m_State[3];
  char m_ZipCode[13];
};

// A person's own record, the one record of the block "Personal".
class QORProfPersonalInfo : public QORProfPhoneNumber {
 public:
  QORProfPersonalInfo();

  void SetSSN(const char* in_SSN);
  void SetGender(const char* in_Gender);
  void SetMedicareID(const char* in_MedicareID);
  void SetBirthdate(const char* in_BirthdateMonth, const char* in_BirthdateDay,
                    const char* in_BirthdateYear);
  // 1 when the text begins with "Y" or "y", otherwise 0.
  void SetPregnant(const char* in_Pregnant);
  void SetBreastfeeding(const char* in_Breastfeeding);

  // Age in whole years on today's local date.
  std::int16_t GetAge() const;
  // Age on the given date: full year, month 0 (January) to 11, day of month.
  std::int16_t GetAge(int todayYear, int todayMonth, int todayDay) const;

  std::uint16_t Store(std::uint32_t ID, QORProfile* Profile);  // always 0
  TBoolean Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);

  void ToImage(personalInfoLoadType& image) const;
  // Sets every stored member; m_Type is not stored and stays.
  void FromImage(const personalInfoLoadType& image);

  char m_SSN[12];
  char m_Gender[2];
  char m_MedicareID[64];
  char m_BirthdateMonth[32];
  char m_BirthdateDay[32];
  char m_BirthdateYear[32];
  std::int16_t m_Pregnant;
  std::int16_t m_Breastfeeding;
};

// One contact of a person, in the sorted list "PhoneNum". Insurance contacts
// sort by insurance company, the other kinds by first name.
class QORProfPhoneNumbers : public QORProfPhoneNumber {
 public:
  QORProfPhoneNumbers();

  void SetClinicName(const char* in_ClinicName);
  void SetPracticeType(const char* in_PracticeType);
  void SetRelationship(const char* in_Relationship);
  void SetInsuranceCo(const char* in_InsuranceCo);
  void SetInsuranceType(const char* in_InsuranceType);
  void SetPolicyNumber(const char* in_PolicyNumber);
  void SetComment1(const char* in_Comment1);
  void SetComment2(const char* in_Comment2);
  const char* GetLongComment1() const { return m_Comment1; }
  const char* GetLongComment2() const { return m_Comment2; }

  std::uint16_t Store(std::uint32_t ID, QORProfile* Profile);  // 1; 0 when the list is full
  TBoolean Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);
  TBoolean Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);

  void ToImage(phoneNumberLoadType& image) const;
  void FromImage(const phoneNumberLoadType& image);

  char m_ShortComment1[256];
  char m_ShortComment2[256];
  char m_ClinicName[128];
  char m_PracticeType[64];
  char m_Relationship[32];
  char m_Comment1[256];
  char m_Comment2[256];
  char m_InsuranceCo[32];
  char m_InsuranceType[256];
  char m_PolicyNumber[256];
};

// A condition with start, end and diagnosis dates, in the list "CondHist".
class QORProfConditionHistory {
 public:
  QORProfConditionHistory();

  void SetCondition(const char* in_Condition);
  void SetStartDate(std::uint32_t in_Date) { m_StartDate = in_Date; }
  void SetEndDate(std::uint32_t in_Date) { m_EndDate = in_Date; }
  void SetDiagnosedDate(std::uint32_t in_Date) { m_DiagnosedDate = in_Date; }
  void SetComment(const char* in_Comment);
  const char* GetLongComment() const { return m_Comment; }

  // The index at which the record now stands; 0 when the list is full.
  std::uint16_t Store(std::uint32_t ID, QORProfile* Profile);
  TBoolean Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);
  TBoolean Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);

  void ToImage(conditionLoadType& image) const;
  void FromImage(const conditionLoadType& image);

  char m_ShortComment[256];
  char m_Condition[64];
  std::uint32_t m_StartDate;
  std::uint32_t m_EndDate;
  std::uint32_t m_DiagnosedDate;
  char m_Comment[256];
};

// A drug taken, with start and end dates, in the list "MedHist".
class QORProfMedication {
 public:
  QORProfMedication();

  void SetDrugName(const char* in_DrugName);
  void SetStartDate(std::uint32_t in_Date) { m_StartDate = in_Date; }
  void SetEndDate(std::uint32_t in_Date) { m_EndDate = in_Date; }
  void SetComment(const char* in_Comment);
  const char* GetLongComment() const { return m_Comment; }

  std::uint16_t Store(std::uint32_t ID, QORProfile* Profile);  // 1; 0 when the list is full
  TBoolean Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);
  TBoolean Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);

  void ToImage(medicationLoadType& image) const;
  void FromImage(const medicationLoadType& image);

  char m_ShortComment[256];
  char m_DrugName[256];
  std::uint32_t m_StartDate;
  std::uint32_t m_EndDate;
  char m_Comment[256];
};

// A drug the person is allergic to, in the list "DrugAll".
class QORProfDrugAllergy {
 public:
  QORProfDrugAllergy();

  void SetDrugName(const char* in_DrugName);
  void SetComment(const char* in_Comment);
  const char* GetLongComment() const { return m_Comment; }

  std::uint16_t Store(std::uint32_t ID, QORProfile* Profile);  // 1; 0 when the list is full
  TBoolean Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);
  TBoolean Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);

  void ToImage(drugAllergyLoadType& image) const;
  void FromImage(const drugAllergyLoadType& image);

  char m_ShortComment[256];
  char m_DrugName[256];
  char m_Comment[256];
};

// A vaccination with its date and renewal date, in the list "Vacc".
class QORProfVaccination {
 public:
  QORProfVaccination();

  void SetVaccination(const char* in_Vaccination);
  void SetDate(std::uint32_t in_Date) { m_Date = in_Date; }
  void SetRenewalDate(std::uint32_t in_Date) { m_RenewalDate = in_Date; }
  void SetComment(const char* in_Comment);
  const char* GetLongComment() const { return m_Comment; }

  std::uint16_t Store(std::uint32_t ID, QORProfile* Profile);  // 1; 0 when the list is full
  TBoolean Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);
  TBoolean Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile);

  void ToImage(vaccinationLoadType& image) const;
  void FromImage(const vaccinationLoadType& image);

  char m_ShortComment[256];
  char m_Vaccination[128];
  std::uint32_t m_Date;
  std::uint32_t m_RenewalDate;
  char m_Comment[256];
};

// ---------------------------------------------------------------- the store

namespace telvane::store {
class ListRules;
}

// One open profile file. The directory lives in memory and is written back by
// the destructor (or WriteNames); a person's counts and records reach the file
// as soon as the call that changes them returns. Held (holdUntilCommit), every
// change, the directory's included, reaches the file only at Commit(), all at
// once, and the destructor writes nothing. While a QORProfile has a file
// open, a second one on the same file is refused (status eProfInUse).
class QORProfile {
 public:
  // Opens the file, creating it when it does not exist, and loads the
  // directory. When the file cannot be used, GetStatus() says why and no
  // operation touches any file.
  explicit QORProfile(const char* dbFileName);
  // With holdUntilCommit every change stays in memory until Commit(): the
  // file is not created or changed before, and a QORProfile destroyed
  // without Commit() leaves it exactly as it was (the conversion run's all
  // or nothing). The exclusive use of the file lasts from here to the
  // destructor. After a Commit() later changes are held again.
  // With readOnly too (an existing file only), the file is opened for reading
  // and Commit() always fails: the changes can be made and looked at, never
  // stored (the conversion's dry run).
  QORProfile(const char* dbFileName, bool holdUntilCommit, bool readOnly = false);
  // A new, empty store in memory alone: no file is looked at, created or
  // written, and Commit() always fails; `name` only names it in messages.
  // What a conversion into a new store would give, to be looked at.
  struct InMemory {};
  QORProfile(const char* name, InMemory);
  virtual ~QORProfile();
  QORProfile(const QORProfile&) = delete;
  QORProfile& operator=(const QORProfile&) = delete;

  // The new person's identifier; 0 when the directory is full or the store is
  // not open.
  std::uint32_t AddPerson(QORProfPersonalInfo* in_pPerson);
  // The new identifier; 0 when in_ID is not listed.
  std::uint32_t ReplacePerson(std::uint32_t in_ID, QORProfPersonalInfo* in_pPerson);
  TBoolean DeletePerson(std::uint32_t in_ID);
  // Case-sensitive; 0xFFFFFFFF when no entry matches.
  std::uint32_t GetID(const char* firstName, const char* lastName) const;
  // Entry 0 to 23 (0 for a free entry); 0xFFFFFFFF outside that range.
  std::uint32_t GetID(std::int16_t index) const;
  std::int16_t GetNumNames() const;
  QORProfNames* GetAllNames() { return m_Names; }
  TBoolean GetPerson(std::uint32_t in_ID, QORProfPersonalInfo* in_pPerson);

  std::int16_t GetNumConditions(std::uint32_t in_ID);
  std::int16_t GetNumDrugAllergies(std::uint32_t in_ID);
  std::int16_t GetNumMedication(std::uint32_t in_ID);
  std::int16_t GetNumPhoneNumbers(std::uint32_t in_ID);
  std::int16_t GetNumVaccinations(std::uint32_t in_ID);
  // Whether the person has item counts stored (without them, the counts
  // above are those of the person asked before).
  bool HasCounts(std::uint32_t in_ID);

  // Not provided: do nothing and return 0.
  std::int16_t ExportPerson(std::uint32_t in_ID, const char* out_FileName);
  std::int16_t ExportAll(const char* out_FileName);
  std::int16_t ImportPerson(const char* in_FileName, std::uint32_t ID);
  std::int16_t ImportAll(const char* in_FileName);

  // Writes the directory now (the destructor writes it again, except when
  // held); True when the store has not failed.
  TBoolean WriteNames();
  // Writes the directory and every held change to the file in one atomic
  // step. True when the file now holds all of them; False when the store has
  // failed, and then the file holds none of them (GetStatus() says why).
  TBoolean Commit();
  // Whether the store file existed when this QORProfile opened it.
  bool FileExisted() const;

  // The first failure of the store, sticky; or the warning that a list was
  // full, until ClearListFull. A failure replaces the warning.
  const QORProfStatus& GetStatus() const;
  void ClearListFull();

  // Called whenever a list kind's Store has put a record into the list of
  // block `block` (format.h) of person `id`, at `index`, with the records
  // that followed it moved up by one; empty: not called.
  using StoredHook = std::function<void(const char* block, std::uint32_t id, int index)>;
  void SetStoredHook(StoredHook hook) { m_StoredHook = std::move(hook); }

 private:
  friend class telvane::store::ListRules;

  // Loads the directory of the opened container.
  QORProfile(std::unique_ptr<TResourceFile> file, bool holdUntilCommit);
  void ReadCounts(std::uint32_t id);
  void WriteCounts(std::uint32_t id);
  void NoteListFull(const char* block, std::uint32_t id, int records);
  void RemovePersonBlocks(std::uint32_t id);
  int FindEntry(std::uint32_t id) const;
  void RemoveEntry(int index);

  std::uint32_t m_NextID = 1;
  QORProfNames m_Names[kNumDirectoryEntries];
  NumOfItemsType m_ItemCounts{};
  std::unique_ptr<TResourceFile> m_pResourceFile;  // owned; the only I/O of the store
  mutable QORProfStatus m_Status;
  bool m_HoldUntilCommit = false;
  StoredHook m_StoredHook;
};
