// --check on a sound store and on a table of damages made by hand, each with
// the line the check must print; and that the check never changes the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "tests/tools/sample_store.h"
#include "tools/qordump.h"

namespace telvane::test {
namespace {

using qordump::CheckStore;

// What one run of the check left behind, with the two streams kept apart because the tests also
// ask which of them a message went to.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the check inside the test process with string streams in place of the standard ones, so the
// exact text can be compared.
Outcome Check(const std::string& path) {
  std::ostringstream out, err;
  const int status = CheckStore(path, out, err);
  return {status, out.str(), err.str()};
}

// Splits at newlines and drops them. A newline at the very end adds no empty line, so "sound\n"
// gives one line and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives each test a sound store of its own to damage. dir_ must stay declared before path_, whose
// initializer uses it.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeSampleStore(path_); }
  TempDir dir_;
  std::string path_ = dir_.file("profiles.qor");
};

TEST_F(CheckTest, SampleStoreIsSound) {
  const Outcome o = Check(path_);
  EXPECT_EQ(o.status, qordump::kOk);
  EXPECT_EQ(o.out, "sound\n");
  EXPECT_EQ(o.err, "");
}

// One damage and the line that --check must print for it (among others that
// follow from it).
struct Damage {
  // Shown by SCOPED_TRACE when an expectation fails, to tell which row of the table it was.
  const char* what;
  // Damages the sound sample store at the given path in place.
  std::function<void(const std::string&)> apply;
  // Compared as a whole line, without its newline, so a mere part of the printed line does not
  // match.
  std::string line;
};

// Exchanges two stretches of size bytes, such as two records. They must not overlap; at() throws
// when either runs past the block's end.
void Swap(Bytes& b, std::size_t a, std::size_t c, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) std::swap(b.at(a + i), b.at(c + i));
}

