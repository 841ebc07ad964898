// Held changes: reads see them before COMMIT, the file does not until then,
// an abandoned container leaves the folder as it was, and COMMIT writes an
// existing file in place or puts a complete new one where there was none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include "store/blockfile.h"
#include "tests/store/store_files.h"

namespace telvane::test {
namespace {

constexpr std::uint32_t kHeld = TResourceFile::kExclusive | TResourceFile::kHoldChanges;

std::unique_ptr<TResourceFile> Open(const std::string& path, std::uint32_t flags) {
  return std::make_unique<TResourceFile>(path.c_str(), nullptr, nullptr, fo_openOrCreate, flags,
                                         nullptr);
}

// A store file with two blocks, written and closed per call.
void MakeStore(const std::string& path) {
  auto file = Open(path, 0);
  file->SETRESOURCEBLOCK(MakeBlock({1, 1}), "Keep", 1);
  file->SETRESOURCEBLOCK(MakeBlock({2, 2, 2}), "Gone", 1);
}

// Every block of the file as "name id hex" lines, read behind the store's back.
std::string Blocks(const std::string& path) { return BlockLines(path); }

// Every file of the folder with its bytes and modification time.
struct FileState {
  std::string bytes;
  timespec mtime{};
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};
std::map<std::string, FileState> Folder(const TempDir& dir) {
  std::map<std::string, FileState> files;
  for (const std::string& name : FolderFiles(dir.path())) {
    struct stat st {};
    stat(dir.file(name).c_str(), &st);
    files[name] = {FileBytes(dir.file(name)), st.st_mtim};
  }
  return files;
}

// The held changes laid over the file's blocks: set, replaced, removed, empty.
void HoldChanges(TResourceFile& file) {
  file.SETRESOURCEBLOCK(MakeBlock({9}), "Keep", 1);
  file.ADDRESOURCEBLOCK(TMemBlock(), "Added", 7, noCompression);
  file.SETRESOURCEBLOCK(MakeBlock({5, 5}), "Added", 4294967295u);
  file.REMOVERESOURCEBLOCK("Gone", 1);
  file.SETRESOURCEBLOCK(MakeBlock({3}), "Twice", 1);
  file.REMOVERESOURCEBLOCK("Twice", 1);
  file.REMOVERESOURCEBLOCK("Never", 1);
}
// What the blocks are with those changes, on a file made by MakeStore.
constexpr const char* kHeldBlocks = "Added 7 \nAdded 4294967295 0505\nKeep 1 09\n";

// How the file is before a holding container opens it.
enum class Start { kMissing, kStore, kEmpty, kWalStore, kStoreWithLog };
struct StartCase {
  const char* name;
  Start start;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

void Prepare(const std::string& path, Start start) {
  switch (start) {
    case Start::kMissing: return;
    case Start::kStore: MakeStore(path); return;
    case Start::kEmpty: std::ofstream(path, std::ios::binary).flush(); return;
    case Start::kWalStore:
      // An older program closed the file in write-ahead-log mode.
      MakeStore(path);
      EXPECT_EQ(Sql(path.c_str(), "PRAGMA journal_mode = WAL"), "wal");
      return;
    case Start::kStoreWithLog: {
      // An older program was killed with its last write only in the log.
      Open(path, 0)->SETRESOURCEBLOCK(MakeBlock({1, 1}), "Keep", 1);
      const pid_t pid = fork();
      if (pid == 0) {
        auto* file = Open(path, TResourceFile::kExclusive).release();  // never destroyed
        file->SETRESOURCEBLOCK(MakeBlock({2, 2, 2}), "Gone", 1);
        kill(getpid(), SIGKILL);
      }
      waitpid(pid, nullptr, 0);
      EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
      return;
    }
  }
}

class HoldStartTest : public StoreTest, public ::testing::WithParamInterface<StartCase> {};

// Reads see the held changes over the file's blocks; the file, and the folder,
// do not change; an abandoned container leaves everything as it was.
TEST_P(HoldStartTest, ReadsSeeHeldChangesAndAbandonLeavesTheFolderAsItWas) {
  const Start start = GetParam().start;
  Prepare(path_, start);
  const bool withStore = start != Start::kMissing && start != Start::kEmpty;
  auto before = Folder(dir_);
  {
    auto file = Open(path_, kHeld);
    ASSERT_EQ(file->GetStatus(), rs_ok) << file->GetStatusText();
    EXPECT_EQ(file->FileExisted(), start != Start::kMissing);
    TMemBlock block;
    if (withStore) {
      file->GETRESOURCEBLOCK(block, "Gone", 1);  // in the log, for kStoreWithLog
      EXPECT_EQ(Content(block), (Bytes{2, 2, 2}));
    }
    HoldChanges(*file);
    EXPECT_EQ(file->GETRESOURCEBLOCK(block, "Keep", 1), True);
    EXPECT_EQ(Content(block), Bytes{9});
    EXPECT_EQ(file->RESOURCEEXISTS("Gone", 1), False);
    EXPECT_EQ(file->RESOURCEEXISTS("Twice", 1), False);
    EXPECT_EQ(file->RESOURCEEXISTS("Added", 7), True);
    file->GETRESOURCEBLOCK(block, "Added", 4294967295u);
    EXPECT_EQ(Content(block), (Bytes{5, 5}));
    std::vector<TResourceBlockInfo> blocks;
    EXPECT_EQ(file->ENUMRESOURCEBLOCKS(blocks), True);
    std::string listed;
    for (const auto& b : blocks)
      listed += b.name + " " + std::to_string(b.id) + " " + std::to_string(b.length) + "\n";
    EXPECT_EQ(listed, "Added 7 0\nAdded 4294967295 2\nKeep 1 1\n");
    if (withStore) {
      // The file's own blocks are read where nothing is held.
      file->SETRESOURCEBLOCK(MakeBlock({9}), "Read", 1);
      EXPECT_EQ(Blocks(path_), "Gone 1 020202\nKeep 1 0101\n");
    }
    if (start != Start::kWalStore && start != Start::kStoreWithLog) {
      EXPECT_EQ(Folder(dir_), before) << "changed or added beside the file while held";
    }
    EXPECT_EQ(file->GetStatus(), rs_ok) << file->GetStatusText();
  }
  auto after = Folder(dir_);
  if (start == Start::kStoreWithLog) {
    // The log's index is SQLite's own scratch space: only its presence counts.
    EXPECT_EQ(after.erase("profiles.qor-shm"), before.erase("profiles.qor-shm"));
  }
  EXPECT_EQ(after, before);
}

// COMMIT writes every held change and nothing else into the folder: in
// place over an existing file (its journal mode back to the rollback
// journal), as a complete new file where there was none. Later changes are
// held again until the next COMMIT.
TEST_P(HoldStartTest, CommitWritesEveryHeldChangeAndHoldsAgainAfter) {
  const Start start = GetParam().start;
  Prepare(path_, start);
  {
    auto file = Open(path_, kHeld);
    if (start == Start::kMissing || start == Start::kEmpty) {
      file->SETRESOURCEBLOCK(MakeBlock({1, 1}), "Keep", 1);
      file->SETRESOURCEBLOCK(MakeBlock({2, 2, 2}), "Gone", 1);
    }
    HoldChanges(*file);
    ASSERT_EQ(file->COMMIT(), True) << file->GetStatusText();
    EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});
    EXPECT_EQ(Blocks(path_), kHeldBlocks);
    // Held again, over the committed file.
    file->SETRESOURCEBLOCK(MakeBlock({8}), "After", 1);
    file->REMOVERESOURCEBLOCK("Keep", 1);
    EXPECT_EQ(file->RESOURCEEXISTS("Keep", 1), False);
    TMemBlock block;
    file->GETRESOURCEBLOCK(block, "Added", 4294967295u);  // from the file now
    EXPECT_EQ(Content(block), (Bytes{5, 5}));
    EXPECT_EQ(file->GetStatus(), rs_ok) << file->GetStatusText();
  }
  EXPECT_EQ(Blocks(path_), kHeldBlocks);
  EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});
  EXPECT_EQ(Sql(path_, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(Sql(path_, "PRAGMA application_id"), "1364152912");
  EXPECT_EQ(Sql(path_, "PRAGMA user_version"), "1");
  EXPECT_EQ(Sql(path_, "PRAGMA integrity_check"), "ok");
  if (start == Start::kMissing) {
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // a new store is private
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, HoldStartTest,
                         ::testing::Values(StartCase{"missing", Start::kMissing},
                                           StartCase{"store", Start::kStore},
                                           StartCase{"empty", Start::kEmpty},
                                           StartCase{"wal_store", Start::kWalStore},
                                           StartCase{"store_with_log", Start::kStoreWithLog}),
                         [](const auto& info) { return std::string(info.param.name); });

using HoldTest = StoreTest;

// In place: the same inode, so its permissions and a second name stay.
TEST_F(HoldTest, CommitInPlaceKeepsTheFilesIdentity) {
  MakeStore(path_);
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const std::string link = dir_.file("second-name");
  ASSERT_EQ(::link(path_.c_str(), link.c_str()), 0);
  struct stat before {};
  stat(path_.c_str(), &before);
  {
    auto file = Open(path_, kHeld);
    HoldChanges(*file);
    ASSERT_EQ(file->COMMIT(), True) << file->GetStatusText();
  }
  struct stat after {};
  stat(path_.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(Blocks(link), kHeldBlocks);
}

// An edit in place moves a held block out and back without a copy; the
// file's own block is read as GETRESOURCEBLOCK reads it, held or not.
TEST_F(HoldTest, AnEditInPlaceGivesTheBlockAndTakesItBack) {
  MakeStore(path_);
  for (const std::uint32_t flags : {kHeld, TResourceFile::kExclusive}) {
    auto file = Open(path_, flags);
    TMemBlock block;
    ASSERT_EQ(file->GETRESOURCEBLOCKFOREDIT(block, "Keep", 1), True);
    EXPECT_EQ(Content(block), Bytes({1, 1}));
    file->SETRESOURCEBLOCK(MakeBlock({4, 5, 6}), "Edit", 2);
    ASSERT_EQ(file->GETRESOURCEBLOCKFOREDIT(block, "Edit", 2), True);
    EXPECT_EQ(Content(block), Bytes({4, 5, 6}));
    block.APPEND("\7", 1);
    ASSERT_EQ(file->SETRESOURCEBLOCK(std::move(block), "Edit", 2), True);
    TMemBlock read;
    file->GETRESOURCEBLOCK(read, "Edit", 2);
    EXPECT_EQ(Content(read), Bytes({4, 5, 6, 7})) << flags;
  }
}

// A file put at the path by someone else while a new file's changes were
// held is never replaced: COMMIT fails and says so.
TEST_F(HoldTest, FileThatAppearedBeforeANewFileCommitIsLeftAlone) {
  auto file = Open(path_, kHeld);
  HoldChanges(*file);
  std::ofstream(path_, std::ios::binary) << "someone else's";
  EXPECT_EQ(file->COMMIT(), False);
  EXPECT_EQ(file->GetStatus(), rs_failed);
  EXPECT_NE(file->GetStatusText().find(path_ + ": appeared while the changes were held"),
            std::string::npos)
      << file->GetStatusText();
  EXPECT_EQ(file->SETRESOURCEBLOCK(MakeBlock({1}), "Keep", 1), False);  // failed for good
  file.reset();
  EXPECT_EQ(FileBytes(path_), "someone else's");
  EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});
}

// Whether another process can take the exclusive lock that a container
// holds: the file's, or its folder's while the file is missing.
bool OtherProcessCanLock(const std::string& path, const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(std::filesystem::exists(path) ? path.c_str() : folder.c_str(), O_RDONLY);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

// A holding container keeps every other exclusive one out, in this process
// or another, from its start to its end: while the file is missing, across
// the COMMIT that makes it, and over an existing file.
TEST_F(HoldTest, SecondExclusiveContainerIsRefusedFromStartToEnd) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing file" : "missing file");
    std::filesystem::remove(path_);
    if (existing) MakeStore(path_);
    auto first = Open(path_, kHeld);
    ASSERT_EQ(first->GetStatus(), rs_ok) << first->GetStatusText();
    first->SETRESOURCEBLOCK(MakeBlock({1}), "Keep", 1);
    for (int round = 0; round < 2; ++round) {
      for (const std::uint32_t flags : {kHeld, TResourceFile::kExclusive}) {
        const auto second = Open(path_, flags);
        EXPECT_EQ(second->GetStatus(), rs_inUse) << second->GetStatusText();
        EXPECT_NE(second->GetStatusText().find("in use"), std::string::npos);
      }
      EXPECT_FALSE(OtherProcessCanLock(path_, dir_.path().string()));
      if (round == 0) {
        ASSERT_EQ(first->COMMIT(), True) << first->GetStatusText();
      }
    }
    EXPECT_EQ(std::filesystem::exists(path_ + "-journal"), false);
    first.reset();
    EXPECT_TRUE(OtherProcessCanLock(path_, dir_.path().string()));
    EXPECT_EQ(Open(path_, kHeld)->GetStatus(), rs_ok);
    EXPECT_EQ(ReadBlob(path_, "Keep", 1), Bytes{1});
  }
}

