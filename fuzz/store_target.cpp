// The store target: a store file built from the input's blocks, then every
// read path of QORProfile and of each record kind, and with the input's flag
// the writing operations on top of what was read. A file whose schema holds
// another program's object (the input's flags) must be refused unchanged.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "fuzz/memory_files.h"
#include "fuzz/store_input.h"
#include "fuzz/targets.h"
#include "platform/file_system.h"
#include "store/ppstore.h"
#include "tools/qordump.h"

namespace telvane::fuzz {
namespace {

// The target's files, in memory: the store's calls and SQLite's reach them
// through the file system seam, and nothing touches the disk.
MemoryFileSystem& Memory() {
  static MemoryFileSystem memory;
  return memory;
}

constexpr const char* kFolder = "/fuzz";
constexpr const char* kStoreFile = "/fuzz/profiles.qor";

template <std::size_t N>
void RequireText(const char (&member)[N], const char* what) {
  Require(strnlen(member, N) < N, what);
}

void RequireTexts(const QORProfPhoneNumber& r) {
  RequireText(r.m_WorkPhone, "contact base: work phone not terminated");
  RequireText(r.m_OtherPhone, "contact base: other phone not terminated");
  RequireText(r.m_FirstName, "contact base: first name not terminated");
  RequireText(r.m_LastName, "contact base: last name not terminated");
  RequireText(r.m_StreetAddr, "contact base: street not terminated");
  RequireText(r.m_City, "contact base: city not terminated");
  RequireText(r.m_State, "contact base: state not terminated");
  RequireText(r.m_ZipCode, "contact base: zip code not terminated");
}

// A loaded record's image, read back, gives the same image again.
template <typename Record, typename Image>
void RequireStableImage(const Record& record, const char* what) {
  Image first{};
  record.ToImage(first);
  Record again;
  again.FromImage(first);
  Image second{};
  again.ToImage(second);
  Require(first == second, what);
}

void CheckRecord(const QORProfPersonalInfo& r) {
  RequireTexts(r);
  RequireText(r.m_SSN, "personal: SSN not terminated");
  RequireText(r.m_MedicareID, "personal: Medicare ID not terminated");
  RequireText(r.m_BirthdateYear, "personal: birth year not terminated");
  RequireStableImage<QORProfPersonalInfo, personalInfoLoadType>(r, "personal: image not stable");
  r.GetAge(1995, 5, 15);
  r.GetAge(2026, 11, 31);
}

void CheckRecord(const QORProfPhoneNumbers& r) {
  RequireTexts(r);
  RequireText(r.m_ShortComment1, "contact: short comment not terminated");
  RequireText(r.m_Comment2, "contact: comment not terminated");
  RequireText(r.m_PolicyNumber, "contact: policy number not terminated");
  RequireStableImage<QORProfPhoneNumbers, phoneNumberLoadType>(r, "contact: image not stable");
}

void CheckRecord(const QORProfConditionHistory& r) {
  RequireText(r.m_ShortComment, "condition: short comment not terminated");
  RequireText(r.m_Condition, "condition: name not terminated");
  RequireStableImage<QORProfConditionHistory, conditionLoadType>(r, "condition: image not stable");
}

void CheckRecord(const QORProfMedication& r) {
  RequireText(r.m_ShortComment, "medication: short comment not terminated");
  RequireText(r.m_DrugName, "medication: drug not terminated");
  RequireStableImage<QORProfMedication, medicationLoadType>(r, "medication: image not stable");
}

void CheckRecord(const QORProfDrugAllergy& r) {
  RequireText(r.m_ShortComment, "allergy: short comment not terminated");
  RequireText(r.m_DrugName, "allergy: drug not terminated");
  RequireStableImage<QORProfDrugAllergy, drugAllergyLoadType>(r, "allergy: image not stable");
}

void CheckRecord(const QORProfVaccination& r) {
  RequireText(r.m_ShortComment, "vaccination: short comment not terminated");
  RequireText(r.m_Vaccination, "vaccination: name not terminated");
  RequireStableImage<QORProfVaccination, vaccinationLoadType>(r, "vaccination: image not stable");
}

// Loads records of those a count claims (the first ones, the last one) and
// beyond it; a record that loads must be sound.
template <typename Record>
void LoadAll(QORProfile& profile, std::uint32_t id, std::int16_t count) {
  std::set<int> indexes = {0, 1, 2, count - 1, count, 0xFFFF};
  for (int index : indexes) {
    if (index < 0 || index > 0xFFFF) continue;
    Record record;
    if (record.Load(id, static_cast<std::uint16_t>(index), &profile) == True) CheckRecord(record);
  }
}

void ReadPerson(QORProfile& profile, std::uint32_t id) {
  QORProfPersonalInfo person;
  Require(profile.GetPerson(id, &person) == True, "GetPerson refused a person object");
  CheckRecord(person);
  for (std::uint16_t index : {0, 1}) {
    QORProfPersonalInfo single;
    if (single.Load(id, index, &profile) == True) CheckRecord(single);
  }
  LoadAll<QORProfPhoneNumbers>(profile, id, profile.GetNumPhoneNumbers(id));
  LoadAll<QORProfConditionHistory>(profile, id, profile.GetNumConditions(id));
  LoadAll<QORProfMedication>(profile, id, profile.GetNumMedication(id));
  LoadAll<QORProfDrugAllergy>(profile, id, profile.GetNumDrugAllergies(id));
  LoadAll<QORProfVaccination>(profile, id, profile.GetNumVaccinations(id));
}

// Adds, replaces and deletes on top of whatever the file held.
void Write(QORProfile& profile, const std::set<std::uint32_t>& ids) {
  QORProfPersonalInfo person;
  person.SetFirstName("Ann");
  person.SetLastName("Zeta");
  const std::uint32_t added = profile.AddPerson(&person);
  if (added != 0) person.Store(added, &profile);
  for (std::uint32_t id : ids) {
    QORProfPhoneNumbers contact;
    contact.SetType(id % 2 ? eInsuranceInfo : eEmergencyContact);
    contact.SetFirstName("Bob");
    contact.SetInsuranceCo("Acme");
    contact.Store(id, &profile);
    QORProfConditionHistory condition;
    condition.SetCondition("Asthma");
    condition.Store(id, &profile);
    QORProfMedication medication;
    medication.SetDrugName("Aspirin");
    medication.Store(id, &profile);
    QORProfDrugAllergy allergy;
    allergy.SetDrugName("Penicillin");
    allergy.Store(id, &profile);
    QORProfVaccination vaccination;
    vaccination.SetVaccination("Tetanus");
    vaccination.Store(id, &profile);
    ReadPerson(profile, id);
    contact.Delete(id, 0, &profile);
    condition.Delete(id, 1, &profile);
    medication.Delete(id, 0, &profile);
    allergy.Delete(id, 0xFFFF, &profile);
    vaccination.Delete(id, 0, &profile);
  }
  if (!ids.empty()) {
    profile.ReplacePerson(*ids.begin(), &person);
    profile.DeletePerson(*ids.rbegin());
  }
  profile.WriteNames();
  profile.ClearListFull();
}

std::string FileBytes(const std::string& path) { return Memory().Bytes(path); }

int KeepLock(sqlite3* db, char**, const sqlite3_api_routines*) {
  return sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
}

}  // namespace

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz target: %s\n", what);
  std::abort();
}

