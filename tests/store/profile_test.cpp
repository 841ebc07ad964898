// The profile file and its person directory: order, identifiers, removal, the
// rules for full directories, free entries and reused identifiers, and the
// store's status (files it cannot use, files in use, failed writes).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "store/ppstore.h"
#include "tests/store/store_files.h"

namespace telvane::test {
namespace {

using ProfileTest = StoreTest;

std::uint32_t Add(QORProfile& store, const char* first, const char* last) {
  QORProfPersonalInfo person = Person(first, last);
  return store.AddPerson(&person);
}

// "Last,First" of each used entry in index order, then the free ones as "-".
std::vector<std::string> Directory(QORProfile& store) {
  std::vector<std::string> out;
  const QORProfNames* names = store.GetAllNames();
  for (int i = 0; i < kNumDirectoryEntries; ++i) {
    out.push_back(
        names[i].PersonID == 0 ? "-" : std::string(names[i].LastName) + "," + names[i].FirstName);
  }
  while (!out.empty() && out.back() == "-") out.pop_back();
  return out;
}

void StoreCondition(QORProfile& store, std::uint32_t id, const char* name) {
  QORProfConditionHistory c;
  c.SetCondition(name);
  c.Store(id, &store);
}

TEST_F(ProfileTest, NewFileStartsWithFreeEntriesAndWritesTheDirectoryOnClose) {
  {
    QORProfile store(path_.c_str());
    EXPECT_EQ(store.GetStatus().code, eProfOK) << store.GetStatus().message;
    EXPECT_EQ(store.GetNumNames(), 0);
    EXPECT_STREQ(store.GetAllNames()[5].FirstName, "ZZZ");
    EXPECT_EQ(Add(store, "Ann", "Lee"), 1u);
    // A person's counts are in the file at once; the directory only at the end.
    const auto counts = ReadBlob(path_, "ItmCount", 1);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(*counts, Bytes(10, 0));
    EXPECT_FALSE(ReadBlob(path_, "NameArra", 1).has_value());
  }
  const auto names = ReadBlob(path_, "NameArra", 1);
  ASSERT_TRUE(names.has_value());
  ASSERT_EQ(names->size(), 1344u);
  EXPECT_EQ(TextAt(*names, 0, 26), "Ann");
  EXPECT_EQ(TextAt(*names, 26, 26), "Lee");
  EXPECT_EQ(U32At(*names, 52), 1u);
  for (int i = 0; i < 24; ++i) {
    EXPECT_TRUE(ZeroBehindNul(*names, i * 56, 26) && ZeroBehindNul(*names, i * 56 + 26, 26)) << i;
  }
  EXPECT_EQ(TextAt(*names, 56, 26), "ZZZ");
  EXPECT_EQ(TextAt(*names, 23 * 56 + 26, 26), "ZZZ");
  EXPECT_EQ(U32At(*names, 23 * 56 + 52), 0u);
  EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});
}

TEST_F(ProfileTest, NextIdentifierFollowsTheHighestListed) {
  {
    QORProfile store(path_.c_str());
    for (int i = 0; i < 7; ++i) Add(store, "P", std::string(1, static_cast<char>('A' + i)).c_str());
    for (std::uint32_t id : {3u, 4u, 5u, 6u}) EXPECT_EQ(store.DeletePerson(id), True);
  }
  QORProfile store(path_.c_str());
  EXPECT_EQ(store.GetNumNames(), 3);
  EXPECT_EQ(Add(store, "New", "Person"), 8u);
}

struct OrderCase {
  std::vector<std::pair<const char*, const char*>> added;  // first, last
  std::vector<std::string> directory;
};

TEST_F(ProfileTest, EntriesAreSortedByLastThenFirstName) {
  const OrderCase cases[] = {
      {{{"Carl", "Brown"}, {"Zoe", "adams"}}, {"adams,Zoe", "Brown,Carl"}},
      // equal keys (A to Z fold only): the new entry goes first
      {{{"Ann", "Lee"}, {"ann", "LEE"}}, {"LEE,ann", "Lee,Ann"}},
      // the key is the last name followed by the first name, no separator:
      // "Leea" is a prefix of "LeeAnn" (folded), so it is lower
      {{{"b", "Lee"}, {"Ann", "Lee"}, {"", "Leea"}}, {"Leea,", "Lee,Ann", "Lee,b"}},
      // bytes above 'z' (accented capitals) sort after ordinary names
      {{{"Ann", "\xD6sterberg"}, {"Bo", "Zeta"}}, {"Zeta,Bo", "\xD6sterberg,Ann"}},
  };
  for (const OrderCase& c : cases) {
    TempDir dir;
    QORProfile store(dir.file("p.qor").c_str());
    for (const auto& [first, last] : c.added) Add(store, first, last);
    EXPECT_EQ(Directory(store), c.directory);
  }
}

