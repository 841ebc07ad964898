// The block file: blocks read back byte for byte, the file format other tools
// read, foreign files left alone, read-only use.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "store/blockfile.h"
#include "tests/store/store_files.h"

namespace telvane::test {
namespace {

using BlockFileTest = StoreTest;

TMemBlock MakeBlock(const Bytes& bytes) {
  TMemBlock block;
  block.APPEND(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return block;
}

Bytes Content(const TMemBlock& block) {
  return Bytes(block.GetData(), block.GetData() + block.GETMEMLENGTH());
}

TEST(MemBlockTest, InsertRemoveCopyKeepTheirBounds) {
  TMemBlock block;
  block.APPEND("abef", 4);
  block.INSERT(2, "cd", 2);
  EXPECT_EQ(Content(block), Bytes({'a', 'b', 'c', 'd', 'e', 'f'}));
  EXPECT_EQ(block.INSERT(7, "x", 1), False);  // past the end
  block.REMOVE(4, 100);                       // only what is held
  EXPECT_EQ(Content(block), Bytes({'a', 'b', 'c', 'd'}));
  char out[6] = {'1', '2', '3', '4', '5', '6'};
  block.COPYFROM(2, out, 6);  // two bytes held; the rest keeps its content
  EXPECT_EQ(std::string(out, 6), "cd3456");
  block.SETMEMLENGTH(0);
  EXPECT_EQ(block.GETMEMLENGTH(), 0);
}

TEST_F(BlockFileTest, BlocksReadBackAcrossRunsEmptyBlocksIncluded) {
  const Bytes data = {0, 1, 2, 0xFF, 0};
  {
    TResourceFile file(path_.c_str(), nullptr, nullptr, fo_openOrCreate, 0, nullptr);
    ASSERT_EQ(file.GetStatus(), rs_ok) << file.GetStatusText();
    file.SETRESOURCEBLOCK(MakeBlock(data), "Personal", 4294967295u);
    file.ADDRESOURCEBLOCK(TMemBlock(), "CondHist", 7, noCompression);
    file.SETRESOURCEBLOCK(MakeBlock({9}), "Vacc", 7);
    file.REMOVERESOURCEBLOCK("Vacc", 7);
    file.REMOVERESOURCEBLOCK("Vacc", 8);  // not there: passed over
    EXPECT_EQ(file.GetStatus(), rs_ok) << file.GetStatusText();
  }
  TResourceFile file(path_.c_str(), nullptr, nullptr, fo_open, 0, nullptr);
  TMemBlock block;
  file.GETRESOURCEBLOCK(block, "Personal", 4294967295u);
  EXPECT_EQ(Content(block), data);
  EXPECT_EQ(file.RESOURCEEXISTS("CondHist", 7), True);
  file.GETRESOURCEBLOCK(block, "CondHist", 7);
  EXPECT_EQ(block.GETMEMLENGTH(), 0);
  EXPECT_EQ(file.RESOURCEEXISTS("Vacc", 7), False);
  file.GETRESOURCEBLOCK(block, "Vacc", 7);
  EXPECT_EQ(block.GETMEMLENGTH(), 0);
  // Other tools see an empty block as a zero-length blob and the id unsigned.
  EXPECT_EQ(Sql(path_, "SELECT typeof(data) || length(data) FROM block WHERE name = 'CondHist'"),
            "blob0");
  EXPECT_EQ(Sql(path_, "SELECT id FROM block WHERE name = 'Personal'"), "4294967295");
}

TEST_F(BlockFileTest, NewFileHasTheFixedFormatAndNothingBesideIt) {
  {
    TResourceFile file(path_.c_str(), nullptr, nullptr, fo_openOrCreate, 0, nullptr);
    // While open, writes go through a log beside the file; every one is
    // visible to other readers at once and in the file alone after close.
    file.SETRESOURCEBLOCK(MakeBlock({1, 2}), "ItmCount", 1);
    EXPECT_EQ(ReadBlob(path_, "ItmCount", 1), (Bytes{1, 2}));
  }
  EXPECT_EQ(ReadBlob(path_, "ItmCount", 1), (Bytes{1, 2}));
  EXPECT_EQ(Sql(path_, "PRAGMA application_id"), "1364152912");  // 0x514F5250
  EXPECT_EQ(Sql(path_, "PRAGMA user_version"), "1");
  EXPECT_EQ(Sql(path_, "SELECT sql FROM sqlite_schema WHERE name = 'block'"),
            "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL, data BLOB NOT NULL, "
            "PRIMARY KEY (name, id))");
  EXPECT_EQ(Sql(path_, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});
}

// A reader that has the file open while the writer closes keeps the log
// beside the file: the writer does not wait for it for long, nothing written
// is lost, and the next writer to close leaves the file alone again.
TEST_F(BlockFileTest, ReaderOpenAtCloseKeepsTheLogForTheNextWriter) {
  auto writer = std::make_unique<TResourceFile>(path_.c_str(), nullptr, nullptr, fo_openOrCreate,
                                                0, nullptr);
  writer->SETRESOURCEBLOCK(MakeBlock({7}), "ItmCount", 3);
  {
    TResourceFile reader(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kReadOnly,
                         nullptr);
    ASSERT_EQ(reader.GetStatus(), rs_ok) << reader.GetStatusText();
    TMemBlock block;
    reader.GETRESOURCEBLOCK(block, "ItmCount", 3);  // holds the file open
    const auto start = std::chrono::steady_clock::now();
    writer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    reader.GETRESOURCEBLOCK(block, "ItmCount", 3);
    EXPECT_EQ(Content(block), (Bytes{7}));
  }
  EXPECT_EQ(ReadBlob(path_, "ItmCount", 3), (Bytes{7}));
  { TResourceFile next(path_.c_str(), nullptr, nullptr, fo_open, 0, nullptr); }
  EXPECT_EQ(Sql(path_, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});
  EXPECT_EQ(ReadBlob(path_, "ItmCount", 3), (Bytes{7}));
}

// A writer killed before its log was folded in leaves the log beside the
// file; the next container, a plain reader first, takes the file as a store
// and reads every completed write from it.
TEST_F(BlockFileTest, KilledWriterLeavesALogTheNextOpenerReads) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto* file = new TResourceFile(path_.c_str(), nullptr, nullptr, fo_openOrCreate,
                                   TResourceFile::kExclusive, nullptr);  // never destroyed
    file->SETRESOURCEBLOCK(MakeBlock({4, 5}), "Vacc", 9);
    kill(getpid(), SIGKILL);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(wstatus));
  {
    TResourceFile reader(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kReadOnly,
                         nullptr);
    ASSERT_EQ(reader.GetStatus(), rs_ok) << reader.GetStatusText();
    TMemBlock block;
    reader.GETRESOURCEBLOCK(block, "Vacc", 9);
    EXPECT_EQ(Content(block), (Bytes{4, 5}));
  }
  {
    TResourceFile writer(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kExclusive,
                         nullptr);
    ASSERT_EQ(writer.GetStatus(), rs_ok) << writer.GetStatusText();
  }
  EXPECT_EQ(FolderFiles(dir_.path()), std::vector<std::string>{"profiles.qor"});
  EXPECT_EQ(ReadBlob(path_, "Vacc", 9), (Bytes{4, 5}));
}

// What the sqlite3 program (another program, not a child of this one that
// inherits its SQLite state) prints for `sql` on `file`.
std::string SqliteTool(const std::string& file, const std::string& sql) {
  const std::string command = "sqlite3 '" + file + "' '" + sql + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

// A refused second container and a plain reader in the writer's own process
// leave the writer's hold on the file intact: another program that opens and
// closes the file meanwhile cannot take the writer's log away, and sees
// every later write.
TEST_F(BlockFileTest, ContainersOfOneProcessKeepTheWritersHold) {
  TResourceFile writer(path_.c_str(), nullptr, nullptr, fo_openOrCreate, TResourceFile::kExclusive,
                       nullptr);
  writer.SETRESOURCEBLOCK(MakeBlock({1}), "ItmCount", 1);
  {
    TResourceFile second(path_.c_str(), nullptr, nullptr, fo_openOrCreate,
                         TResourceFile::kExclusive, nullptr);
    EXPECT_EQ(second.GetStatus(), rs_inUse);
    TResourceFile reader(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kReadOnly,
                         nullptr);
    EXPECT_EQ(reader.GetStatus(), rs_ok) << reader.GetStatusText();
  }
  EXPECT_EQ(SqliteTool(path_, "SELECT count(*) FROM block"), "1\n");
  writer.SETRESOURCEBLOCK(MakeBlock({2}), "ItmCount", 2);
  EXPECT_EQ(SqliteTool(path_, "SELECT hex(data) FROM block WHERE id = 2"), "02\n");
}

TEST_F(BlockFileTest, BackslashesAreSeparators) {
  const std::string windowsStyle = dir_.path().string() + "\\sub\\profiles.qor";
  std::filesystem::create_directory(dir_.path() / "sub");
  {
    TResourceFile file(windowsStyle.c_str(), nullptr, nullptr, fo_openOrCreate, 0, nullptr);
    EXPECT_EQ(file.GetStatus(), rs_ok) << file.GetStatusText();
    file.SETRESOURCEBLOCK(MakeBlock({1}), "ItmCount", 1);
  }
  EXPECT_TRUE(ReadBlob(dir_.file("sub/profiles.qor"), "ItmCount", 1).has_value());
  EXPECT_EQ(TPath("a\\b\\c.qor").GetFullPath(), "a/b/c.qor");
}

TEST_F(BlockFileTest, ReadOnlyListsBlocksAndNeverWrites) {
  {
    TResourceFile file(path_.c_str(), nullptr, nullptr, fo_openOrCreate, 0, nullptr);
    file.SETRESOURCEBLOCK(MakeBlock(Bytes(10, 1)), "ItmCount", 2);
    file.SETRESOURCEBLOCK(MakeBlock(Bytes(3, 1)), "CondHist", 2);
  }
  const std::string before = FileBytes(path_);
  TResourceFile reader(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kReadOnly, nullptr);
  ASSERT_EQ(reader.GetStatus(), rs_ok) << reader.GetStatusText();
  std::vector<TResourceBlockInfo> blocks;
  EXPECT_EQ(reader.ENUMRESOURCEBLOCKS(blocks), True);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].name, "CondHist");
  EXPECT_EQ(blocks[0].id, 2u);
  EXPECT_EQ(blocks[0].length, 3);
  EXPECT_EQ(blocks[1].name, "ItmCount");
  EXPECT_EQ(blocks[1].length, 10);

