// QORProfile: the profile file, its person directory and the item counts.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "store/layout.h"
#include "store/list_rules.h"
#include "store/ppstore.h"

namespace {

using telvane::store::GetText;
using telvane::store::GetU32;
using telvane::store::PutText;
using telvane::store::PutU32;

namespace format = telvane::store::format;
namespace name_fields = telvane::store::format::names;
namespace count_fields = telvane::store::format::counts;

using format::kCountsBlock;
using format::kNamesBlock;
using format::kNamesId;

static_assert(sizeof QORProfNames::FirstName == name_fields::kFirstName.width);
static_assert(sizeof QORProfNames::LastName == name_fields::kLastName.width);
static_assert(sizeof QORProfNames::PersonID == name_fields::kPersonId.width);
static_assert(sizeof(NumOfItemsType) == count_fields::kSize);

void SetEntry(QORProfNames& entry, const char* firstName, const char* lastName, std::uint32_t id) {
  telvane::store::CopyText(entry.FirstName, firstName);
  telvane::store::CopyText(entry.LastName, lastName);
  entry.PersonID = id;
}

std::string NameKey(const char* lastName, std::size_t lastWidth, const char* firstName,
                    std::size_t firstWidth) {
  std::string key(lastName, telvane::store::TextLength(lastName, lastWidth));
  key.append(firstName, telvane::store::TextLength(firstName, firstWidth));
  return key;
}

// Directory order: A to Z compare as a to z, every other byte by its unsigned
// value; a prefix compares lower.
int CompareNameKeys(std::string_view a, std::string_view b) {
  auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = fold(a[i]);
    const unsigned char cb = fold(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void NamesToImage(const QORProfNames* names, std::uint8_t* image) {
  for (int i = 0; i < kNumDirectoryEntries; ++i) {
    std::uint8_t* entry = image + i * kNamesEntrySize;
    PutText(entry, name_fields::kFirstName, names[i].FirstName);
    PutText(entry, name_fields::kLastName, names[i].LastName);
    PutU32(entry, name_fields::kPersonId, names[i].PersonID);
  }
}

void CountsToImage(const NumOfItemsType& counts, std::uint8_t* image) {
  telvane::store::PutI16(image, count_fields::kConditions, counts.NumConditions);
  telvane::store::PutI16(image, count_fields::kDrugAllergies, counts.NumDrugAllergies);
  telvane::store::PutI16(image, count_fields::kMedication, counts.NumMedication);
  telvane::store::PutI16(image, count_fields::kPhoneNumbers, counts.NumPhoneNumbers);
  telvane::store::PutI16(image, count_fields::kVaccinations, counts.NumVaccinations);
}

}  // namespace

void NamesFromImage(const std::uint8_t (&image)[kNamesBlockSize],
                    QORProfNames (&names)[kNumDirectoryEntries]) {
  for (int i = 0; i < kNumDirectoryEntries; ++i) {
    const std::uint8_t* entry = image + i * kNamesEntrySize;
    GetText(names[i].FirstName, entry, name_fields::kFirstName);
    GetText(names[i].LastName, entry, name_fields::kLastName);
    names[i].PersonID = GetU32(entry, name_fields::kPersonId);
  }
}

void CountsFromImage(const std::uint8_t (&image)[kItemCountsSize], NumOfItemsType& counts) {
  counts.NumConditions = telvane::store::GetI16(image, count_fields::kConditions);
  counts.NumDrugAllergies = telvane::store::GetI16(image, count_fields::kDrugAllergies);
  counts.NumMedication = telvane::store::GetI16(image, count_fields::kMedication);
  counts.NumPhoneNumbers = telvane::store::GetI16(image, count_fields::kPhoneNumbers);
  counts.NumVaccinations = telvane::store::GetI16(image, count_fields::kVaccinations);
}

int CompareNames(const QORProfNames& a, const QORProfNames& b) {
  return CompareNameKeys(NameKey(a.LastName, sizeof a.LastName, a.FirstName, sizeof a.FirstName),
                         NameKey(b.LastName, sizeof b.LastName, b.FirstName, sizeof b.FirstName));
}

QORProfile::QORProfile(const char* dbFileName) : QORProfile(dbFileName, false) {}

QORProfile::QORProfile(const char* name, InMemory)
    : QORProfile(std::make_unique<TResourceFile>(name, nullptr, nullptr, fo_openOrCreate,
                                                 TResourceFile::kInMemory, nullptr),
                 true) {}

QORProfile::QORProfile(const char* dbFileName, bool holdUntilCommit, bool readOnly)
    : QORProfile(
          [&] {
            // The path and disk objects are needed only while the container opens.
            TPath path(dbFileName);
            TDisk disk(dbFileName);
            const std::uint32_t flags = TResourceFile::kExclusive |
                                        (holdUntilCommit ? TResourceFile::kHoldChanges : 0) |
                                        (readOnly ? TResourceFile::kReadOnly : 0);
            return std::make_unique<TResourceFile>(dbFileName, &path, &disk, fo_openOrCreate, flags,
                                                   nullptr);
          }(),
          holdUntilCommit) {}

QORProfile::QORProfile(std::unique_ptr<TResourceFile> file, bool holdUntilCommit)
    : m_pResourceFile(std::move(file)), m_HoldUntilCommit(holdUntilCommit) {
  GetStatus();  // takes over why the container did not open

  for (QORProfNames& entry : m_Names) SetEntry(entry, "ZZZ", "ZZZ", 0);
  if (m_pResourceFile->RESOURCEEXISTS(kNamesBlock, kNamesId) == True) {
    TMemBlock block;
    m_pResourceFile->GETRESOURCEBLOCK(block, kNamesBlock, kNamesId);
    // A short block changes only the entries it holds.
    std::uint8_t image[kNamesBlockSize];
    NamesToImage(m_Names, image);
    block.COPYFROM(0, image, kNamesBlockSize);
    NamesFromImage(image, m_Names);
  }
  // One above the highest identifier in use: listed, or holding any block
  // (a damaged directory may no longer list persons whose blocks are still
  // there, and AddPerson clears a new identifier's blocks). 0 (nothing more
  // to hand out) when 0xFFFFFFFF is in use, rather than wrapping round to 1.
  std::optional<std::uint32_t> stored;
  m_pResourceFile->HighestIdentifier(stored, kNamesBlock, kNamesId);
  std::uint32_t highest = stored.value_or(0);
  for (const QORProfNames& entry : m_Names) highest = std::max(highest, entry.PersonID);
  m_NextID = highest + 1;
  m_ItemCounts = {};
  ReadCounts(1);
}

// A held store is abandoned: what was not committed is dropped with the
// container, and the file stays as the last Commit() left it.
QORProfile::~QORProfile() {
  if (!m_HoldUntilCommit) WriteNames();
}

// True when the changes reached the file, also in the rare case where the
// file put in place cannot be opened again for what follows (the status then
// says so for the calls after).
TBoolean QORProfile::Commit() {
  if (WriteNames() == False) return False;
  return m_pResourceFile->COMMIT();
}

bool QORProfile::FileExisted() const { return m_pResourceFile->FileExisted(); }

TBoolean QORProfile::WriteNames() {
  std::uint8_t image[kNamesBlockSize];
  NamesToImage(m_Names, image);
  TMemBlock block;
  block.APPEND(image, kNamesBlockSize);
  m_pResourceFile->SETRESOURCEBLOCK(block, kNamesBlock, kNamesId);
  return GetStatus().Failed() ? False : True;
}

void QORProfile::ReadCounts(std::uint32_t id) {
  TMemBlock block;
  m_pResourceFile->GETRESOURCEBLOCK(block, kCountsBlock, id);
  // A missing block leaves the counts of the person read before.
  std::uint8_t image[kItemCountsSize];
  CountsToImage(m_ItemCounts, image);
  block.COPYFROM(0, image, kItemCountsSize);
  CountsFromImage(image, m_ItemCounts);
}

void QORProfile::WriteCounts(std::uint32_t id) {
  std::uint8_t image[kItemCountsSize];
  CountsToImage(m_ItemCounts, image);
  TMemBlock block;
  block.SETMEMLENGTH(0);
  block.APPEND(image, kItemCountsSize);
  m_pResourceFile->SETRESOURCEBLOCK(block, kCountsBlock, id);
}

void QORProfile::RemovePersonBlocks(std::uint32_t id) {
  for (const char* name : format::kPersonBlocks) m_pResourceFile->REMOVERESOURCEBLOCK(name, id);
}

int QORProfile::FindEntry(std::uint32_t id) const {
  if (id == 0) return -1;  // 0 marks free entries, never a person
  for (int i = 0; i < kNumDirectoryEntries; ++i) {
    if (m_Names[i].PersonID == id) return i;
  }
  return -1;
}

void QORProfile::RemoveEntry(int index) {
  for (int j = index; j < kNumDirectoryEntries - 1; ++j) m_Names[j] = m_Names[j + 1];
  SetEntry(m_Names[kNumDirectoryEntries - 1], "ZZZZ", "ZZZZ", 0);
}

std::uint32_t QORProfile::AddPerson(QORProfPersonalInfo* in_pPerson) {
  assert(in_pPerson != nullptr);
  if (in_pPerson == nullptr || m_pResourceFile->IsOpen() == False || m_NextID == 0) return 0;
  int firstFree = -1;
  for (int i = 0; i < kNumDirectoryEntries && firstFree < 0; ++i) {
    if (m_Names[i].PersonID == 0) firstFree = i;
  }
  if (firstFree < 0) return 0;  // full: the last entry's person would be dropped

  const std::string key = NameKey(in_pPerson->m_LastName, sizeof in_pPerson->m_LastName,
                                  in_pPerson->m_FirstName, sizeof in_pPerson->m_FirstName);
  // The search also stops at the first free entry, so used entries stay in
  // front of every free one.
  int p = 0;
  for (; p < kNumDirectoryEntries - 1; ++p) {
    const QORProfNames& entry = m_Names[p];
    if (entry.PersonID == 0 ||
        CompareNameKeys(key, NameKey(entry.LastName, sizeof entry.LastName, entry.FirstName,
                                     sizeof entry.FirstName)) <= 0) {
      break;
    }
  }
  // The entries from p move down one place, giving up a free entry: the last
  // one, or (in a directory whose last entry is used) the first free one.
  const int last =
      m_Names[kNumDirectoryEntries - 1].PersonID == 0 ? kNumDirectoryEntries - 1 : firstFree;
  for (int j = last; j > p; --j) m_Names[j] = m_Names[j - 1];

  const std::uint32_t id = m_NextID++;
  SetEntry(m_Names[p], in_pPerson->GetFirstName(), in_pPerson->GetLastName(), id);

  // An identifier can come back after its person was removed: nothing stored
  // under it before may pass to the new person.
  RemovePersonBlocks(id);
  m_ItemCounts = {};
  WriteCounts(id);
  return id;
}

std::uint32_t QORProfile::ReplacePerson(std::uint32_t in_ID, QORProfPersonalInfo* in_pPerson) {
  const int index = FindEntry(in_ID);
  if (index < 0) return 0;
  RemoveEntry(index);
  m_pResourceFile->REMOVERESOURCEBLOCK(format::kPersonalBlock, in_ID);
  return AddPerson(in_pPerson);
}

TBoolean QORProfile::DeletePerson(std::uint32_t in_ID) {
  const int index = FindEntry(in_ID);
  if (index < 0) return False;
  RemoveEntry(index);
  RemovePersonBlocks(in_ID);
  return True;
}

std::uint32_t QORProfile::GetID(const char* firstName, const char* lastName) const {
  if (firstName == nullptr || lastName == nullptr) return 0xFFFFFFFF;
  for (const QORProfNames& entry : m_Names) {
    if (std::strncmp(entry.FirstName, firstName, sizeof entry.FirstName) == 0 &&
        std::strncmp(entry.LastName, lastName, sizeof entry.LastName) == 0 &&
        std::strlen(firstName) < sizeof entry.FirstName &&
        std::strlen(lastName) < sizeof entry.LastName) {
      return entry.PersonID;
    }
  }
  return 0xFFFFFFFF;
}

std::uint32_t QORProfile::GetID(std::int16_t index) const {
  if (index < 0 || index >= kNumDirectoryEntries) return 0xFFFFFFFF;
  return m_Names[index].PersonID;
}

std::int16_t QORProfile::GetNumNames() const {
  std::int16_t count = 0;
  while (count < kNumDirectoryEntries && m_Names[count].PersonID != 0) ++count;
  return count;
}

TBoolean QORProfile::GetPerson(std::uint32_t in_ID, QORProfPersonalInfo* in_pPerson) {
  assert(in_pPerson != nullptr);
  if (in_pPerson == nullptr) return False;
  in_pPerson->Load(in_ID, 0, this);
  return True;
}

bool QORProfile::HasCounts(std::uint32_t in_ID) {
  return m_pResourceFile->RESOURCEEXISTS(kCountsBlock, in_ID) == True;
}

std::int16_t QORProfile::GetNumConditions(std::uint32_t in_ID) {
  ReadCounts(in_ID);
  return m_ItemCounts.NumConditions;
}

std::int16_t QORProfile::GetNumDrugAllergies(std::uint32_t in_ID) {
  ReadCounts(in_ID);
  return m_ItemCounts.NumDrugAllergies;
}

std::int16_t QORProfile::GetNumMedication(std::uint32_t in_ID) {
  ReadCounts(in_ID);
  return m_ItemCounts.NumMedication;
}

std::int16_t QORProfile::GetNumPhoneNumbers(std::uint32_t in_ID) {
  ReadCounts(in_ID);
  return m_ItemCounts.NumPhoneNumbers;
}

std::int16_t QORProfile::GetNumVaccinations(std::uint32_t in_ID) {
  ReadCounts(in_ID);
  return m_ItemCounts.NumVaccinations;
}

std::int16_t QORProfile::ExportPerson(std::uint32_t, const char*) { return 0; }
std::int16_t QORProfile::ExportAll(const char*) { return 0; }
std::int16_t QORProfile::ImportPerson(const char*, std::uint32_t) { return 0; }
std::int16_t QORProfile::ImportAll(const char*) { return 0; }

const QORProfStatus& QORProfile::GetStatus() const {
  // The container keeps its first failure; a failure replaces a warning.
  if (!m_Status.Failed() && m_pResourceFile->GetStatus() != rs_ok) {
    switch (m_pResourceFile->GetStatus()) {
      case rs_inUse: m_Status.code = eProfInUse; break;
      case rs_notOpened: m_Status.code = eProfNotOpened; break;
      default: m_Status.code = eProfIOFailed; break;
    }
    m_Status.message = m_pResourceFile->GetStatusText();
  }
  return m_Status;
}

void QORProfile::ClearListFull() {
  if (m_Status.IsListFull()) m_Status = QORProfStatus{};
}

void QORProfile::NoteListFull(const char* block, std::uint32_t id, int records) {
  if (GetStatus().Failed()) return;
  m_Status.code = eProfListFull;
  m_Status.message = m_pResourceFile->GetPath() + ": the list \"" + block + "\" of person " +
                     std::to_string(id) + " is full (" + std::to_string(records) +
                     " records); the record was not stored";
}