TEST_F(ProfileTest, GetIdMatchesNamesExactly) {
  QORProfile store(path_.c_str());
  const std::uint32_t ann = Add(store, "Ann", "Lee");
  const std::uint32_t other = Add(store, "ann", "LEE");
  EXPECT_EQ(store.GetID("Ann", "Lee"), ann);
  EXPECT_EQ(store.GetID("ann", "LEE"), other);
  EXPECT_EQ(store.GetID("Ann", "LEE"), 0xFFFFFFFFu);
  EXPECT_EQ(store.GetID("An", "Lee"), 0xFFFFFFFFu);
  EXPECT_EQ(store.GetID(static_cast<std::int16_t>(0)), other);
  EXPECT_EQ(store.GetID(static_cast<std::int16_t>(23)), 0u);
  EXPECT_EQ(store.GetID(static_cast<std::int16_t>(24)), 0xFFFFFFFFu);
}

TEST_F(ProfileTest, DeletePersonRemovesEntryAndEveryBlock) {
  QORProfile store(path_.c_str());
  const std::uint32_t a = Add(store, "A", "Able");
  Add(store, "B", "Baker");
  Add(store, "C", "Cole");
  QORProfPersonalInfo person = Person("A", "Able");
  person.Store(a, &store);
  StoreCondition(store, a, "Asthma");
  PutBlock(path_, "MedPhone", a, {1});  // no QORProfile writes these; they go too

  EXPECT_EQ(store.DeletePerson(999), False);
  EXPECT_TRUE(ReadBlob(path_, "Personal", a).has_value());

  EXPECT_EQ(store.DeletePerson(a), True);
  EXPECT_EQ(Directory(store), (std::vector<std::string>{"Baker,B", "Cole,C"}));
  EXPECT_EQ(store.GetNumNames(), 2);
  const QORProfNames& last = store.GetAllNames()[23];
  EXPECT_STREQ(last.FirstName, "ZZZZ");
  EXPECT_STREQ(last.LastName, "ZZZZ");
  EXPECT_EQ(last.PersonID, 0u);
  for (const char* block : {"Personal", "CondHist", "ItmCount", "MedPhone"}) {
    EXPECT_FALSE(ReadBlob(path_, block, a).has_value()) << block;
  }
  EXPECT_EQ(store.DeletePerson(0), False);  // 0 marks free entries, not a person
}

TEST_F(ProfileTest, ReplacePersonGivesANewIdentifierAndDropsOnlyThePersonalRecord) {
  QORProfile store(path_.c_str());
  const std::uint32_t old = Add(store, "Ann", "Lee");
  QORProfPersonalInfo person = Person("Ann", "Lee");
  person.Store(old, &store);
  StoreCondition(store, old, "Asthma");
  QORProfPersonalInfo renamed = Person("Ann", "Young");
  EXPECT_EQ(store.ReplacePerson(old, &renamed), 2u);
  EXPECT_EQ(Directory(store), std::vector<std::string>{"Young,Ann"});
  EXPECT_FALSE(ReadBlob(path_, "Personal", old).has_value());
  EXPECT_TRUE(ReadBlob(path_, "CondHist", old).has_value());
  EXPECT_EQ(U16At(*ReadBlob(path_, "ItmCount", old), 0), 1u);
  EXPECT_EQ(*ReadBlob(path_, "ItmCount", 2), Bytes(10, 0));
  EXPECT_EQ(store.ReplacePerson(77, &renamed), 0u);
}

TEST_F(ProfileTest, NamesSortingAfterFreeEntriesStillStandInFrontOfThem) {
  QORProfile store(path_.c_str());
  const std::uint32_t z = Add(store, "Zed", "Zzzzzzz");
  EXPECT_EQ(store.GetID(static_cast<std::int16_t>(0)), z);
  EXPECT_EQ(store.GetNumNames(), 1);
  Add(store, "Ann", "Lee");
  const std::uint32_t o = Add(store, "Ola", "\xC9lan");
  EXPECT_EQ(Directory(store), (std::vector<std::string>{"Lee,Ann", "Zzzzzzz,Zed", "\xC9lan,Ola"}));
  EXPECT_EQ(store.GetNumNames(), 3);
  EXPECT_EQ(store.GetID("Zed", "Zzzzzzz"), z);
  EXPECT_EQ(store.GetID("Ola", "\xC9lan"), o);
}

TEST_F(ProfileTest, FullDirectoryRefusesTheNextPerson) {
  QORProfile store(path_.c_str());
  for (int i = 0; i < 24; ++i) {
    const std::string last = "Name" + std::to_string(100 + i);
    EXPECT_NE(Add(store, "X", last.c_str()), 0u);
  }
  const std::vector<std::string> before = Directory(store);
  EXPECT_EQ(store.GetNumNames(), 24);
  EXPECT_EQ(Add(store, "A", "Aardvark"), 0u);
  EXPECT_EQ(Directory(store), before);
  EXPECT_FALSE(ReadBlob(path_, "ItmCount", 25).has_value());
}