// The inspector over the same file: its check, its dumps and its block list
// must get through any file; and what it finds sound the store reads in full.
void Inspect(const std::string& path) {
  namespace qd = telvane::qordump;
  std::ostringstream out, err;
  const int checked = qd::CheckStore(path, out, err);
  if (checked == qd::kUnreadable || out.str().rfind("not a store file: ", 0) == 0) {
    Require(!err.str().empty() || !out.str().empty(), "qordump: a failed check without a reason");
    return;
  }
  for (const bool json : {false, true}) {
    qd::DumpOptions options;
    options.json = json;
    Require(qd::DumpStore(path, options, out, err) == qd::kOk, "qordump: the dump failed");
    qd::ListBlocks(path, options, out, err);
    options.person = 1;
    qd::DumpStore(path, options, out, err);
  }
  if (checked != qd::kOk) return;

  QORProfile profile(path.c_str());
  Require(!profile.GetStatus().Failed(), "a sound store does not open");
  for (int i = 0; i < profile.GetNumNames(); ++i) {
    const std::uint32_t id = profile.GetID(static_cast<std::int16_t>(i));
    QORProfPersonalInfo person;
    Require(person.Load(id, 0, &profile) == True, "a sound store lacks a personal record");
    auto all = [&](auto record, std::int16_t count) {
      for (int index = 0; index < count; ++index) {
        Require(record.Load(id, static_cast<std::uint16_t>(index), &profile) == True,
                "a sound store lacks a counted record");
      }
    };
    all(QORProfPhoneNumbers{}, profile.GetNumPhoneNumbers(id));
    all(QORProfConditionHistory{}, profile.GetNumConditions(id));
    all(QORProfMedication{}, profile.GetNumMedication(id));
    all(QORProfDrugAllergy{}, profile.GetNumDrugAllergies(id));
    all(QORProfVaccination{}, profile.GetNumVaccinations(id));
  }
}