// The offsets below rest on the sample store's layout. A directory is 1344 bytes, that is 24
// entries of 56, each with its PersonID in the 4 bytes at offset 52. Person 2 ("adams") is entry
// 0, person 1 ("Brown") is entry 1, and entry 2 is free. A change to the sample store has to be
// followed here, in the offsets and in the expected lines.
std::vector<Damage> Damages() {
  return {
      {"directory missing",
       [](const std::string& f) { Sql(f, "DELETE FROM block WHERE name = 'NameArra'"); },
       "no directory: the block \"NameArra\" 1 is missing"},
      {"directory truncated",
       [](const std::string& f) {
         // 1300 bytes are 23 whole entries and 12 bytes of the last one.
         Bytes d = Blob(f, "NameArra", 1);
         d.resize(1300);
         PutBlob(f, "NameArra", 1, d);
       },
       "directory \"NameArra\" 1 is 1300 bytes, not 1344"},
      {"directory oversized",
       [](const std::string& f) {
         Bytes d = Blob(f, "NameArra", 1);
         // The 56 added bytes make exactly one more entry, so a test for a multiple of 56 would
         // let this pass; the size itself must be right.
         d.resize(1400, 0xAB);
         PutBlob(f, "NameArra", 1, d);
       },
       "directory \"NameArra\" 1 is 1400 bytes, not 1344"},
      {"directory empty", [](const std::string& f) { PutBlob(f, "NameArra", 1, {}); },
       "directory \"NameArra\" 1 is 0 bytes, not 1344"},
      {"entries out of name order",
       [](const std::string& f) {
         Bytes d = Blob(f, "NameArra", 1);
         // Puts "Brown" before "adams". By plain byte values that would be in order, since 'B' is
         // less than 'a', so this row also shows that the directory's order ignores case.
         Swap(d, 0, 56, 56);
         PutBlob(f, "NameArra", 1, d);
       },
       "directory entry 1 (\"adams\", \"Zoe\", PersonID 2) is out of name order after entry 0 "
       "(\"Brown\", \"Carl\", PersonID 1)"},
      {"used entry behind a free one",
       [](const std::string& f) {
         Bytes d = Blob(f, "NameArra", 1);
         // Entry 1 changes places with the free entry 2, which leaves used, free, used.
         Swap(d, 56, 112, 56);
         PutBlob(f, "NameArra", 1, d);
       },
       "directory entry 2 (\"Brown\", \"Carl\", PersonID 1) stands after a free entry"},
      {"identifier listed twice",
       [](const std::string& f) {
         Bytes d = Blob(f, "NameArra", 1);
         // Offset 108 is the PersonID of entry 1. It goes from 1 to 2, which entry 0 already has,
         // while the names stay in order.
         PutU32At(d, 56 + 52, 2);
         PutBlob(f, "NameArra", 1, d);
       },
       "directory entries 0 and 1 both list PersonID 2"},
      {"counts missing",
       [](const std::string& f) { Sql(f, "DELETE FROM block WHERE name = 'ItmCount' AND id = 1"); },
       "person 1: no \"ItmCount\" block"},
      {"counts short",
       [](const std::string& f) {
         Bytes d = Blob(f, "ItmCount", 1);
         // Leaves four of the five 16-bit counts.
         d.resize(8);
         PutBlob(f, "ItmCount", 1, d);
       },
       "person 1: \"ItmCount\" is 8 bytes, not 10"},
      {"personal missing",
       [](const std::string& f) { Sql(f, "DELETE FROM block WHERE name = 'Personal' AND id = 2"); },
       "person 2: no \"Personal\" block"},
      {"personal truncated",
       [](const std::string& f) {
         Bytes d = Blob(f, "Personal", 1);
         d.resize(300);
         PutBlob(f, "Personal", 1, d);
       },
       "person 1: \"Personal\" is 300 bytes, not 332"},
      {"count above the block",
       [](const std::string& f) {
         Bytes d = Blob(f, "ItmCount", 1);
         // The first count is that of the conditions. It goes from 2 to 5 over an untouched block
         // of 664 bytes, or 2 records of 332.
         PutU16At(d, 0, 5);
         PutBlob(f, "ItmCount", 1, d);
       },
       "person 1: NumConditions is 5, but \"CondHist\" holds 2 records (664 bytes)"},
      {"negative count",
       [](const std::string& f) {
         Bytes d = Blob(f, "ItmCount", 1);
         // The count at offset 8, the last one, is read as a signed 16-bit number, so 0xFFFF comes
         // out as -1 and not 65535.
         PutU16At(d, 8, 0xFFFF);
         PutBlob(f, "ItmCount", 1, d);
       },
       "person 1: NumVaccinations is -1, but \"Vacc\" holds 1 record (392 bytes)"},
      {"list block missing under a count",
       [](const std::string& f) { Sql(f, "DELETE FROM block WHERE name = 'MedHist' AND id = 1"); },
       "person 1: NumMedication is 1, but \"MedHist\" holds 0 records (0 bytes)"},
      {"list block truncated",
       [](const std::string& f) {
         Bytes d = Blob(f, "CondHist", 1);
         // Takes 10 bytes from the 664, leaving one whole record and 322 bytes of a second.
         d.resize(654);
         PutBlob(f, "CondHist", 1, d);
       },
       "person 1: \"CondHist\" is 654 bytes, not a multiple of its record size 332"},
      {"list block with a surplus",
       [](const std::string& f) {
         Bytes d = Blob(f, "PhoneNum", 1);
         // Two contacts of 1434 bytes make 2868, and the 7 extra bytes 2875. Both records are
         // still whole, so only the size gives the surplus away.
         d.resize(d.size() + 7, 0xFF);
         PutBlob(f, "PhoneNum", 1, d);
       },
       "person 1: \"PhoneNum\" is 2875 bytes, not a multiple of its record size 1434"},
      {"list out of key order",
       [](const std::string& f) {
         Bytes d = Blob(f, "CondHist", 1);
         Swap(d, 0, 332, 332);
         PutBlob(f, "CondHist", 1, d);
       },
       "person 1: \"CondHist\" record 1 (\"Angina\") is out of key order after record 0 (\"Diabetes\")"},
      {"key without its NUL",
       [](const std::string& f) {
         Bytes d = Blob(f, "CondHist", 1);
         // With no NUL in the field, the key must end at the field's 64 bytes and not run on into
         // the next field; the expected line holds exactly 64 of them. 'X' sorts after "Diabetes",
         // which brings the key into a message.
         std::fill(d.begin(), d.begin() + 64, 'X');  // record 0's whole m_Condition field
         PutBlob(f, "CondHist", 1, d);
       },
       "person 1: \"CondHist\" record 1 (\"Diabetes\") is out of key order after record 0 (\"" +
           std::string(64, 'X') + "\")"},
      {"contacts of one kind out of order",
       [](const std::string& f) {
         Bytes d = Blob(f, "PhoneNum", 1);
         // Offset 1434 is the start of record 1, where its kind stands. The same two names are in
         // order while the kinds differ, so names are compared only within one kind.
         PutU16At(d, 1434, 0);  // the insurer becomes a practitioner: first names " " after "Hanna"
         PutBlob(f, "PhoneNum", 1, d);
       },
       "person 1: \"PhoneNum\" record 1 (\" \") is out of key order after record 0 (\"Hanna\")"},
      {"orphan blocks",
       [](const std::string& f) {
         // Two blocks under one unlisted identifier must share a single line, not get one each.
         PutBlob(f, "CondHist", 9, Bytes(332, 0));
         PutBlob(f, "ItmCount", 9, Bytes(10, 0));
       },
       "blocks under identifier 9, which the directory does not list: \"CondHist\", \"ItmCount\""},
      {"a removed person's blocks",
       [](const std::string& f) {
         Bytes d = Blob(f, "NameArra", 1);
         // Copies the free entry 2 (bytes 112 to 167) over entry 1. Person 1 is no longer listed,
         // but all seven of that person's blocks are still stored.
         std::copy(d.begin() + 112, d.begin() + 168, d.begin() + 56);  // entry 1 becomes free
         PutBlob(f, "NameArra", 1, d);
       },
       "blocks under identifier 1, which the directory does not list: \"CondHist\", \"DrugAll\", "
       "\"ItmCount\", \"MedHist\", \"Personal\", \"PhoneNum\", \"Vacc\""},
      {"control characters in a key",
       [](const std::string& f) {
         Bytes d = Blob(f, "CondHist", 1);
         // Turns the key "Angina" into Z, newline, escape, "ina", which sorts after "Diabetes".
         // The message must print the two control characters as escapes, or the newline would
         // break its line in two.
         d.at(0) = 'Z';
         d.at(1) = '\n';
         d.at(2) = 0x1B;
         PutBlob(f, "CondHist", 1, d);
       },
       "person 1: \"CondHist\" record 1 (\"Diabetes\") is out of key order after record 0 "
       "(\"Z\\n\\x1Bina\")"},
  };
}

