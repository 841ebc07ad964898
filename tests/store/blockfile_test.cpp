// The block file: blocks read back byte for byte, the file format other tools
// read, foreign files left alone, read-only use.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "store/blockfile.h"
#include "tests/store/store_files.h"

namespace telvane::test {
namespace {

using BlockFileTest = StoreTest;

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
  auto writer =
      std::make_unique<TResourceFile>(path_.c_str(), nullptr, nullptr, fo_openOrCreate, 0, nullptr);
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

// The header and table of a store, as the store writes them.
#define kStoreHeaderSql "PRAGMA application_id = 1364152912; PRAGMA user_version = 1;"
#define kStoreSql                                                   \
  kStoreHeaderSql                                                   \
      "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL," \
      " data BLOB NOT NULL, PRIMARY KEY (name, id));"               \
      "INSERT INTO block VALUES ('ItmCount', 1, x'0100');"

// Files that are not a profile store: each is refused with its reason and
// left byte for byte as it was.
struct ForeignCase {
  const char* what;
  const char* sql;  // builds an SQLite file; null for plain text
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
    for (const std::string& name : FolderFiles(dir_.path()))
      files[name] = FileBytes(dir_.file(name));
    return files;
  };
  const auto before = folder();
  if (c.leftOpen) {
    ASSERT_GT(before.size(), 1u) << "nothing was left beside the file";
  }
  for (std::uint32_t flags :
       {0u, TResourceFile::kExclusive, TResourceFile::kExclusive | TResourceFile::kHoldChanges}) {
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
        // Sound stores in all else, with something of another program's in them.
        ForeignCase{"trigger that deletes rows",
                    kStoreSql
                    "CREATE TRIGGER wipe AFTER INSERT ON block BEGIN DELETE FROM block; END;",
                    "is not a profile store: it holds a trigger \"wipe\" on \"block\""},
        ForeignCase{"trigger that copies into a hidden table",
                    kStoreSql
                    "CREATE TRIGGER copy AFTER INSERT ON block"
                    " BEGIN INSERT INTO hidden VALUES (new.data); END; CREATE TABLE hidden(x);",
                    "is not a profile store: it holds a trigger \"copy\" on \"block\""},
        ForeignCase{"trigger that raises",
                    kStoreSql "CREATE TRIGGER stop BEFORE UPDATE ON block"
                              " BEGIN SELECT RAISE(ABORT, 'no'); END;",
                    "is not a profile store: it holds a trigger \"stop\" on \"block\""},
        ForeignCase{"view", kStoreSql "CREATE VIEW names AS SELECT name FROM block;",
                    "is not a profile store: it holds a view \"names\""},
        ForeignCase{"extra table", kStoreSql "CREATE TABLE notes(x);",
                    "is not a profile store: it holds a table \"notes\""},
        ForeignCase{"extra index", kStoreSql "CREATE INDEX byid ON block(id);",
                    "is not a profile store: it holds an index \"byid\" on \"block\""},
        ForeignCase{"extra column",
                    kStoreHeaderSql "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL,"
                                    " data BLOB NOT NULL, note TEXT, PRIMARY KEY (name, id));",
                    "its table \"block\" is not the store's own (it has the column \"note\""},
        ForeignCase{"table without rowid",
                    kStoreHeaderSql "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL,"
                                    " data BLOB NOT NULL, PRIMARY KEY (name, id)) WITHOUT ROWID;",
                    "its table \"block\" is not the store's own (it is declared as CREATE"},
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

// The store's own schema however another tool wrote it, and the tables
// SQLite makes for itself, are the store's: such a file is opened.
TEST_F(BlockFileTest, OwnSchemaInAnotherLayoutAndSqlitesTablesAreAccepted) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db,
                   kStoreHeaderSql
                   "CREATE TABLE IF NOT EXISTS block (\n  name TEXT  NOT NULL ,\n"
                   "  id integer NOT NULL, data BLOB NOT NULL,\n  PRIMARY KEY(name,id) );"
                   "INSERT INTO block VALUES ('ItmCount', 1, x'0100'), ('ItmCount', 2, x'02');"
                   "ANALYZE;",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(Sql(path_, "SELECT count(*) FROM sqlite_schema WHERE name = 'sqlite_stat1'"), "1");
  TResourceFile file(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kExclusive, nullptr);
  EXPECT_EQ(file.GetStatus(), rs_ok) << file.GetStatusText();
  EXPECT_EQ(file.RESOURCEEXISTS("ItmCount", 2), True);
}

// What may lie beside a store in place of the journal, the log or its index.
struct SideCase {
  const char* what;
  const char* suffix;
  // Makes the side file at `side`; `other` is another file of the user.
  std::function<void(const std::string& side, const std::string& other)> make;
  const char* reason;
};

const std::vector<SideCase>& SideCases() {
  static const std::vector<SideCase> cases = {
      {"symbolic link as log", "-wal",
       [](const std::string& side, const std::string& other) {
         std::filesystem::create_symlink(other, side);
       },
       "is a symbolic link"},
      {"symbolic link to nowhere as journal", "-journal",
       [](const std::string& side, const std::string&) {
         std::filesystem::create_symlink("/nonexistent/x", side);
       },
       "is a symbolic link"},
      {"hard link as journal", "-journal",
       [](const std::string& side, const std::string& other) {
         std::filesystem::create_hard_link(other, side);
       },
       "has another name as well"},
      {"hard link as log", "-wal",
       [](const std::string& side, const std::string& other) {
         std::filesystem::create_hard_link(other, side);
       },
       "has another name as well"},
      {"named pipe as log index", "-shm",
       [](const std::string& side, const std::string&) {
         ASSERT_EQ(mkfifo(side.c_str(), 0600), 0);
       },
       "is a named pipe"},
      {"folder as journal", "-journal",
       [](const std::string& side, const std::string&) { std::filesystem::create_directory(side); },
       "is a folder"},
      {"another user's log", "-wal",
       [](const std::string& side, const std::string&) {
         std::ofstream(side) << "";
         // Only root can give a file away; others cannot make this case.
         if (chown(side.c_str(), geteuid() + 1000, getegid()) != 0) GTEST_SKIP() << "cannot chown";
       },
       "belongs to another user"},
  };
  return cases;
}

// A side file that is not a plain private file of the store is refused with
// a sentence naming it, before anything is written: when the store is opened
// (in every mode), and when one appears before a held commit. The store and
// the file a link leads to stay byte for byte as they were.
TEST_F(BlockFileTest, SideFilesThatAreNotTheStoresOwnAreRefusedAndNeverWritten) {
  for (const SideCase& c : SideCases()) {
    SCOPED_TRACE(c.what);
    for (const bool atCommit : {false, true}) {
      SCOPED_TRACE(atCommit ? "made before the commit" : "there at opening");
      for (const std::string& name : FolderFiles(dir_.path()))
        std::filesystem::remove_all(dir_.file(name));
      {
        TResourceFile made(path_.c_str(), nullptr, nullptr, fo_openOrCreate, 0, nullptr);
        made.SETRESOURCEBLOCK(MakeBlock({1}), "ItmCount", 1);
      }
      const std::string other = dir_.file("letter.txt");
      std::ofstream(other) << "Dear Ann";
      const std::string side = path_ + c.suffix;
      const std::string before = FileBytes(path_);
      std::vector<std::unique_ptr<TResourceFile>> held;
      if (atCommit) {
        held.push_back(std::make_unique<TResourceFile>(
            path_.c_str(), nullptr, nullptr, fo_openOrCreate,
            TResourceFile::kExclusive | TResourceFile::kHoldChanges, nullptr));
        ASSERT_EQ(held[0]->GetStatus(), rs_ok) << held[0]->GetStatusText();
        held[0]->SETRESOURCEBLOCK(MakeBlock(Bytes(5000, 2)), "ItmCount", 2);
      }
      c.make(side, other);
      if (IsSkipped()) return;
      std::string text;
      if (atCommit) {
        EXPECT_EQ(held[0]->COMMIT(), False);
        EXPECT_EQ(held[0]->GetStatus(), rs_failed);
        text = held[0]->GetStatusText();
      } else {
        for (std::uint32_t flags : {0u, TResourceFile::kExclusive, TResourceFile::kReadOnly,
                                    TResourceFile::kExclusive | TResourceFile::kHoldChanges}) {
          TResourceFile file(path_.c_str(), nullptr, nullptr, fo_openOrCreate, flags, nullptr);
          EXPECT_EQ(file.GetStatus(), rs_notOpened) << flags;
          EXPECT_EQ(file.SETRESOURCEBLOCK(MakeBlock({3}), "ItmCount", 3), False);
          text = file.GetStatusText();
        }
      }
      held.clear();
      EXPECT_EQ(text.find(path_ + ": cannot be used: the file beside it " + side + " " + c.reason),
                0u)
          << text;
      EXPECT_EQ(text.find("not a profile store"), std::string::npos) << text;
      EXPECT_EQ(FileBytes(other), "Dear Ann");
      EXPECT_EQ(FileBytes(path_), before);
    }
  }
}

// A new store is private (owner only) whatever the umask, and so are the log
// and its index SQLite makes beside it; an existing store keeps its mode, and
// the files beside it take that mode, as SQLite makes them (they hold the
// same data, and every program that may use the store must be able to play
// its journal back).
TEST_F(BlockFileTest, NewStoresArePrivateExistingOnesKeepTheirMode) {
  const auto mode = [](const std::string& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  const mode_t saved = umask(0);
  for (const mode_t mask : {0000, 0022, 0077}) {
    SCOPED_TRACE(mask);
    umask(mask);
    for (std::uint32_t flags :
         {0u, TResourceFile::kExclusive, TResourceFile::kExclusive | TResourceFile::kHoldChanges}) {
      SCOPED_TRACE(flags);
      std::filesystem::remove(path_);
      {
        TResourceFile file(path_.c_str(), nullptr, nullptr, fo_openOrCreate, flags, nullptr);
        file.SETRESOURCEBLOCK(MakeBlock({1}), "ItmCount", 1);
        file.COMMIT();
        file.SETRESOURCEBLOCK(MakeBlock({2}), "ItmCount", 2);
        if ((flags & TResourceFile::kHoldChanges) == 0) {
          EXPECT_EQ(mode(path_ + "-wal"), 0600);
          EXPECT_EQ(mode(path_ + "-shm"), 0600);
        }
      }
      EXPECT_EQ(mode(path_), 0600);
    }
    // SQLite gives a journal the store's mode: a kept journal shows it.
    for (const int storeMode : {0600, 0644}) {
      chmod(path_.c_str(), static_cast<mode_t>(storeMode));
      Sql(path_,
          "PRAGMA journal_mode = PERSIST; REPLACE INTO block VALUES ('Vacc', 9, randomblob(8))");
      EXPECT_EQ(mode(path_ + "-journal"), storeMode);
      std::filesystem::remove(path_ + "-journal");
      {
        TResourceFile file(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kExclusive,
                           nullptr);
        file.SETRESOURCEBLOCK(MakeBlock({3}), "ItmCount", 3);
        EXPECT_EQ(mode(path_ + "-wal"), storeMode);
      }
      EXPECT_EQ(mode(path_), storeMode);
    }
  }
  umask(saved);
}

// A program started with its standard output and error closed: no file of
// the store takes descriptor 1 or 2, so what the program then prints there
// never lands in the store, per call or held.
TEST_F(BlockFileTest, StoreNeverUsesTheDescriptorsOfClosedStandardStreams) {
  { TResourceFile made(path_.c_str(), nullptr, nullptr, fo_openOrCreate, 0, nullptr); }
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(1);
    close(2);
    struct stat store {};
    const auto isStore = [&](int fd) {
      struct stat st {};
      return fstat(fd, &st) == 0 && st.st_ino == store.st_ino && st.st_dev == store.st_dev;
    };
    stat(path_.c_str(), &store);
    {
      TResourceFile file(path_.c_str(), nullptr, nullptr, fo_open, TResourceFile::kExclusive,
                         nullptr);
      if (file.GetStatus() != rs_ok) _exit(10);
      for (std::uint32_t id = 1; id <= 20; ++id)
        file.SETRESOURCEBLOCK(MakeBlock(Bytes(3000, 1)), "Vacc", id);
      if (file.GetStatus() != rs_ok || isStore(1) || isStore(2)) _exit(11);
      (void)!write(1, "OUTPUT-LINE", 11);
      (void)!write(2, "ERROR-LINE", 10);
    }
    close(1);
    close(2);
    {
      TResourceFile file(path_.c_str(), nullptr, nullptr, fo_open,
                         TResourceFile::kExclusive | TResourceFile::kHoldChanges, nullptr);
      for (std::uint32_t id = 1; id <= 20; ++id)
        file.SETRESOURCEBLOCK(MakeBlock(Bytes(3000, 2)), "MedHist", id);
      if (file.COMMIT() != True) _exit(12);
      if (isStore(1) || isStore(2)) _exit(13);
      (void)!write(1, "OUTPUT-LINE", 11);
      (void)!write(2, "ERROR-LINE", 10);
    }
    _exit(0);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(Sql(path_, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(Sql(path_, "SELECT count(*) FROM block"), "40");
  const std::string bytes = FileBytes(path_);
  EXPECT_EQ(bytes.find("OUTPUT-LINE"), std::string::npos);
  EXPECT_EQ(bytes.find("ERROR-LINE"), std::string::npos);
}

}  // namespace
}  // namespace telvane::test