TEST_F(ProfileTest, ReusedIdentifierStartsWithoutEarlierRecords) {
  {
    QORProfile store(path_.c_str());
    Add(store, "A", "Able");
    const std::uint32_t b = Add(store, "B", "Baker");
    StoreCondition(store, b, "Asthma");
    QORProfPersonalInfo renamed = Person("B", "Brown");
    const std::uint32_t c = store.ReplacePerson(b, &renamed);  // leaves blocks under b
    store.DeletePerson(c);
  }
  QORProfile store(path_.c_str());
  // 3 comes back (nothing is stored under it); 2 does not, as blocks are
  // still stored under it, and they stay.
  const std::uint32_t again = Add(store, "D", "Dunn");
  EXPECT_EQ(again, 3u);
  EXPECT_FALSE(ReadBlob(path_, "CondHist", again).has_value());
  EXPECT_EQ(store.GetNumConditions(again), 0);
  EXPECT_TRUE(ReadBlob(path_, "CondHist", 2).has_value());
}

// A damaged directory that lists only the first of three persons: a new
// person gets an identifier above every one blocks are stored under, so that
// clearing its blocks removes nothing of the unlisted persons.
TEST_F(ProfileTest, NewIdentifierIsAboveEveryStoredBlockNotOnlyTheListedOnes) {
  Bytes firstOnly;
  {
    QORProfile store(path_.c_str());
    StoreCondition(store, Add(store, "A", "Able"), "Asthma");
  }
  firstOnly = *ReadBlob(path_, "NameArra", 1);
  {
    QORProfile store(path_.c_str());
    StoreCondition(store, Add(store, "B", "Baker"), "Gout");
    StoreCondition(store, Add(store, "C", "Cole"), "Flu");
  }
  PutBlock(path_, "NameArra", 1, firstOnly);
  const std::string unlisted =
      "SELECT group_concat(name || id, ' ') FROM"
      " (SELECT name, id FROM block WHERE id IN (2, 3) ORDER BY name, id)";
  const std::string before = Sql(path_, unlisted.c_str());
  ASSERT_EQ(before, "CondHist2 CondHist3 ItmCount2 ItmCount3");
  {
    QORProfile store(path_.c_str());
    ASSERT_EQ(store.GetNumNames(), 1);
    EXPECT_EQ(Add(store, "D", "Dunn"), 4u);
  }
  EXPECT_EQ(Sql(path_, unlisted.c_str()), before);
}

TEST_F(ProfileTest, CountsOfAPersonWithoutCountBlockAreThoseReadBefore) {
  QORProfile store(path_.c_str());
  const std::uint32_t a = Add(store, "A", "Able");
  StoreCondition(store, a, "Asthma");
  StoreCondition(store, a, "Angina");
  EXPECT_EQ(store.GetNumConditions(a), 2);
  EXPECT_EQ(store.GetNumConditions(500), 2);
  EXPECT_EQ(store.GetNumPhoneNumbers(a), 0);
}

TEST_F(ProfileTest, NamesLongerThanTheirFieldAreCut) {
  {
    QORProfile store(path_.c_str());
    Add(store, std::string(40, 'f').c_str(), std::string(30, 'l').c_str());
    EXPECT_EQ(std::string(store.GetAllNames()[0].FirstName), std::string(25, 'f'));
  }
  const auto names = ReadBlob(path_, "NameArra", 1);
  EXPECT_EQ(TextAt(*names, 26, 26), std::string(25, 'l'));
  EXPECT_EQ(names->at(51), 0);
}

TEST_F(ProfileTest, HighestIdentifierIsNeverFollowedByZero) {
  Bytes names(1344, 0);
  std::copy_n("Max", 3, names.begin());
  std::copy_n("Top", 3, names.begin() + 26);
  for (int i = 0; i < 4; ++i) names[52 + i] = 0xFF;
  { QORProfile create(path_.c_str()); }
  PutBlock(path_, "NameArra", 1, names);
  QORProfile store(path_.c_str());
  EXPECT_EQ(store.GetID("Max", "Top"), 0xFFFFFFFFu);
  EXPECT_EQ(Add(store, "A", "Able"), 0u);
}

// ---------------------------------------------------------------- status

