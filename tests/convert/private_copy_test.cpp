// The dry run's private copy of a store that reading would change: made and
// removed through the file system the store uses, so that the fault double
// reaches every call, and with the program's UTF-8 paths whatever the
// system's code page (on Windows a folder name the ANSI code page cannot
// hold).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "convert/private_copy.h"
#include "platform/file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

namespace fs = std::filesystem;
using convert::PrivateCopy;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path Native(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Bytes(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An SQLite database at `path` (UTF-8) with one row, in the given journal mode.
void MakeDatabase(const std::string& path, const std::string& mode) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "PRAGMA journal_mode = " + mode + "; CREATE TABLE t (x); INSERT INTO t VALUES (42);";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class PrivateCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    MakeDatabase(store_, "WAL");
  }
  TempDir dir_;
  const fs::path folder_ = dir_.path() / fs::path(u8"Ærø Ω 日本");
  const std::string store_ = Utf8(folder_ / "profiles.qor");
};

TEST_F(PrivateCopyTest, AStoreInTheLogsModeIsReadFromACopyThatGoesWithIt) {
  std::string failure;
  std::string copied;
  {
    const PrivateCopy copy(store_, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(copy.Made());
    copied = copy.Path();
    EXPECT_EQ(Native(copied).filename(), "profiles.qor");
    EXPECT_NE(Native(copied).parent_path(), folder_);
    EXPECT_EQ(Bytes(copied), Bytes(store_));
    EXPECT_EQ(copy.Shown("cannot open " + copied + ": locked"),
              "cannot open " + store_ + ": locked");
  }
  EXPECT_FALSE(fs::exists(Native(copied).parent_path()));

  // A store in the journal's mode with nothing beside it is read where it is.
  const std::string plain = Utf8(folder_ / "plain.qor");
  MakeDatabase(plain, "DELETE");
  const PrivateCopy none(plain, failure);
  EXPECT_TRUE(failure.empty()) << failure;
  EXPECT_FALSE(none.Made());
}

TEST_F(PrivateCopyTest, ACopyThatCannotBeMadeIsSaidAndLeavesNothing) {
  FaultFileSystem faults;
  faults.InjectAt(1, FaultFileSystem::Fault::kFull);
  std::string failure;
  {
    const platform::UseFileSystem use(faults);
    const PrivateCopy copy(store_, failure);
    EXPECT_FALSE(copy.Made());
  }
  EXPECT_NE(failure.find(store_ + ": a dry run reads this store from a copy"), std::string::npos)
      << failure;
  EXPECT_NE(failure.find(platform::SystemFileSystem().ErrorOf(platform::FileFault::kNoRoom).text),
            std::string::npos)
      << failure;
  // The folder made for the copy (the first call that changes anything) is gone.
  const std::string made = faults.Describe(1);
  ASSERT_EQ(made.rfind("name ", 0), 0u) << made;
  EXPECT_NE(made.find("telvane-look-"), std::string::npos) << made;
  EXPECT_FALSE(fs::exists(Native(made.substr(5))));
  EXPECT_EQ(faults.OpenHandles(), 0u);
}

}  // namespace
}  // namespace telvane::test