  EXPECT_EQ(reader.SETRESOURCEBLOCK(MakeBlock({1}), "Vacc", 2), False);
  EXPECT_EQ(reader.REMOVERESOURCEBLOCK("CondHist", 2), False);
  EXPECT_EQ(reader.GetStatus(), rs_failed);
  EXPECT_NE(reader.GetStatusText().find("read-only"), std::string::npos);
  EXPECT_EQ(FileBytes(path_), before);

  TResourceFile missing(dir_.file("none.qor").c_str(), nullptr, nullptr, fo_openOrCreate,
                        TResourceFile::kReadOnly, nullptr);
  EXPECT_EQ(missing.GetStatus(), rs_notOpened);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("none.qor")));
}

TEST_F(BlockFileTest, ModesOpenAndCreateAsNamed) {
  TResourceFile absent(path_.c_str(), nullptr, nullptr, fo_open, 0, nullptr);
  EXPECT_EQ(absent.GetStatus(), rs_notOpened);
  EXPECT_NE(absent.GetStatusText().find(path_ + ": does not exist"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path_));
  { TResourceFile created(path_.c_str(), nullptr, nullptr, fo_create, 0, nullptr); }
  TResourceFile again(path_.c_str(), nullptr, nullptr, fo_create, 0, nullptr);
  EXPECT_EQ(again.GetStatus(), rs_notOpened);  // never replaces a file
}