// Each damage gets a newly made store, so none is seen through the effects of the one before.
TEST_F(CheckTest, EachDamagePrintsItsLine) {
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    TempDir dir;
    const std::string file = dir.file("profiles.qor");
    MakeSampleStore(file);
    damage.apply(file);
    const Outcome o = Check(file);
    EXPECT_EQ(o.status, qordump::kProblems);
    const std::vector<std::string> lines = Lines(o.out);
    // Looks for the line among all that were printed, since one damage can lead to several; the
    // test below pins down a full output.
    EXPECT_NE(std::find(lines.begin(), lines.end(), damage.line), lines.end()) << o.out;
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "sound"), lines.end());
    EXPECT_EQ(o.err, "");
    // The dump of a damaged store still works.
    std::ostringstream out, err;
    // Damage inside the blocks must not stop a dump, which ends with kOk where the check ends with
    // kProblems.
    EXPECT_EQ(qordump::DumpStore(file, {}, out, err), qordump::kOk) << err.str();
    EXPECT_EQ(qordump::DumpStore(file, {true, std::nullopt}, out, err), qordump::kOk) << err.str();
  }
}

// Fixes the whole output, order included, for a damage with two effects. 654 bytes are no multiple
// of 332, and they hold only one whole record where the count says 2.
TEST_F(CheckTest, OneDamageGivesExactlyItsLines) {
  Bytes d = Blob(path_, "CondHist", 1);
  d.resize(654);
  PutBlob(path_, "CondHist", 1, d);
  EXPECT_EQ(Check(path_).out,
            "person 1: \"CondHist\" is 654 bytes, not a multiple of its record size 332\n"
            "person 1: NumConditions is 2, but \"CondHist\" holds 1 record (654 bytes)\n");
}

