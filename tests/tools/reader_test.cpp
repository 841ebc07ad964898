// The built program on stores with side files beside them (a log, a journal,
// a writer in another process) and on a store of a few hundred megabytes
// under a memory limit; and the bound on what is read of a block.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tools/sample_store.h"
#include "tools/directory.h"
#include "tools/kinds.h"
#include "tools/qordump.h"

namespace telvane::test {
namespace {

using nlohmann::json;

struct RunResult {
  int status;
  std::string out, err;
};

// Runs the built program; `limit` is a shell prefix such as "ulimit -v N;".
RunResult Program(const std::string& arguments, const TempDir& scratch,
                  const std::string& limit = "") {
  const std::string out = scratch.file("stdout"), err = scratch.file("stderr");
  const std::string command =
      limit + " exec " + std::string(QORDUMP_PATH) + " " + arguments + " >" + out + " 2>" + err;
  const int raw = std::system(("sh -c '" + command + "'").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileBytes(out), FileBytes(err)};
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every file of a folder with its bytes and modification time.
struct FolderState {
  std::map<std::string, std::pair<std::string, std::int64_t>> files;
  bool operator==(const FolderState&) const = default;
};

FolderState StateOf(const std::filesystem::path& folder) {
  FolderState state;
  for (const std::string& name : FolderFiles(folder)) {
    struct stat st {};
    const std::string path = (folder / name).string();
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    state.files[name] = {FileBytes(path), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return state;
}

std::string Names(const FolderState& state) {
  std::string names;
  for (const auto& [name, content] : state.files) names += name + " ";
  return names;
}

sqlite3* OpenDb(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  return db;
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << sql;
  sqlite3_free(error);
}

// Runs `work` in a child process that then ends at once, closing nothing.
void InKilledChild(const std::function<void()>& work) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

constexpr const char* kAdvice = "open the file once with the converter or Calvendra";

// Side files that reading past would need a change to the store for: every
// mode says so and what to do, exits 2, writes nothing to its output, and
// leaves every file in the folder as it was (no log index made either).
TEST(DumpSideFileTest, WhatReadingWouldChangeIsRefused) {
  const struct Case {
    const char* what;
    std::function<void(const std::string& store, const TempDir& elsewhere)> make;
    std::vector<const char*> beside;  // the side files the case leaves
    const char* message;
  } cases[] = {
      {"the log of a writer that was killed",
       [](const std::string& store, const TempDir&) {
         InKilledChild([&] {
           sqlite3* db = OpenDb(store);
           Exec(db,
                "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                " INSERT INTO block VALUES ('Vacc', 33, zeroblob(392))");
         });
       },
       {"-wal", "-shm"},
       "left its log"},
      {"a log copied without its index",
       [](const std::string& store, const TempDir& elsewhere) {
         const std::string live = elsewhere.file("live.qor");
         std::filesystem::copy_file(store, live);
         sqlite3* db = OpenDb(live);
         Exec(db,
              "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
              " DELETE FROM block WHERE name = 'Vacc'");
         std::filesystem::copy_file(live, store, std::filesystem::copy_options::overwrite_existing);
         std::filesystem::copy_file(live + "-wal", store + "-wal");
         sqlite3_close(db);
       },
       {"-wal"},
       "left its log"},
      {"the journal of a write that was cut short",
       [](const std::string& store, const TempDir& elsewhere) {
         const std::string live = elsewhere.file("live.qor");
         std::filesystem::copy_file(store, live);
         sqlite3* db = OpenDb(live);
         Exec(db, "PRAGMA cache_size = 1; BEGIN; UPDATE block SET data = zeroblob(length(data))");
         std::filesystem::copy_file(live, store, std::filesystem::copy_options::overwrite_existing);
         std::filesystem::copy_file(live + "-journal", store + "-journal");
         Exec(db, "ROLLBACK");
         sqlite3_close(db);
       },
       {"-journal"},
       "its journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, elsewhere, scratch;
    const std::string store = dir.file("profiles.qor");
    MakeSampleStore(store);
    c.make(store, elsewhere);
    const FolderState before = StateOf(dir.path());
    for (const char* side : c.beside) {
      ASSERT_EQ(before.files.count(std::string("profiles.qor") + side), 1u) << Names(before);
    }
    ASSERT_EQ(before.files.size(), 1 + c.beside.size()) << Names(before);
    for (const char* mode : {"", "--json", "--blocks", "--check", "--person 1"}) {
      SCOPED_TRACE(mode);
      const RunResult r = Program(std::string(mode) + " " + store, scratch);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(Has(r.err, "qordump: " + store + ": ")) << r.err;
      EXPECT_TRUE(Has(r.err, c.message)) << r.err;
      EXPECT_TRUE(Has(r.err, kAdvice)) << r.err;
      EXPECT_TRUE(Has(r.err, "keep the ")) << r.err;
      EXPECT_TRUE(StateOf(dir.path()) == before) << Names(StateOf(dir.path()));
    }
  }
}

// Side files that need no change: a store another program is writing in
// this moment, and one an earlier program left in log mode and closed. Both
// are read, the first through the live log, and no file is made or changed.
TEST(DumpSideFileTest, StoresThatCanBeReadAsTheyAre) {
  TempDir scratch;
  {
    SCOPED_TRACE("left in log mode by a clean close");
    TempDir dir;
    const std::string store = dir.file("profiles.qor");
    MakeSampleStore(store);
    sqlite3* db = OpenDb(store);
    Exec(db, "PRAGMA journal_mode = WAL; DELETE FROM block WHERE name = 'Vacc'");
    sqlite3_close(db);
    const FolderState before = StateOf(dir.path());
    ASSERT_EQ(before.files.size(), 1u) << Names(before);
    for (const char* mode : {"", "--json", "--blocks"}) {
      EXPECT_EQ(Program(std::string(mode) + " " + store, scratch).status, 0) << mode;
    }
    const RunResult check = Program("--check " + store, scratch);
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(Has(check.out, "person 1: NumVaccinations is 1, but \"Vacc\" holds 0 records"))
        << check.out;
    EXPECT_TRUE(StateOf(dir.path()) == before) << Names(StateOf(dir.path()));
  }
  {
    SCOPED_TRACE("an empty journal beside it");
    TempDir dir;
    const std::string store = dir.file("profiles.qor");
    MakeSampleStore(store);
    std::ofstream(store + "-journal").flush();  // a writer ended while switching journals
    const FolderState before = StateOf(dir.path());
    const RunResult check = Program("--check " + store, scratch);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "sound\n");
    EXPECT_TRUE(StateOf(dir.path()) == before) << Names(StateOf(dir.path()));
  }
  {
    SCOPED_TRACE("a converter in another process has it open");
    TempDir dir;
    const std::string store = dir.file("profiles.qor");
    MakeSampleStore(store);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      {
        QORProfile converter(store.c_str());
        QORProfConditionHistory asthma;
        asthma.SetCondition("Asthma");
        asthma.Store(1, &converter);
        const bool stored = !converter.GetStatus().Failed();
        char byte = stored ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        if (read(done[0], &byte, 1) != 1) _exit(1);
      }
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    EXPECT_EQ(FolderFiles(dir.path()).size(), 3u);  // the store, its log and the log's index
    const RunResult check = Program("--check " + store, scratch);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "sound\n");
    const RunResult dump = Program("--json --person 1 " + store, scratch);
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(json::parse(dump.out)["persons"][0]["CondHist"]["records"][1]["m_Condition"],
              "Asthma");
    byte = 0;
    EXPECT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A store of some 300 MB, nearly all of it in three blocks far longer than a
// store writes, read by every mode under a 200 MB limit of address space
// (not with the sanitizers, which reserve far more than that): each mode
// reports the long blocks and gets through.
TEST(DumpBoundTest, AStoreFarLargerThanTheMemoryLimit) {
  TempDir dir, scratch;
  const std::string store = dir.file("profiles.qor");
  MakeSampleStore(store);
  Sql(store,
      "UPDATE block SET data = zeroblob(100000000) WHERE name = 'CondHist' AND id = 1;"
      "UPDATE block SET data = data || zeroblob(100000000 - 332) WHERE name = 'Personal' AND id = 1;"
      "INSERT INTO block VALUES ('Other', 7, zeroblob(100000000))");
  ASSERT_GT(std::filesystem::file_size(store), 300000000u);
  const std::string limit = kSanitized ? "" : "ulimit -v 204800;";
  const std::string tooLong = "longer than the longest block a store holds (" +
                              std::to_string(qordump::kMaxBlockLength) + " bytes)";

  RunResult r = Program(store, scratch, limit);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      Has(r.out, "  Conditions (\"CondHist\", 100000000 bytes): not read, " + tooLong + "\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out,
                  "  Personal (\"Personal\", 100000000 bytes)\n"
                  "    note: longer than one record; its first 332 bytes are shown\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "Blocks under identifiers the directory does not list: 7 ")) << r.out;

  r = Program("--json " + store, scratch, limit);
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = json::parse(r.out);
  const json& carl = doc["persons"][1];
  EXPECT_EQ(carl["CondHist"], (json{{"length", 100000000},
                                    {"records", json::array()},
                                    {"trailingBytes", 100000000 % 332},
                                    {"tooLong", true}}));
  EXPECT_EQ(carl["Personal"]["length"], 100000000);
  EXPECT_EQ(carl["Personal"]["record"]["m_City"], "K\xC3\xB6ln");
  EXPECT_FALSE(carl["MedHist"].contains("tooLong"));
  EXPECT_EQ(doc["unlisted"], json::array({7}));

  r = Program("--blocks " + store, scratch, limit);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "\"Other\"              7 100000000\n")) << r.out;

  r = Program("--check " + store, scratch, limit);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  for (const std::string& line : std::vector<std::string>{
           "person 1: \"Personal\" is 100000000 bytes, not 332",
           "person 1: NumConditions is 2, but \"CondHist\" holds 301204 records (100000000 bytes)",
           "blocks under identifier 7, which the directory does not list: \"Other\"",
           "block \"CondHist\" 1 is 100000000 bytes, " + tooLong,
           "block \"Other\" 7 is 100000000 bytes, " + tooLong,
           "block \"Personal\" 1 is 100000000 bytes, " + tooLong,
       }) {
    EXPECT_TRUE(Has(r.out, line + "\n")) << line << "\n" << r.out;
  }
}

// The bound is the longest list the store writes: a list the store's own
// classes fill up is sound and read whole, one byte more is reported.
TEST(DumpBoundTest, AFullListIsTheLongestBlock) {
  TempDir dir;
  const std::string store = dir.file("profiles.qor");
  MakeSampleStore(store);
  std::size_t longest = 0;
  {
    QORProfile converter(store.c_str());
    for (const qordump::ListInfo& info : qordump::kLists) {
      // Fill each list of person 2 until the store refuses a record.
      for (int i = 0; i < 300; ++i) {
        switch (info.list) {
          case qordump::ListId::kContacts: {
            QORProfPhoneNumbers r;
            r.SetFirstName("A");
            r.Store(2, &converter);
            break;
          }
          case qordump::ListId::kConditions: {
            QORProfConditionHistory r;
            r.SetCondition("A");
            r.Store(2, &converter);
            break;
          }
          case qordump::ListId::kMedications: {
            QORProfMedication r;
            r.SetDrugName("A");
            r.Store(2, &converter);
            break;
          }
          case qordump::ListId::kDrugAllergies: {
            QORProfDrugAllergy r;
            r.SetDrugName("A");
            r.Store(2, &converter);
            break;
          }
          case qordump::ListId::kVaccinations: {
            QORProfVaccination r;
            r.SetVaccination("A");
            r.Store(2, &converter);
            break;
          }
        }
        const bool full = converter.GetStatus().IsListFull();
        converter.ClearListFull();
        if (full) break;
      }
    }
  }
  for (const qordump::ListInfo& info : qordump::kLists) {
    longest = std::max(longest, Blob(store, info.block, 2).size());
  }
  EXPECT_EQ(longest, qordump::kMaxBlockLength);

  std::ostringstream out, err;
  EXPECT_EQ(qordump::CheckStore(store, out, err), qordump::kOk) << out.str() << err.str();
  std::ostringstream dump;
  ASSERT_EQ(qordump::DumpStore(store, {true, 2u}, dump, err), qordump::kOk);
  const json person = json::parse(dump.str())["persons"][0];
  std::size_t shown = 0;
  for (const qordump::ListInfo& info : qordump::kLists) {
    EXPECT_FALSE(person[info.block].contains("tooLong")) << info.block;
    shown = std::max(shown, person[info.block]["records"].size() * info.recordSize);
  }
  EXPECT_EQ(shown, qordump::kMaxBlockLength);

  PutBlob(store, "Other", 2, Bytes(qordump::kMaxBlockLength + 1, 0));
  out.str("");
  EXPECT_EQ(qordump::CheckStore(store, out, err), qordump::kProblems);
  EXPECT_TRUE(Has(out.str(), "block \"Other\" 2 is " +
                                 std::to_string(qordump::kMaxBlockLength + 1) +
                                 " bytes, longer than the longest block a store holds"))
      << out.str();
}

// Identifiers the directory does not list, found a few at a time when they
// do not fit at once: each exactly once, in order, with all its names, also
// when the store is gone through many times; names beyond what fits counted.
TEST(DumpBoundTest, UnlistedIdentifiersInRounds) {
  qordump::StoreImage image;
  image.blocks.push_back({"NameArra", 1, {}, 0});
  std::map<std::uint32_t, std::vector<std::string>> expected;
  for (std::uint32_t id = 1; id <= 500; ++id) {
    const std::uint32_t spread = id * 7919 % 100000;  // not in the order they are stored
    for (const char* name : {"CondHist", "ItmCount", "Vacc"}) {
      if ((spread + name[0]) % 3 == 0 && std::string(name) != "ItmCount") continue;
      image.blocks.push_back({name, spread, {}, 0});
      expected[spread].push_back(name);
    }
  }
  const std::set<std::uint32_t> listed = {7919, 2 * 7919};
  for (const std::uint32_t id : listed) expected.erase(id);
  for (const std::size_t budget : {std::size_t{1} << 30, std::size_t{4000}, std::size_t{1}}) {
    SCOPED_TRACE(budget);
    std::map<std::uint32_t, std::vector<std::string>> seen;
    std::uint32_t previous = 0;
    qordump::ForEachUnlisted(
        image, listed, true,
        [&](std::uint32_t id, const std::vector<std::string>& names, std::size_t more) {
          EXPECT_GT(id, previous);
          previous = id;
          EXPECT_EQ(more + names.size(), expected[id].size());
          if (budget > 1) {
            EXPECT_EQ(more, 0u);
          }
          seen[id] = names;
          seen[id].resize(names.size() + more, "?");
        },
        budget);
    EXPECT_EQ(seen.size(), expected.size());
    if (budget > 1) {
      EXPECT_TRUE(seen == expected);
    }
  }
  // One identifier with more names than fit: the first ones and a count.
  qordump::StoreImage many;
  for (int i = 0; i < 100; ++i) many.blocks.push_back({"N" + std::to_string(100 + i), 5, {}, 0});
  std::vector<std::string> names;
  std::size_t more = 0;
  qordump::ForEachUnlisted(
      many, {}, true,
      [&](std::uint32_t, const std::vector<std::string>& n, std::size_t m) {
        names = n;
        more = m;
      },
      2000);
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "N100");
  EXPECT_GT(more, 0u);
  EXPECT_EQ(names.size() + more, 100u);
}

}  // namespace
}  // namespace telvane::test