// Files that are not a profile store: each is refused with its reason and
// left byte for byte as it was.
struct ForeignCase {
  const char* what;
  const char* sql;   // builds an SQLite file; null for plain text
  const char* reason;
  // The program that built the file ended without closing it: its WAL or a hot
  // journal stays beside the file.
  bool leftOpen = false;
};

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.what; }

class ForeignFileTest : public StoreTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFileTest, IsRefusedAndLeftUnchanged) {
  const ForeignCase& c = GetParam();
  if (c.sql == nullptr) {
    std::ofstream(path_, std::ios::binary) << "Name,Phone\nLee,555-0100\n";
  } else if (c.leftOpen) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      sqlite3* db = nullptr;
      sqlite3_open(path_.c_str(), &db);
      sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // Every file in the folder with its bytes: the file and whatever lies beside it.
  const auto folder = [this] {
    std::map<std::string, std::string> files;
    for (const std::string& name : FolderFiles(dir_.path())) files[name] = FileBytes(dir_.file(name));
    return files;
  };
  const auto before = folder();
  if (c.leftOpen) {
    ASSERT_GT(before.size(), 1u) << "nothing was left beside the file";
  }
  for (std::uint32_t flags : {0u, TResourceFile::kExclusive}) {
    TResourceFile file(path_.c_str(), nullptr, nullptr, fo_openOrCreate, flags, nullptr);
    EXPECT_EQ(file.GetStatus(), rs_notOpened) << c.what;
    EXPECT_NE(file.GetStatusText().find(path_ + ": "), std::string::npos);
    EXPECT_NE(file.GetStatusText().find(c.reason), std::string::npos) << file.GetStatusText();
    EXPECT_EQ(file.IsOpen(), False);
    EXPECT_EQ(file.RESOURCEEXISTS("NameArra", 1), False);
    TMemBlock block;
    block.APPEND("x", 1);
    file.GETRESOURCEBLOCK(block, "NameArra", 1);
    EXPECT_EQ(block.GETMEMLENGTH(), 0);
    EXPECT_EQ(file.SETRESOURCEBLOCK(block, "NameArra", 1), False);
  }
  const auto after = folder();
  for (const auto& [name, bytes] : before) {
    EXPECT_TRUE(after.count(name) == 1 && after.at(name) == bytes) << c.what << ": " << name;
  }
  EXPECT_EQ(after.size(), before.size()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFileTest,
    ::testing::Values(
        ForeignCase{"text", nullptr, "not a profile store"},
        ForeignCase{"other application",
                    "PRAGMA application_id = 7; PRAGMA user_version = 1;"
                    "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL,"
                    " data BLOB NOT NULL, PRIMARY KEY (name, id));",
                    "application_id 0x00000007"},
        ForeignCase{"later version",
                    "PRAGMA application_id = 1364152912; PRAGMA user_version = 2;"
                    "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL,"
                    " data BLOB NOT NULL, PRIMARY KEY (name, id));",
                    "unknown version"},
        ForeignCase{"no table",
                    "PRAGMA application_id = 1364152912; PRAGMA user_version = 1;"
                    "CREATE TABLE other(x);",
                    "table \"block\" is missing"},
        ForeignCase{"wal journal, no table",
                    "PRAGMA journal_mode = WAL; PRAGMA application_id = 1364152912;"
                    " PRAGMA user_version = 1; CREATE TABLE blocks(x);",
                    "table \"block\" is missing"},
        ForeignCase{"wal left by a crash",
                    "PRAGMA journal_mode = WAL; PRAGMA application_id = 7;"
                    " CREATE TABLE t(x); INSERT INTO t VALUES ('kept');",
                    "not a profile store", true},
        ForeignCase{"hot journal left by a crash",
                    "PRAGMA application_id = 7; CREATE TABLE t(x); INSERT INTO t VALUES ('kept');"
                    " PRAGMA cache_size = 1; BEGIN;"
                    " INSERT INTO t SELECT randomblob(100000) FROM t; UPDATE t SET x = 'changed';",
                    "application_id 0x00000007", true}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (ch == ' ' || ch == ',') ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace telvane::test
