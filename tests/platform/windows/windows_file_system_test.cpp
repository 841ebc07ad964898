// The Windows file system beneath the store, on real files under Wine:
// reads and writes at an offset, identity and link count from the handle,
// a symbolic link seen as one, the exclusive lock of a file and of a folder
// against a second handle, and a new file's naming that never replaces.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/file_system.h"
#include "platform/windows/folder_lock_name.h"
#include "tests/support/temp_dir.h"

namespace {

using telvane::platform::FileError;
using telvane::platform::FileFault;
using telvane::platform::FileHandle;
using telvane::platform::kNoFile;
using telvane::platform::OpenMode;
using telvane::platform::PathFacts;
using telvane::platform::PathKind;
using telvane::platform::SystemFileSystem;
using telvane::test::TempDir;

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  telvane::platform::FileSystem& fs_ = SystemFileSystem();
  TempDir dir_;
};

TEST_F(WindowsFileSystemTest, ReadsAndWritesAtAnOffsetAndTellsTheFile) {
  FileHandle file = kNoFile;
  const std::string path = dir_.file("f.bin");
  ASSERT_FALSE(fs_.Open(path, OpenMode::kCreateNew, file));
  EXPECT_EQ(fs_.Open(path, OpenMode::kCreateNew, file).fault, FileFault::kExists);
  ASSERT_FALSE(fs_.Open(path, OpenMode::kReadWrite, file));
  ASSERT_FALSE(fs_.WriteAt(file, 0, "abcdef", 6));
  ASSERT_FALSE(fs_.WriteAt(file, 4, "XY\r\n", 4));  // bytes as they are: no text mode
  char buffer[16] = {};
  std::size_t got = 0;
  ASSERT_FALSE(fs_.ReadAt(file, 2, buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), "cdXY\r\n");
  ASSERT_FALSE(fs_.ReadAt(file, 100, buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);  // beyond the end: nothing, no error
  EXPECT_FALSE(fs_.Sync(file));

  PathFacts facts, named;
  ASSERT_FALSE(fs_.Facts(file, facts));
  EXPECT_EQ(facts.kind, PathKind::kFile);
  EXPECT_EQ(facts.size, 8u);
  EXPECT_EQ(facts.links, 1u);
  ASSERT_FALSE(fs_.Examine(path, false, named));
  EXPECT_EQ(named.identity, facts.identity);
  ASSERT_TRUE(CreateHardLinkA(dir_.file("second.bin").c_str(), path.c_str(), nullptr));
  ASSERT_FALSE(fs_.Facts(file, facts));
  EXPECT_EQ(facts.links, 2u);
  fs_.Close(file);

  EXPECT_EQ(fs_.Examine(dir_.file("none"), true, facts).fault, FileFault::kMissing);
  EXPECT_EQ(facts.kind, PathKind::kMissing);
  ASSERT_FALSE(fs_.Examine(dir_.path().string(), true, facts));
  EXPECT_EQ(facts.kind, PathKind::kFolder);
}

TEST_F(WindowsFileSystemTest, ASymbolicLinkIsSeenAsOneUnlessFollowed) {
  const std::string target = dir_.file("target.bin");
  std::ofstream(target) << "x";
  const std::string link = dir_.file("link.bin");
  // Wine 8 answers the call without making the link; real Windows makes it
  // (for a user allowed to).
  if (!CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) ||
      GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "this system made no symbolic link";
  PathFacts facts;
  ASSERT_FALSE(fs_.Examine(link, false, facts));
  EXPECT_EQ(facts.kind, PathKind::kLink);
  ASSERT_FALSE(fs_.Examine(link, true, facts));
  EXPECT_EQ(facts.kind, PathKind::kFile);
}

TEST_F(WindowsFileSystemTest, TheLockOfAFileOrFolderKeepsEveryOtherHandleOut) {
  const std::string path = dir_.file("store.qor");
  std::ofstream(path) << "content";
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    FileHandle first = kNoFile, second = kNoFile;
    if (folder) {
      ASSERT_FALSE(fs_.OpenFolder(dir_.path().string(), first));
      ASSERT_FALSE(fs_.OpenFolder(dir_.path().string(), second));
    } else {
      ASSERT_FALSE(fs_.Open(path, OpenMode::kReadWrite, first));
      ASSERT_FALSE(fs_.Open(path, OpenMode::kRead, second));
    }
    ASSERT_FALSE(fs_.Lock(first));
    EXPECT_EQ(fs_.Lock(second).fault, FileFault::kInUse);
    if (!folder) {
      // The lock is far beyond the bytes: the other handle still reads them.
      char buffer[8];
      std::size_t got = 0;
      EXPECT_FALSE(fs_.ReadAt(second, 0, buffer, sizeof buffer, got));
      EXPECT_EQ(got, 7u);
    }
    fs_.Close(first);  // the lock goes with the handle
    EXPECT_FALSE(fs_.Lock(second));
    fs_.Close(second);
  }
}