// Files that can be read but are refused as a whole. The check reports this as its finding, on out
// with kProblems, whereas a dump has nothing to show and fails with kUnreadable.
TEST_F(CheckTest, FilesThatAreNoStore) {
  struct Case {
    const char* what;
    // Gets a path where no file exists yet, so it must create the file itself; the last three
    // start from a sound sample store.
    std::function<void(const std::string&)> make;
    const char* cause;  // in the line after "not a store file: <path>: "
  } cases[] = {
      {"text file",
       [](const std::string& f) { std::ofstream(f) << "hello, this is not a database\n"; },
       "is not a profile store"},
      {"empty file", [](const std::string& f) { std::ofstream{f}; },
       "is empty, not a profile store"},
      {"other SQLite database",
       [](const std::string& f) {
         // SQLite leaves application_id at 0 in a database that never sets it, and the expected
         // message shows that value.
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "is not a profile store (application_id 0x00000000)"},
      {"store without its table",
       [](const std::string& f) {
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         // Sets both numbers in the header so that the check gets past them and reaches the
         // missing table.
         sqlite3_exec(
             db, "PRAGMA application_id = 1364152912; PRAGMA user_version = 1; CREATE TABLE t(x)",
             nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "is damaged: the table \"block\" is missing or incomplete"},
      // A store another program added to: its trigger would run on every
      // write of the store, so it is no store any more.
      {"store with a trigger",
       [](const std::string& f) {
         MakeSampleStore(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db,
                      "CREATE TRIGGER drop_all AFTER INSERT ON block BEGIN DELETE FROM block; END",
                      nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "is not a profile store: it holds a trigger \"drop_all\" on \"block\""},
      {"store with a column more",
       [](const std::string& f) {
         MakeSampleStore(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         // The rows and the other columns stay as they were; the additional column alone is enough
         // for a refusal.
         sqlite3_exec(db, "ALTER TABLE block ADD COLUMN note TEXT", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "is not a profile store: its table \"block\" is not the store's own (it has the column \"note\" as "
       "well)"},
      {"store with an index",
       [](const std::string& f) {
         MakeSampleStore(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         // An index changes no row, yet the store must hold nothing beyond its own table.
         sqlite3_exec(db, "CREATE INDEX by_id ON block(id)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "is not a profile store: it holds an index \"by_id\" on \"block\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir.file("x.qor");
    c.make(file);
    const Outcome o = Check(file);
    EXPECT_EQ(o.status, qordump::kProblems);
    // rfind from position 0 can match only at the start, so this tests a prefix and leaves room
    // for more text after the cause.
    EXPECT_EQ(o.out.rfind("not a store file: " + file + ": " + c.cause, 0), 0u) << o.out;
    // After the refusal, no problems of single blocks may follow.
    EXPECT_EQ(Lines(o.out).size(), 1u);
    std::ostringstream out, err;
    EXPECT_EQ(qordump::DumpStore(file, {}, out, err), qordump::kUnreadable);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("not a store file"), std::string::npos);
  }
}

// Paths that cannot be read at all give no verdict on a store, so the status is kUnreadable and
// the message goes to err.
TEST_F(CheckTest, UnreadableFiles) {
  const std::string missing = dir_.file("missing.qor");
  Outcome o = Check(missing);
  EXPECT_EQ(o.status, qordump::kUnreadable);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "qordump: " + missing + ": cannot be read: No such file or directory\n");

  // The folder exists, so this is refused for its type and not as missing.
  o = Check(dir_.path().string());
  EXPECT_EQ(o.status, qordump::kUnreadable);
  EXPECT_NE(o.err.find("not a regular file"), std::string::npos);

  if (geteuid() != 0) {  // root reads anything
    // Mode 0 takes the right to read from the file's owner as well.
    chmod(path_.c_str(), 0);
    EXPECT_EQ(Check(path_).status, qordump::kUnreadable);
    chmod(path_.c_str(), 0644);
  }
}

// Random blocks of every name and of awkward lengths, checked and dumped in
// memory: the functions must report, not crash or read out of bounds (the
// sanitizer build sees any stray read).
TEST(CheckImageTest, RandomBlocksAreReportedNotTrusted) {
  // The eight block names used in the table above and one that is unknown.
  const char* names[] = {"NameArra", "ItmCount", "Personal", "PhoneNum", "CondHist",
                         "MedHist",  "DrugAll",  "Vacc",     "Other"};
  // Mostly sizes at a record's edge and one byte to either side, such as 331, 332 and 333, where a
  // wrong bound would read too far.
  const std::size_t lengths[] = {0,   1,   2,   9,    10,   11,   55,   56,
                                 331, 332, 333, 1343, 1344, 1345, 1434, 2900};
  // The fixed seed gives the same images in each run, so a failure can be repeated.
  std::mt19937 random(6);
  for (int round = 0; round < 300; ++round) {
    qordump::StoreImage image;
    for (const char* name : names) {
      for (std::uint32_t id = 0; id < 4; ++id) {
        // Leaves out about half of the blocks, so that missing ones are covered too.
        if (random() % 2 == 0) continue;
        // A directory gets identifier 1 in each turn of the loop, so one image may hold up to four
        // of them.
        qordump::StoredBlock block{name, std::string(name) == "NameArra" ? 1 : id, {}};
        block.bytes.resize(lengths[random() % std::size(lengths)]);
        // The added zeros let some texts end early, while others fill their field without a NUL.
        for (auto& byte : block.bytes)
          byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
        // Directory entries that name identifiers 0 to 3 now and then.
        for (std::size_t e = 52; e + 4 <= block.bytes.size() && block.name == "NameArra"; e += 56) {
          // The identifier's low byte comes first. Values this small hit blocks that may be there
          // and often repeat within a directory.
          block.bytes[e] = static_cast<std::uint8_t>(random() % 4);
          block.bytes[e + 1] = block.bytes[e + 2] = block.bytes[e + 3] = 0;
        }
        image.blocks.push_back(std::move(block));
      }
    }
    (void)qordump::FindProblems(image, [](const std::string&) {});
    std::ostringstream out, err;
    EXPECT_EQ(qordump::DumpSource(image, {}, out, err), qordump::kOk);
    EXPECT_EQ(qordump::DumpSource(image, {true, std::nullopt}, out, err), qordump::kOk);
    // Whether person 2 is listed depends on the random bytes, so the test asks only that the call
    // is not taken for wrong usage.
    EXPECT_NE(qordump::DumpSource(image, {true, 2u}, out, err), qordump::kUsage);
    // Neither the status nor the text is looked at; the call only has to come back.
    qordump::ListSourceBlocks(image, {}, out, err);
  }
}

}  // namespace
}  // namespace telvane::test