int FuzzStore(const std::uint8_t* data, std::size_t size) {
  // Only this process touches the work folder: every connection keeps its
  // file lock and page cache between statements instead of taking and checking
  // them anew for each one, which makes a run several times faster. The
  // store's own lock on the file is still taken.
  static const bool exclusive =
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(+KeepLock)) == SQLITE_OK;
  Require(exclusive, "cannot set SQLite's locking mode");
  const platform::UseFileSystem use(Memory());
  Memory().MakeFolder(kFolder);
  const std::string path = kStoreFile;
  const StoreInput input = ParseStoreInput(data, size);
  std::string why;
  Require(WriteStoreFile(path, input, why), "cannot write the store file");

  Inspect(path);
  if (kForeignObjects[input.foreign & 7] != nullptr) {
    // Another program's file: refused, and left byte for byte as it was.
    const std::string before = FileBytes(path);
    {
      QORProfile refused(path.c_str());
      Require(refused.GetStatus().code == eProfNotOpened, "a file with a foreign schema is opened");
      Require(refused.GetStatus().message.find("is not a profile store") != std::string::npos,
              "a foreign schema refused without saying so");
      Require(refused.GetNumNames() == 0, "a refused file lists persons");
    }
    Require(FileBytes(path) == before, "a refused file was changed");
    return 0;
  }
  QORProfile profile(path.c_str());
  const QORProfStatus& status = profile.GetStatus();
  Require(status.code == eProfOK || !status.message.empty(), "a failure without a text");
  Require(status.code != eProfInUse, "the file is in use although nobody holds it");

  const std::int16_t names = profile.GetNumNames();
  Require(names >= 0 && names <= kNumDirectoryEntries, "GetNumNames out of range");
  Require(profile.GetID(static_cast<std::int16_t>(-1)) == 0xFFFFFFFF, "GetID(-1) is an entry");
  Require(profile.GetID(static_cast<std::int16_t>(kNumDirectoryEntries)) == 0xFFFFFFFF,
          "GetID(24) is an entry");

  std::set<std::uint32_t> ids = {0, 1, 2, 0xFFFFFFFF};
  std::set<std::uint32_t> named;  // the identifiers the input's blocks carry
  const QORProfNames* all = profile.GetAllNames();
  for (int i = 0; i < kNumDirectoryEntries; ++i) {
    RequireText(all[i].FirstName, "directory: first name not terminated");
    RequireText(all[i].LastName, "directory: last name not terminated");
    Require(profile.GetID(static_cast<std::int16_t>(i)) == all[i].PersonID, "GetID(index) differs");
    // A name finds the first entry that holds it.
    int first = 0;
    while (std::strcmp(all[first].FirstName, all[i].FirstName) != 0 ||
           std::strcmp(all[first].LastName, all[i].LastName) != 0) {
      ++first;
    }
    Require(profile.GetID(all[i].FirstName, all[i].LastName) == all[first].PersonID,
            "a listed name does not find its entry");
    ids.insert(all[i].PersonID);
  }
  // Bounded: an input may carry many identifiers.
  for (const FuzzBlock& block : input.blocks) {
    if (named.size() < 8) named.insert(block.id);
  }
  ids.insert(named.begin(), named.end());
  for (std::uint32_t id : ids) ReadPerson(profile, id);

  if (input.writes) Write(profile, ids);
  return 0;
}

}  // namespace telvane::fuzz