// Folders on two volumes may have the same index (D:\data and E:\data):
// their locks are told apart by the volumes' serial numbers, and a folder's
// lock is one name whoever asks.
TEST(FolderLockNameTest, TheVolumeSerialTellsFoldersOfOneIndexApart) {
  using telvane::platform::FolderLockName;
  EXPECT_NE(FolderLockName(0x1234ABCD, 5), FolderLockName(0x1234ABCE, 5));
  EXPECT_NE(FolderLockName(0xFFFFFFFF, 5), FolderLockName(0, 5));
  EXPECT_NE(FolderLockName(12, 34), FolderLockName(1, 234));  // the parts kept apart
  EXPECT_EQ(FolderLockName(0x1234ABCD, 5), FolderLockName(0x1234ABCD, 5));
  // Names of the session's namespace, without a further backslash, which
  // would make the system look for a namespace of that name.
  const std::wstring name = FolderLockName(0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF);
  EXPECT_EQ(name.rfind(L"Local\\", 0), 0u);
  EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos);
  // Two such mutexes are two: each held at once.
  const HANDLE a = CreateMutexW(nullptr, TRUE, FolderLockName(1, 5).c_str());
  const HANDLE b = CreateMutexW(nullptr, TRUE, FolderLockName(2, 5).c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(a);
  CloseHandle(b);
}

TEST_F(WindowsFileSystemTest, ANewFileIsNamedButNeverOverAnother) {
  FileHandle folder = kNoFile;
  ASSERT_FALSE(fs_.OpenFolder(dir_.path().string(), folder));
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "the name is taken" : "the name is free");
    const std::string name = taken ? "taken.qor" : "free.qor";
    if (taken) std::ofstream(dir_.file(name)) << "earlier";
    FileHandle file = kNoFile;
    std::string temporary;
    ASSERT_FALSE(fs_.NewUnnamed(folder, name, file, temporary));
    EXPECT_FALSE(temporary.empty());
    ASSERT_FALSE(fs_.WriteAt(file, 0, "new", 3));
    bool kept = true;
    const FileError named = fs_.GiveName(folder, file, temporary, name, kept);
    PathFacts ours, there;
    ASSERT_FALSE(fs_.Facts(file, ours));
    ASSERT_FALSE(fs_.ExamineIn(folder, name, there));
    if (taken) {
      EXPECT_EQ(named.fault, FileFault::kExists);
      EXPECT_NE(ours.identity, there.identity);
      EXPECT_EQ(there.size, 7u);  // the earlier file, as it was
      EXPECT_TRUE(kept);
      EXPECT_FALSE(fs_.RemoveIn(folder, temporary));
    } else {
      EXPECT_FALSE(named);
      EXPECT_EQ(ours.identity, there.identity);
      EXPECT_FALSE(kept);  // moved: the temporary name is gone
      EXPECT_EQ(fs_.ExamineIn(folder, temporary, there).fault, FileFault::kMissing);
    }
    fs_.Close(file);
  }
  fs_.Close(folder);
}

}  // namespace