// A write the file system refuses during COMMIT (a file-size limit stands in
// for a full disk; it stops root too, and is named as what stopped it) fails
// it whole: the existing file as it was, no new file. In a child process, so that the limit stays
// there.
TEST_F(HoldTest, RefusedWriteDuringCommitLeavesTheFileAsItWas) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing file" : "missing file");
    std::filesystem::remove(path_);
    if (existing) MakeStore(path_);
    const std::string before = FileBytes(path_);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      auto file = Open(path_, kHeld);
      for (std::uint32_t id = 1; id <= 64; ++id)
        file->SETRESOURCEBLOCK(MakeBlock(Bytes(4000, 7)), "Big", id);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 64 * 1024;
      setrlimit(RLIMIT_FSIZE, &limit);
      if (file->COMMIT() != False) _exit(10);
      if (file->GetStatus() != rs_failed) _exit(11);
      if (file->GetStatusText().find(path_ + ": ") != 0) _exit(12);
      if (file->GetStatusText().find("file-size limit") == std::string::npos) {
        std::fprintf(stderr, "%s\n", file->GetStatusText().c_str());
        _exit(13);
      }
      _exit(0);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(std::filesystem::exists(path_), existing);
    if (existing) {
      // A journal left by the rollback would be played back by the next opener.
      EXPECT_EQ(Blocks(path_), "Gone 1 020202\nKeep 1 0101\n");
      EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});
      EXPECT_EQ(FileBytes(path_), before);
    } else {
      EXPECT_TRUE(FolderFiles(dir_.path()).empty());
    }
  }
}