TEST_F(ProfileTest, SecondStoreOnTheSameFileIsRefusedUntilTheFirstCloses) {
  auto first = std::make_unique<QORProfile>(path_.c_str());
  const std::uint32_t a = Add(*first, "Ann", "Lee");
  {
    QORProfile second(path_.c_str());
    EXPECT_EQ(second.GetStatus().code, eProfInUse);
    EXPECT_TRUE(second.GetStatus().Failed());
    EXPECT_NE(second.GetStatus().message.find(path_), std::string::npos);
    EXPECT_NE(second.GetStatus().message.find("in use"), std::string::npos);
    EXPECT_EQ(Add(second, "Bo", "Ek"), 0u);
    // Plain readers still read what the first has written.
    TResourceFile reader(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kReadOnly,
                         nullptr);
    EXPECT_EQ(reader.RESOURCEEXISTS("ItmCount", a), True);
  }
  // Another process is refused as well.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    QORProfile other(path_.c_str());
    _exit(other.GetStatus().code == eProfInUse ? 0 : 1);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  // The refused ones changed nothing and took nothing from the first.
  EXPECT_FALSE(ReadBlob(path_, "NameArra", 1).has_value());
  Add(*first, "Cy", "Moe");
  EXPECT_EQ(first->GetStatus().code, eProfOK) << first->GetStatus().message;
  first.reset();
  QORProfile third(path_.c_str());
  EXPECT_EQ(third.GetStatus().code, eProfOK) << third.GetStatus().message;
  EXPECT_EQ(third.GetNumNames(), 2);
}

TEST_F(ProfileTest, FileThatCannotBeUsedIsNeverTouched) {
  std::ofstream(path_, std::ios::binary) << "not a store";
  {
    QORProfile store(path_.c_str());
    EXPECT_EQ(store.GetStatus().code, eProfNotOpened);
    EXPECT_NE(store.GetStatus().message.find(path_ + ": is not a profile store"), std::string::npos)
        << store.GetStatus().message;
    EXPECT_EQ(Add(store, "Ann", "Lee"), 0u);
    QORProfConditionHistory c;
    EXPECT_EQ(c.Store(1, &store), 0);
    EXPECT_EQ(store.WriteNames(), False);
  }
  EXPECT_EQ(FileBytes(path_), "not a store");
  EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});

  QORProfile inMissingFolder(dir_.file("no/such/profiles.qor").c_str());
  EXPECT_EQ(inMissingFolder.GetStatus().code, eProfNotOpened);
}

// A write that the file system refuses (a file-size limit stands in for a full
// disk; it stops root as well) fails the store for good, naming the file. Runs
// in a child process so the limit stays there; the child's death also shows
// that its lock does not outlive it.
TEST_F(ProfileTest, FailedWriteIsReportedAndSticky) {
  {
    QORProfile store(path_.c_str());
    Add(store, "Ann", "Lee");
  }
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    QORProfile store(path_.c_str());
    if (store.GetStatus().code != eProfOK) _exit(10);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit unlimited = limit;
    limit.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    QORProfPhoneNumbers contact;
    contact.Store(1, &store);
    const QORProfStatus status = store.GetStatus();
    if (status.code != eProfIOFailed) _exit(11);
    if (status.message.find(path_) == std::string::npos) _exit(12);
    if (status.message.find("cannot write block") == std::string::npos) _exit(13);
    // Named as what it is, not as a full disk.
    if (status.message.find("file-size limit") == std::string::npos) _exit(16);
    if (status.message.find("no room") != std::string::npos) _exit(17);
    // Once the file takes writes again, the first failure is still reported.
    setrlimit(RLIMIT_FSIZE, &unlimited);
    contact.Store(1, &store);
    if (store.GetStatus().message != status.message) _exit(14);
    if (store.WriteNames() != False) _exit(15);
    _exit(0);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  QORProfile store(path_.c_str());
  EXPECT_EQ(store.GetStatus().code, eProfOK) << store.GetStatus().message;
  EXPECT_EQ(store.GetNumNames(), 1);
}

// A process killed between calls leaves a valid file with every completed
// call in it, and no lock behind.
TEST_F(ProfileTest, KilledProcessLeavesEveryCompletedCall) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto* store = new QORProfile(path_.c_str());  // never destroyed
    QORProfPersonalInfo person = Person("Ann", "Lee");
    const std::uint32_t id = store->AddPerson(&person);
    person.Store(id, store);
    QORProfConditionHistory c;
    c.SetCondition("Asthma");
    c.Store(id, store);
    kill(getpid(), SIGKILL);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(wstatus));
  EXPECT_EQ(Sql(path_, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(ReadBlob(path_, "CondHist", 1)->size(), 332u);
  EXPECT_EQ(ReadBlob(path_, "Personal", 1)->size(), 332u);
  QORProfile store(path_.c_str());
  EXPECT_EQ(store.GetStatus().code, eProfOK) << store.GetStatus().message;
  EXPECT_EQ(store.GetNumConditions(1), 1);
  EXPECT_EQ(store.GetNumNames(), 0);  // the directory is written only on close
}

}  // namespace
}  // namespace telvane::test