// A held QORProfile writes nothing unless committed, its directory included.
TEST_F(HoldTest, HeldProfileWritesOnlyAtCommit) {
  {
    QORProfile store(path_.c_str(), true);
    QORProfPersonalInfo person = Person("Ann", "Lee");
    EXPECT_EQ(store.AddPerson(&person), 1u);
    EXPECT_EQ(store.GetNumNames(), 1);
    EXPECT_FALSE(store.FileExisted());
  }
  EXPECT_TRUE(FolderFiles(dir_.path()).empty());
  {
    QORProfile store(path_.c_str(), true);
    QORProfPersonalInfo person = Person("Ann", "Lee");
    const std::uint32_t id = store.AddPerson(&person);
    QORProfConditionHistory c;
    c.SetCondition("Asthma");
    c.Store(id, &store);
    EXPECT_EQ(store.GetNumConditions(id), 1);
    EXPECT_EQ(store.Commit(), True) << store.GetStatus().message;
    QORProfPersonalInfo later = Person("Bo", "Ek");
    store.AddPerson(&later);  // held again, and dropped
  }
  QORProfile store(path_.c_str(), true);
  EXPECT_TRUE(store.FileExisted());
  EXPECT_EQ(store.GetNumNames(), 1);
  EXPECT_EQ(store.GetNumConditions(1), 1);
  // A failed store does not commit.
  QORProfile second(path_.c_str(), true);
  EXPECT_EQ(second.GetStatus().code, eProfInUse);
  EXPECT_EQ(second.Commit(), False);
}

}  // namespace
}  // namespace telvane::test
