// The converter end to end: build/telvane runs as a child process per case
// (terminal presentation, standard input not a terminal) against a source
// made from SQL, with its configuration in a folder of the test's own; the
// store it leaves is read back through the store's classes and with SQLite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo/source_tables.h"
#include "store/ppstore.h"
#include "tests/support/child_sanitizers.h"
#include "tests/support/odbc_source.h"
#include "tests/support/temp_dir.h"
#include "tools/qordump.h"

// Each test describes a source and its configuration in a RunSetup, lets ConverterRun build them
// in a temporary folder and start the converter, and then checks the Outcome: exit status, both
// output streams and the files left in the data folder. Convert does this for a single run and
// ties the folder's life to the outcome; tests that run twice, change the source in between or
// occupy the store hold a ConverterRun themselves. Store opens what a run left, and because the
// converter refuses a store that a QORProfile holds open, a Store must not exist while a run is
// under way. For conversions the expected status is 0 when everything was stored as read, 2 when
// something was reported as changed or left out, and 1 when the run stopped without converting.
extern char** environ;

namespace telvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char kNotice[] =
    "Your profile contains some comments that are too long to display\n"
    "in the new Calvendra.  To view your comments, choose\n"
    "\"Print\" in the Personal Profile section.";
constexpr const char kProgress[] =
    "Personal Profile Conversion\n"
    "Please wait, conversion of personal profile in progress...\n";
constexpr const char kInternalError[] =
    "Personal Profile Conversion\nInternal application error.\n";

// What a case sets up. In morlex and telvaneIni "{data}" stands for the
// case's data folder.
struct RunSetup {
  std::string rows;  // SQL run after the six tables are made
  std::string morlex = "[Calvendra]\nuser_dir={data}\n";
  std::string telvaneIni;           // empty: no telvane.ini
  bool missingDatabase = false;     // the DSN names a database file that is not there
  bool otherDataSource = false;     // the DSN file defines a data source of another name only
  std::string dataFolder = "data";  // inside the case's folder; made unless empty
};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::string store;                   // where the store is expected
  std::shared_ptr<const void> folder;  // keeps the case's folder while the outcome is read
};

// A file that is missing or cannot be opened reads as an empty string, not as an error.
// RecordBefore relies on that for a case without morlex.ini, and a test that compares two reads
// should know that two missing files compare equal. Binary mode keeps the bytes of stores and
// databases as they are.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// One run of the converter in a folder of its own.
class ConverterRun {
 public:
  explicit ConverterRun(const RunSetup& setup) {
    const std::string db = dir_.file("source.db");
    BuildSqliteDatabase(db, std::string(kSourceSchemaSql) + setup.rows);
    WriteDsnFile(dir_.file("odbc.ini"),
                 setup.otherDataSource ? "MS Access 97 Databases" : kSourceDsn,
                 setup.missingDatabase ? dir_.file("missing.db") : db);
    fs::create_directories(dir_.path() / "config");
    data_ = dir_.file(setup.dataFolder);
    if (!setup.dataFolder.empty()) fs::create_directories(data_);
    if (!setup.morlex.empty())
      WriteText(dir_.file("config/morlex.ini"), Replace(setup.morlex, "{data}", data_));
    if (!setup.telvaneIni.empty()) WriteText(dir_.file("config/telvane.ini"), setup.telvaneIni);
  }

  const TempDir& dir() const { return dir_; }
  std::string StorePath() const { return data_ + "/profiles.qor"; }
  // Changes the source between runs.
  void Sql(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file("source.db").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // closedStreams: the converter starts with standard output and error closed.
  // terminal: a terminal for standard input and output (standard input
  // /dev/null and output a file unless named; standard error stays a file);
  // watch: called with the child and its standard error as it grows, until
  // it returns true.
  Outcome Start(const std::vector<std::string>& args = {"ignored-argument"},
                bool closedStreams = false, const char* terminal = nullptr,
                const std::function<bool(pid_t, const std::string&)>& watch = nullptr) const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("ODBCINI=", 0) == 0 ||
          entry.rfind("TELVANE_UI=", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0 ||
          entry.rfind("LSAN_OPTIONS=", 0) == 0)
        continue;
      env.push_back(entry);
    }
    for (const auto& [name, value] : ChildSanitizerSettings()) env.push_back(name + "=" + value);
    env.push_back("XDG_CONFIG_HOME=" + dir_.file("config"));
    env.push_back("ODBCINI=" + dir_.file("odbc.ini"));
    env.push_back("TELVANE_UI=terminal");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = dir_.file("stdout.txt");
    const std::string err = dir_.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, terminal != nullptr ? terminal : "/dev/null",
                                     O_RDONLY, 0);
    if (closedStreams) {
      posix_spawn_file_actions_addclose(&actions, 1);
      posix_spawn_file_actions_addclose(&actions, 2);
    } else {
      if (terminal != nullptr) {
        posix_spawn_file_actions_addopen(&actions, 1, terminal, O_WRONLY | O_NOCTTY, 0);
      } else {
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
      }
      posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
    }
    std::string exe = TELVANE_EXE;
    std::vector<std::string> words = args;
    std::vector<char*> argv{exe.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome o;
    o.store = StorePath();
    // Kept before the converter starts: once it runs, the store and its
    // side files are its own and may be half written.
    const std::optional<fs::path> record = closedStreams ? std::nullopt : RecordBefore(args);
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << exe << ": " << std::strerror(rc);
      if (record) fs::remove_all(*record);
      return o;
    }
    int wstatus = 0;
    if (watch) {
      // Not a time limit: the child is looked at until the watcher has seen
      // what it waits for, or the child has ended.
      while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (watch(pid, ReadText(err))) break;
        usleep(20000);
      }
    }
    waitpid(pid, &wstatus, 0);
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    o.out = ReadText(out);
    o.err = ReadText(err);
    if (record) RecordAfter(*record, o.status);
    return o;
  }

 private:
  // With TELVANE_RECORD_RUNS naming a folder, each run of a case whose
  // store folder morlex.ini names plainly is kept there for the Windows
  // program to repeat (tests/windows/same_bytes.sh): the source database,
  // telvane.ini, the arguments, the store before and after, the status.
  // Runs that start from side files beside the store, or from a source
  // another process holds, are not kept.
  std::optional<fs::path> RecordBefore(const std::vector<std::string>& args) const {
    const char* into = std::getenv("TELVANE_RECORD_RUNS");
    if (into == nullptr || *into == '\0') return std::nullopt;
    if (ReadText(dir_.file("config/morlex.ini")) != "[Calvendra]\nuser_dir=" + data_ + "\n")
      return std::nullopt;
    std::error_code ec;
    const fs::path store = StorePath();
    if (fs::exists(store, ec) && !fs::is_regular_file(fs::symlink_status(store, ec)))
      return std::nullopt;
    for (const char* side : {"-journal", "-wal", "-shm"}) {
      if (fs::exists(store.string() + side, ec)) return std::nullopt;
    }
    if (!fs::is_regular_file(dir_.file("source.db"), ec)) return std::nullopt;
    if (ReadText(dir_.file("odbc.ini")).find("\nDatabase=" + dir_.file("source.db") + "\n") ==
        std::string::npos)
      return std::nullopt;  // the data source names another database
    if (ReadText(dir_.file("odbc.ini")).find(std::string("[") + kSourceDsn + "]") ==
        std::string::npos)
      return std::nullopt;  // no data source of the program's name
    if (ReadText(dir_.file("odbc.ini")).find("\nTimeout=") != std::string::npos)
      return std::nullopt;  // a source another process holds locked meanwhile
    // Named by the test and the run's number within it, which stay the
    // same when other tests come and go (tests/drivers lists runs by name).
    static std::map<std::string, int> counts;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "run";
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path record = fs::path(into) / (name + "." + std::to_string(++counts[name]));
    fs::create_directories(record);
    fs::copy_file(dir_.file("source.db"), record / "source.db");
    if (fs::exists(dir_.file("config/telvane.ini"), ec))
      fs::copy_file(dir_.file("config/telvane.ini"), record / "telvane.ini");
    if (fs::exists(store, ec)) fs::copy_file(store, record / "before.qor");
    std::ofstream argsFile(record / "args");
    for (const std::string& a : args) argsFile << a << "\n";
    return record;
  }
  void RecordAfter(const fs::path& record, int status) const {
    std::error_code ec;
    if (fs::is_regular_file(StorePath(), ec)) fs::copy_file(StorePath(), record / "after.qor");
    std::ofstream(record / "status") << status << "\n";
  }

  TempDir dir_;
  std::string data_;
};

// The run is held by a shared pointer that is also put into the outcome. As a shared_ptr<const
// void> it still destroys a ConverterRun, so the temporary folder lasts exactly as long as the
// last copy of the outcome and o.store can be opened after the return.
Outcome Convert(const RunSetup& setup) {
  auto run = std::make_shared<ConverterRun>(setup);
  Outcome o = run->Start();
  o.folder = run;
  return o;
}

// The store a run left, read through the store's classes.
class Store {
 public:
  // Opens the store for the life of the object. A failure is recorded with EXPECT, since the
  // ASSERT macros cannot be used in a constructor; the test then goes on with a profile that
  // failed to open, and later checks may fail as a consequence.
  explicit Store(const std::string& path) : profile_(path.c_str()) {
    EXPECT_FALSE(profile_.GetStatus().Failed()) << profile_.GetStatus().message;
  }
  QORProfile& profile() { return profile_; }

  // The persons in directory order, as "first last".
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < kNumDirectoryEntries; ++i) {
      const QORProfNames& n = profile_.GetAllNames()[i];
      // A PersonID of 0 marks a free entry of the directory. Free entries are passed over wherever
      // they stand, so the result has one string per person.
      if (n.PersonID != 0) names.push_back(std::string(n.FirstName) + " " + n.LastName);
    }
    return names;
  }
  std::uint32_t Id(const char* first, const char* last) {
    const std::uint32_t id = profile_.GetID(first, last);
    // GetID answers 0xFFFFFFFF for a name it does not find. The value is still returned after the
    // failure, so a test that expects a name to be absent calls GetID itself, as the one with 26
    // persons does.
    EXPECT_NE(id, 0xFFFFFFFFu) << first << " " << last << " is not in the directory";
    return id;
  }
  // The personal record is loaded at index 0. When the load fails, the failure is recorded and the
  // caller gets the record as its constructor or the failed load left it.
  QORProfPersonalInfo Person(std::uint32_t id) {
    QORProfPersonalInfo p;
    EXPECT_EQ(p.Load(id, 0, &profile_), True);
    return p;
  }
  // Loads the records of one kind by index from 0 upwards until Load no longer answers True. A
  // record that cannot be read ends the list just as its real end does, so the tests check the
  // size before they look at the elements.
  template <class Record>
  std::vector<Record> List(std::uint32_t id) {
    std::vector<Record> list;
    Record r;
    for (std::uint16_t i = 0; r.Load(id, i, &profile_) == True; ++i) list.push_back(r);
    return list;
  }

 private:
  QORProfile profile_;
};

// Blocks of the store file, counted with SQLite (condition: SQL after WHERE).
int CountBlocks(const std::string& file, const std::string& condition) {
  sqlite3* db = nullptr;
  int count = -1;
  // Read-only mode keeps SQLite from creating the file when it is missing, which would hide that
  // the run left no store.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT count(*) FROM block WHERE " + condition;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      count = sqlite3_column_int(stmt, 0);
    // Both clean-up calls accept a null pointer, and SQLite may hand out a connection even when
    // opening failed, so the close stands outside the condition.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return count;
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Counts overlapping matches as well, since the search moves on by one character: "aa" is found
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Person(int key, const char* first, const char* last, const std::string& more = "") {
  return "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName" +
         (more.empty() ? std::string(") VALUES (")
                       : ", " + more.substr(0, more.find('|')) + ") VALUES (") +
         std::to_string(key) + ", '" + first + "', '" + last + "'" +
         (more.empty() ? std::string() : ", " + more.substr(more.find('|') + 1)) + ");\n";
}

// ---------------------------------------------------------------------------
// The person record.

TEST(RunPersons, PersonRowIsMappedOntoThePersonalRecord) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee",
                  "PPPIFemale, PPPIPregnant, PPPIBreastFeeding, PPPIDateOfBirth, PPPIStreet, "
                  "PPPICity, PPPIState, PPPIZip, PPPIHomePhone, PPPIWorkPhone, PPPISocSec, "
                  "PPPIMedicareID, PPPIAge|1, 1, 0, '1948-03-07', '1 Elm St', 'Dover', 'DE', "
                  "'19901', '555-0100', '555-0200', '123-45-6789', 'MC1', 77") +
           Person(2, "Bob", "Lee", "PPPIDateOfBirth|'2001-05-14'") +
           Person(3, "Cy", "Lee", "PPPIDateOfBirth|'1905-01-02'") +
           Person(4, "Di", "Lee", "PPPIFemale, PPPIDateOfBirth|0, '0000-06-01'") +
           Person(5, "Ed", "Lee");
  const Outcome o = Convert(s);
  // A year of 0 is no date: stored as none, and reported.
  ASSERT_EQ(o.status, 2) << o.err;
  EXPECT_NE(
      o.err.find(
          "  person 4 Di Lee, PPCorePITable.PPPIDateOfBirth: the date \"0000-06-01\" cannot be "
          "read; stored as no date\n"),
      std::string::npos)
      << o.err;
  Store st(o.store);
  QORProfPersonalInfo ann = st.Person(st.Id("Ann", "Lee"));
  EXPECT_STREQ(ann.m_Gender, "F");
  EXPECT_EQ(ann.m_Pregnant, 1);
  EXPECT_EQ(ann.m_Breastfeeding, 0);
  EXPECT_STREQ(ann.m_BirthdateMonth, "03");
  EXPECT_STREQ(ann.m_BirthdateDay, "07");
  EXPECT_STREQ(ann.m_BirthdateYear, "48");
  EXPECT_STREQ(ann.m_StreetAddr, "1 Elm St");
  EXPECT_STREQ(ann.m_City, "Dover");
  EXPECT_STREQ(ann.m_State, "DE");
  EXPECT_STREQ(ann.m_ZipCode, "19901");
  EXPECT_STREQ(ann.m_OtherPhone, "555-0100");  // the home telephone
  EXPECT_STREQ(ann.m_WorkPhone, "555-0200");
  EXPECT_STREQ(ann.m_SSN, "123-45-6789");
  EXPECT_STREQ(ann.m_MedicareID, "MC1");

  struct {
    const char* first;
    const char* month;
    const char* day;
    const char* year;
  } const births[] = {
      {"Bob", "05", "14", "101"},  // after 1999: no wrap-around
      {"Cy", "01", "02", "05"},
      {"Di", " ", " ", " "},  // year 0
      {"Ed", " ", " ", " "},  // NULL
  };
  for (const auto& b : births) {
    SCOPED_TRACE(b.first);
    QORProfPersonalInfo p = st.Person(st.Id(b.first, "Lee"));
    EXPECT_STREQ(p.m_BirthdateMonth, b.month);
    EXPECT_STREQ(p.m_BirthdateDay, b.day);
    EXPECT_STREQ(p.m_BirthdateYear, b.year);
  }
  // NULL flags: male, not pregnant, not breastfeeding; NULL texts empty.
  QORProfPersonalInfo ed = st.Person(st.Id("Ed", "Lee"));
  EXPECT_STREQ(ed.m_Gender, "M");
  EXPECT_EQ(ed.m_Pregnant, 0);
  EXPECT_EQ(ed.m_Breastfeeding, 0);
  EXPECT_STREQ(ed.m_City, "");
  EXPECT_STREQ(st.Person(st.Id("Di", "Lee")).m_Gender, "M");  // female flag 0
}

TEST(RunPersons, PersonsAreConvertedInAscendingKeyOrderWithTheirOwnRows) {
  RunSetup s;
  s.rows =
      Person(12, "Twelve", "A") + Person(-3, "MinusThree", "B") + Person(7, "Seven", "C") +
      "INSERT INTO PPCoreDATable (PPNum, PPDADrugName) VALUES (7, 'for seven'), "
      "(-3, 'for minus three'), (12, 'for twelve'), (-3, 'also minus three'), (99, 'nobody');\n";
  const Outcome o = Convert(s);
  // The row of no person is not converted, and the report says so.
  ASSERT_EQ(o.status, 2) << o.err;
  EXPECT_NE(
      o.err.find(
          "  PPCoreDATable.PPNum: 1 row with the key 99, which no person has: not converted\n"),
      std::string::npos)
      << o.err;
  Store st(o.store);
  // Identifiers are handed out in the order the persons are converted.
  EXPECT_EQ(st.Id("MinusThree", "B"), 1u);
  EXPECT_EQ(st.Id("Seven", "C"), 2u);
  EXPECT_EQ(st.Id("Twelve", "A"), 3u);
  auto names = [&](std::uint32_t id) {
    std::vector<std::string> v;
    for (const auto& r : st.List<QORProfDrugAllergy>(id)) v.push_back(r.m_DrugName);
    return v;
  };
  EXPECT_EQ(names(1), (std::vector<std::string>{"also minus three", "for minus three"}));
  EXPECT_EQ(names(2), std::vector<std::string>{"for seven"});
  EXPECT_EQ(names(3), std::vector<std::string>{"for twelve"});
  // A person without rows in a table gets nothing of that kind.
  EXPECT_EQ(st.profile().GetNumConditions(1), 0);
  EXPECT_EQ(CountBlocks(o.store, "name = 'CondHist'"), 0);
}

// ---------------------------------------------------------------------------
// Contacts.

TEST(RunContacts, EachKindPlacesItsColumnsAndEveryRowStartsAfresh) {
  RunSetup s;
  s.rows =
      Person(1, "Ann", "Lee") +
      "INSERT INTO PPCorePHTable (PPNum, PPPHType, PPPHName, PPPHClinic, PPPHOccupation, "
      "PPPHPolicyNum, PPPHWorkPhone, PPPHHomePhone, PPPHStreet, PPPHCity, PPPHState, PPPHZip) VALUES "
      "(1, 'Medical Practitioner', 'Doc', 'Lakeside Clinic', 'Cardiology', 'every 6 months', "
      "'w1', 'h1', 's1', 'c1', 'IL', 'z1'),"
      "(1, 'Emergency Contact', 'Ruth', 'Daughter', 'after 6 pm', 'has a key', 'w2', NULL, "
      "NULL, NULL, NULL, NULL),"
      "(1, 'Insurance Info', 'Prairie Mutual', 'Ann Lee', 'Plan F', 'PM-1', NULL, NULL, NULL, "
      "NULL, NULL, NULL),"
      "(1, 'emergency contact', 'Odd', 'Odd Clinic', 'Odd Practice', 'odd note', NULL, NULL, "
      "NULL, NULL, NULL, NULL);\n";
  const Outcome o = Convert(s);
  // The type in small letters is none the run knows: stored as a practitioner, and reported.
  ASSERT_EQ(o.status, 2) << o.err;
  EXPECT_NE(
      o.err.find(
          "  person 1 Ann Lee, PPCorePHTable.PPPHType in row PPPHNum (empty) \"Odd\": the contact "
          "type \"emergency contact\" is "
          "none of \"Medical Practitioner\", \"Emergency Contact\" and \"Insurance Info\"; "
          "stored as a medical practitioner\n"),
      std::string::npos)
      << o.err;
  Store st(o.store);
  const std::uint32_t id = st.Id("Ann", "Lee");
  const auto list = st.List<QORProfPhoneNumbers>(id);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(st.profile().GetNumPhoneNumbers(id), 4);
  auto find = [&](const char* first) {
    for (const auto& r : list)
      if (std::strcmp(r.m_FirstName, first) == 0) return r;
    ADD_FAILURE() << "no contact " << first;
    return QORProfPhoneNumbers();
  };
  const QORProfPhoneNumbers doc = find("Doc");
  EXPECT_EQ(doc.m_Type, eMedicalPractioner);
  EXPECT_STREQ(doc.m_ClinicName, "Lakeside Clinic");
  EXPECT_STREQ(doc.m_PracticeType, "Cardiology");
  EXPECT_STREQ(doc.m_Comment1, "every 6 months");
  EXPECT_STREQ(doc.m_WorkPhone, "w1");
  EXPECT_STREQ(doc.m_OtherPhone, "h1");
  EXPECT_STREQ(doc.m_StreetAddr, "s1");
  EXPECT_STREQ(doc.m_City, "c1");
  EXPECT_STREQ(doc.m_State, "IL");
  EXPECT_STREQ(doc.m_ZipCode, "z1");
  EXPECT_STREQ(doc.m_LastName, " ");  // never set for a contact

  const QORProfPhoneNumbers ruth = find("Ruth");
  const QORProfPhoneNumbers fresh;
  EXPECT_EQ(ruth.m_Type, eEmergencyContact);
  EXPECT_STREQ(ruth.m_Relationship, "Daughter");
  EXPECT_STREQ(ruth.m_Comment1, "after 6 pm");
  EXPECT_STREQ(ruth.m_Comment2, "has a key");
  // Nothing of the practitioner row before it.
  EXPECT_STREQ(ruth.m_ClinicName, fresh.m_ClinicName);
  EXPECT_STREQ(ruth.m_PracticeType, fresh.m_PracticeType);
  EXPECT_STREQ(ruth.m_OtherPhone, "");

  const QORProfPhoneNumbers ins = find("Ann Lee");
  EXPECT_EQ(ins.m_Type, eInsuranceInfo);
  EXPECT_STREQ(ins.m_InsuranceCo, "Prairie Mutual");
  EXPECT_STREQ(ins.m_InsuranceType, "Plan F");
  EXPECT_STREQ(ins.m_PolicyNumber, "PM-1");
  EXPECT_STREQ(ins.m_Comment1, fresh.m_Comment1);
  EXPECT_STREQ(ins.m_Relationship, fresh.m_Relationship);

  // A type text that matches no title (here only in case) is kept as a
  // practitioner, with the practitioner's placement.
  const QORProfPhoneNumbers odd = find("Odd");
  EXPECT_EQ(odd.m_Type, eMedicalPractioner);
  EXPECT_STREQ(odd.m_ClinicName, "Odd Clinic");
  EXPECT_STREQ(odd.m_PracticeType, "Odd Practice");
  EXPECT_STREQ(odd.m_Comment1, "odd note");
  EXPECT_STREQ(odd.m_Relationship, fresh.m_Relationship);
}

// ---------------------------------------------------------------------------
// Health history.

TEST(RunHistory, DatesNamesAndCommentsReachEachList) {
  RunSetup s;
  s.rows =
      Person(1, "Ann", "Lee") +
      "INSERT INTO PPCoreCHTable (PPNum, PPCHCondition, PPCHComment, PPCHStartDate, "
      "PPCHDiagDate, PPCHEndDate) VALUES (1, 'Asthma', 'mild', '1995-01-15', '2000-01-01', NULL),"
      "(1, 'Gout', NULL, '1900-01-01', '0000-01-01', '1999-12-31');\n"
      "INSERT INTO PPCoreDATable VALUES (1, 1, 'PCN', 'Penicillin', 'hives');\n"
      "INSERT INTO PPCoreMHTable VALUES (1, 1, 'ATN', 1, 'mornings', 'Atenolol', '1988-04-12', NULL);\n"
      "INSERT INTO PPCoreVHTable VALUES (1, 1, 'Influenza', '1995-10-20', '2005-10-20');\n";
  const Outcome o = Convert(s);
  ASSERT_EQ(o.status, 2) << o.err;  // the date of year 0 is reported
  EXPECT_NE(
      o.err.find(
          "PPCoreCHTable.PPCHDiagDate in row PPCHNum (empty) \"Gout\": the date \"0000-01-01\" "
          "cannot be read"),
      std::string::npos)
      << o.err;
  EXPECT_EQ(o.out.find(kNotice), std::string::npos);
  Store st(o.store);
  const std::uint32_t id = st.Id("Ann", "Lee");
  const auto conditions = st.List<QORProfConditionHistory>(id);
  ASSERT_EQ(conditions.size(), 2u);
  EXPECT_STREQ(conditions[0].m_Condition, "Asthma");
  EXPECT_EQ(conditions[0].m_StartDate, 39567u);
  EXPECT_EQ(conditions[0].m_DiagnosedDate, 41633u);
  EXPECT_EQ(conditions[0].m_EndDate, 0u);  // NULL
  EXPECT_STREQ(conditions[0].m_Comment, "mild");
  EXPECT_STREQ(conditions[1].m_Condition, "Gout");
  EXPECT_EQ(conditions[1].m_StartDate, 33u);
  EXPECT_EQ(conditions[1].m_DiagnosedDate, 0u);  // year 0
  EXPECT_EQ(conditions[1].m_EndDate, 41599u);
  EXPECT_STREQ(conditions[1].m_Comment, "");

  const auto allergies = st.List<QORProfDrugAllergy>(id);
  ASSERT_EQ(allergies.size(), 1u);
  EXPECT_STREQ(allergies[0].m_DrugName, "Penicillin");
  EXPECT_STREQ(allergies[0].m_Comment, "hives");

  const auto medications = st.List<QORProfMedication>(id);
  ASSERT_EQ(medications.size(), 1u);
  EXPECT_STREQ(medications[0].m_DrugName, "Atenolol");
  EXPECT_EQ(medications[0].m_StartDate, 88u * 416 + 4 * 32 + 12);
  EXPECT_EQ(medications[0].m_EndDate, 0u);
  EXPECT_STREQ(medications[0].m_Comment, "mornings");

  const auto vaccinations = st.List<QORProfVaccination>(id);
  ASSERT_EQ(vaccinations.size(), 1u);
  EXPECT_STREQ(vaccinations[0].m_Vaccination, "Influenza");
  EXPECT_EQ(vaccinations[0].m_Date, 95u * 416 + 10 * 32 + 20);
  EXPECT_EQ(vaccinations[0].m_RenewalDate, 105u * 416 + 10 * 32 + 20);
}

// The long-comment notice: which comments count, and that it shows once,
// after the progress window.
TEST(RunNotice, LongCommentsOfThreeTablesShowTheNoticeOnce) {
  const std::string c127(127, 'x');
  const std::string c128(128, 'x');
  std::string e127;  // 127 characters in Windows-1252, 254 bytes of UTF-8
  for (int i = 0; i < 127; ++i) e127 += "\xC3\xA9";
  const std::string e128 = e127 + "\xC3\xA9";
  struct Case {
    const char* name;
    std::string rows;
    bool notice;
    int status = 0;
  } const cases[] = {
      {"127 characters",
       "INSERT INTO PPCoreCHTable (PPNum, PPCHComment) VALUES (1, '" + c127 + "');", false},
      {"128 characters",
       "INSERT INTO PPCoreCHTable (PPNum, PPCHComment) VALUES (1, '" + c128 + "');", true},
      {"127 accented characters",
       "INSERT INTO PPCoreMHTable (PPNum, PPMHComment) VALUES (1, '" + e127 + "');", false},
      {"128 accented characters",
       "INSERT INTO PPCoreMHTable (PPNum, PPMHComment) VALUES (1, '" + e128 + "');", true},
      {"drug allergy", "INSERT INTO PPCoreDATable (PPNum, PPDAComment) VALUES (1, '" + c128 + "');",
       true},
      {"several persons and tables",
       "INSERT INTO PPCoreCHTable (PPNum, PPCHComment) VALUES (1, '" + c128 + "'), (2, '" + c128 +
           "');INSERT INTO PPCoreDATable (PPNum, PPDAComment) VALUES (2, '" + c128 + "');",
       true},
      {"contacts and vaccinations never count",
       "INSERT INTO PPCorePHTable (PPNum, PPPHType, PPPHPolicyNum, PPPHOccupation) VALUES (1, "
       "'Emergency Contact', '" +
           c128 + "', '" + c128 +
           "');INSERT INTO PPCoreVHTable (PPNum, PPVHType) "
           "VALUES (1, '" +
           c128 + "');",
       false, 2},  // the vaccination's text is cut to its field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.rows = Person(1, "Ann", "Lee") + Person(2, "Bob", "Lee") + c.rows;
    const Outcome o = Convert(s);
    EXPECT_EQ(o.status, c.status) << o.err;
    // The notice comes before the closing summary, which names for
    // information every person with long comments, with how many and where.
    const std::string expected =
        std::string(kProgress) +
        (c.notice ? std::string("Personal Profile Conversion\n") + kNotice + "\n[OK]\n" : "");
    const std::string& summary = c.status == 0 ? o.out : o.err;
    EXPECT_EQ(o.out.rfind(expected, 0), 0u) << o.out;
    EXPECT_NE(summary.find("Personal Profile Conversion\nThe conversion is complete"),
              std::string::npos)
        << summary;
    const int persons =
        c.notice ? (Occurrences(c.rows, "(2, '" + std::string(128, 'x')) > 0 ? 2 : 1) : 0;
    EXPECT_EQ(Occurrences(summary, " longer than the 127 characters the new Calvendra shows ("),
              persons)
        << summary;
    if (std::string(c.name) == "several persons and tables") {
      EXPECT_NE(
          summary.find(
              "  person 2 Bob Lee: 2 comments longer than the 127 characters the new Calvendra "
              "shows (PPCoreCHTable.PPCHComment 1, PPCoreDATable.PPDAComment 1), stored whole "
              "(\"Print\" in the Personal Profile section shows them)\n"),
          std::string::npos)
          << summary;
    }
  }
}

TEST(RunNotice, ALongCommentOfARowAFullListLeftOutIsNotCounted) {
  // Each list one row longer than it holds; only the row left out has a
  // long comment: the store holds none, so neither notice nor item.
  struct Case {
    const char* table;
    const char* columns;  // key, row number, name, comment
    int holds;
  } const cases[] = {
      {"PPCoreCHTable", "PPNum, PPCHNum, PPCHCondition, PPCHComment", 198},
      {"PPCoreDATable", "PPNum, PPDANum, PPDADrugName, PPDAComment", 128},
      {"PPCoreMHTable", "PPNum, PPMHNum, PPMHDrugName, PPMHComment", 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string last = std::to_string(c.holds + 1);
    RunSetup s;
    s.rows = Person(1, "Ann", "Lee") + "INSERT INTO " + c.table + " (" + c.columns +
             ") WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " + last +
             ") SELECT 1, k, 'N' || k, CASE WHEN k = " + last + " THEN '" + std::string(128, 'x') +
             "' END FROM n;";
    const Outcome o = Convert(s);
    ASSERT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.out, kProgress) << o.out;
    EXPECT_EQ(o.err.find("longer than the 127 characters"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("1 left out:\n    row " + std::string(c.columns).substr(7, 7) + " " +
                         last + " \"N" + last + "\"\n"),
              std::string::npos)
        << o.err;
  }
}

TEST(RunNotice, AnEmptyPersonTableShowsNoProgressAndNoNotice) {
  const Outcome o = Convert(RunSetup{});
  EXPECT_EQ(o.status, 0) << o.err;
  // Neither progress window nor notice: only the closing summary.
  EXPECT_EQ(o.out.rfind(
                "Personal Profile Conversion\nThe conversion is complete: 0 persons converted", 0),
            0u)
      << o.out;
  EXPECT_EQ(o.err, "");
  Store st(o.store);
  EXPECT_TRUE(st.Names().empty());
}

// ---------------------------------------------------------------------------
// Texts and the store path.

TEST(RunTexts, SourceTextIsStoredInWindows1252) {
  struct Case {
    const char* name;
    std::string telvaneIni;
    std::string first;  // as SQL text
  } const cases[] = {
      {"UTF-8 by default", "", "'Jos\xC3\xA9'"},
      {"named encoding", "[Source]\nEncoding=WINDOWS-1252\n", "CAST(X'4A6F73E9' AS TEXT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.telvaneIni = c.telvaneIni;
    s.rows = "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, " +
             c.first +
             ", 'N\xC3\xBA\xC3\xB1"
             "ez');";
    if (!c.telvaneIni.empty())
      s.rows = "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, " +
               c.first + ", CAST(X'4EFAF1657A' AS TEXT));";
    const Outcome o = Convert(s);
    ASSERT_EQ(o.status, 0) << o.err;
    Store st(o.store);
    EXPECT_EQ(st.Names(), std::vector<std::string>{"Jos\xE9 N\xFA\xF1"
                                                   "ez"});
  }
}

TEST(RunTexts, TheStorePathIsTheUserDirectoryAndProfilesQor) {
  struct Case {
    const char* name;
    std::string folder;  // the data folder, inside the case's folder
    std::string suffix;  // after it in user_dir
  } const cases[] = {
      {"plain", "data", ""},
      {"ending in a backslash", "data", "\\"},
      {"longer than 250 characters",
       std::string("d/") + std::string(120, 'a') + "/" + std::string(120, 'b'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.dataFolder = c.folder;
    s.morlex = "[calvendra]\nUSER_DIR={data}" + c.suffix + "\n";
    s.rows = Person(1, "Ann", "Lee");
    ConverterRun run(s);
    const Outcome o = run.Start();
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_TRUE(fs::exists(run.StorePath()));
    EXPECT_EQ(Store(run.StorePath()).Names(), std::vector<std::string>{"Ann Lee"});
  }
}

// ---------------------------------------------------------------------------
// Persons and records left out: status 2 and one closing message.

TEST(RunLeftOut, PersonsBeyondTheDirectoryAreLeftOutAndListed) {
  RunSetup s;
  s.rows =
      "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) "
      "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 26) "
      "SELECT k, 'P' || k, 'Zed' FROM n;"
      "INSERT INTO PPCoreCHTable (PPNum, PPCHCondition) VALUES (25, 'lost'), (26, 'lost'), (3, 'kept');";
  const Outcome o = Convert(s);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(
      o.err.find(
          "2 things were stored differently from the source or left out:\n"
          "  person 25 P25 Zed, PPCorePITable: not stored: the profile store holds at most 24 "
          "persons\n"
          "  person 26 P26 Zed, PPCorePITable: not stored: the profile store holds at most 24 "
          "persons\n"),
      std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("Make room in the profile store"), std::string::npos) << o.err;
  EXPECT_EQ(Occurrences(o.err, "Personal Profile Conversion\n"), 1);  // one message
  Store st(o.store);
  EXPECT_EQ(st.Names().size(), 24u);
  EXPECT_EQ(st.profile().GetID("P25", "Zed"), 0xFFFFFFFFu);
  EXPECT_EQ(CountBlocks(o.store, "id = 0"), 0);
  EXPECT_EQ(CountBlocks(o.store, "name = 'CondHist'"), 1);
}

TEST(RunLeftOut, AFullListIsReportedAndTheRunGoesOn) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee") + Person(2, "Bob", "Lee") +
           "INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHType, PPPHName) "
           "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 47) "
           "SELECT 1, k, 'Insurance Info', 'Co' || k FROM n;"
           "INSERT INTO PPCoreVHTable (PPNum, PPVHType) VALUES (1, 'after'), (2, 'next person');";
  const Outcome o = Convert(s);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(
      o.err.find("1 thing was stored differently from the source or left out:\n"
                 "  person 1 Ann Lee, PPCorePHTable: the list is full: 46 of 47 contacts stored, "
                 "1 left out:\n"
                 "    row PPPHNum 47 \"Co47\"\n"),
      std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("person 2 "), std::string::npos) << o.err;
  Store st(o.store);
  const std::uint32_t ann = st.Id("Ann", "Lee");
  EXPECT_EQ(st.profile().GetNumPhoneNumbers(ann), 46);
  EXPECT_EQ(st.profile().GetNumVaccinations(ann), 1);
  EXPECT_EQ(st.profile().GetNumVaccinations(st.Id("Bob", "Lee")), 1);
}

TEST(RunLeftOut, TheScreenNamesTenRowsLeftOutAndTheReportAll) {
  // 60 contacts, 46 stored: rows 47 to 60 are left out, one of them with a
  // text the store would have cut (not said: nothing of that row is stored).
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee") +
           "INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHType, PPPHName) "
           "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 60) "
           "SELECT 1, 100 + k, 'Emergency Contact', 'Ruth ' || k FROM n;"
           "UPDATE PPCorePHTable SET PPPHName = 'Ruth' || char(10) || '  person 9' || '" +
           std::string(40, 'x') + "' WHERE PPPHNum = 150;";
  std::string named;     // every row left out, as the report names them
  std::string firstTen;  // those the screen names
  for (int k = 47; k <= 60; ++k) {
    const std::string line =
        k == 50 ? "    row PPPHNum 150 \"Ruth\\x0A  person 9" + std::string(40, 'x') + "\"\n"
                : "    row PPPHNum " + std::to_string(100 + k) + " \"Ruth " + std::to_string(k) +
                      "\"\n";
    named += line;
    if (k < 57) firstTen += line;
  }
  const std::string item =
      "  person 1 Ann Lee, PPCorePHTable: the list is full: 46 of 60 contacts stored, 14 left out:\n";

  ConverterRun run(s);
  const Outcome dry = run.Start({"--dry-run"});
  const Outcome o = run.Start();
  ASSERT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("1 thing was stored differently from the source or left out:\n" + item +
                       firstTen + "    and 4 more, all named in the report\n"),
            std::string::npos)
      << o.err;
  const std::string report = ReadText(fs::path(o.store).parent_path() / "telvane-report.txt");
  EXPECT_NE(
      report.find("1 thing was stored differently from the source or left out:\n" + item + named),
      std::string::npos)
      << report;
  // A dry run writes no report: it names them all.
  EXPECT_EQ(dry.status, 2) << dry.err;
  EXPECT_NE(dry.out.find("1 thing would be stored differently from the source or left out:\n" +
                         item + named),
            std::string::npos)
      << dry.out;
}

// ---------------------------------------------------------------------------
// Runs that stop: status 1, a message naming the cause, the store as the run
// left it.

TEST(RunFailures, ConfigurationProblemsStopBeforeAnyStoreIsOpened) {
  struct Case {
    const char* name;
    std::string morlex;
    std::string telvaneIni;
    std::vector<std::string> mentions;
  } const cases[] = {
      {"no morlex.ini", "", "", {"morlex.ini does not exist", "\"Calvendra\"", "\"user_dir\""}},
      {"no section",
       "[Other]\nuser_dir={data}\n",
       "",
       {"morlex.ini", "\"Calvendra\"", "\"user_dir\""}},
      {"no key", "[Calvendra]\nuserdir={data}\n", "", {"morlex.ini", "\"user_dir\""}},
      {"blank value", "[Calvendra]\nuser_dir=   \n", "", {"morlex.ini", "\"user_dir\""}},
      {"unknown encoding",
       "[Calvendra]\nuser_dir={data}\n",
       "[Source]\nEncoding=NO-SUCH-CODE\n",
       {"telvane.ini", "Encoding", "\"Source\"", "\"NO-SUCH-CODE\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.morlex = c.morlex;
    s.telvaneIni = c.telvaneIni;
    s.rows = Person(1, "Ann", "Lee");
    ConverterRun run(s);
    const Outcome o = run.Start();
    EXPECT_EQ(o.status, 1);
    for (const std::string& m : c.mentions) EXPECT_NE(o.err.find(m), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    // No store anywhere: not in the data folder, not at " \profiles.qor".
    EXPECT_FALSE(fs::exists(run.StorePath()));
    for (const auto& e : fs::recursive_directory_iterator(run.dir().path()))
      EXPECT_EQ(e.path().filename().string().find("profiles.qor"), std::string::npos) << e.path();
  }
}

TEST(RunFailures, ADatabaseErrorStopsTheRunAndNoStoreIsMade) {
  const std::string two = Person(1, "Ann", "Lee") + Person(2, "Bob", "Lee");
  RunSetup missingDatabase;
  missingDatabase.rows = two;
  missingDatabase.missingDatabase = true;
  RunSetup undefined;
  undefined.rows = two;
  undefined.otherDataSource = true;
  RunSetup missingTable;
  missingTable.rows = two + "DROP TABLE PPCoreVHTable;";
  RunSetup missingColumn;
  missingColumn.rows = two + "ALTER TABLE PPCoreMHTable DROP COLUMN PPMHComment;";
  RunSetup wrongKind;
  wrongKind.rows = two +
                   "ALTER TABLE PPCoreCHTable DROP COLUMN PPCHEndDate;"
                   "ALTER TABLE PPCoreCHTable ADD COLUMN PPCHEndDate varchar(20);";
  struct Case {
    const char* name;
    RunSetup setup;
    std::vector<std::string> mentions;  // the driver's or the layer's text, the table, the column
    const char* where;                  // where the message says the run stopped
    bool progress;
  } const cases[] = {
      // The file the data source names, and what to do about it.
      {"missing database",
       missingDatabase,
       {"/missing.db, which the data source \"MS Access 2.0 Databases\" names, does not exist. Put the earlier "
        "edition's database file there, or define the data source again"},
       "failed before any person was read.",
       false},
      // The driver manager's text, then what to do: where to define it.
      {"data source not defined",
       undefined,
       {"Data source name not found", "(SQLSTATE IM002)\n",
        "Define a data source named \"MS Access 2.0 Databases\"",
        "~/.odbc.ini, /etc/odbc.ini or the file that ODBCINI names",
        "Then start the conversion again."},
       "failed before any person was read.",
       false},
      {"missing child table",
       missingTable,
       {"no such table: PPCoreVHTable"},
       "failed before any person was read.",
       false},
      {"missing column",
       missingColumn,
       {"no such column: PPMHComment", "While reading the table \"PPCoreMHTable\"."},
       "failed before any person was read.",
       false},
      {"column of the wrong kind",
       wrongKind,
       {"Unexpected column data types were returned from query.\nThe column \"PPCHEndDate\" of "
        "\"PPCoreCHTable\" is of the SQL type VARCHAR; it is read as a date"},
       "failed before any person was read.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Convert(c.setup);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind(kInternalError, 0), 0u) << o.err;
    EXPECT_TRUE(o.err.ends_with(".\n[OK]\n")) << o.err;
    for (const std::string& m : c.mentions) EXPECT_NE(o.err.find(m), std::string::npos) << o.err;
    EXPECT_NE(
        o.err.find(std::string("Reading the data source \"MS Access 2.0 Databases\" ") + c.where),
        std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("Nothing was converted: the profile store was left as it was."),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.out, c.progress ? kProgress : "");
    // No store and nothing beside it.
    EXPECT_EQ(Listing(fs::path(o.store).parent_path().string()), std::vector<std::string>{})
        << o.err;
  }
}

// A text longer than the 255 characters the conversion reads stops the run;
// it reads on to the end, storing nothing, so that the message names every
// such text by its row's person, its column and its length. The column's
// declared length is no limit: a longer text that fits 255 characters is
// read whole and cut to its field as any.
TEST(RunFailures, TextsLongerThan255CharactersAreAllNamedAndNothingIsStored) {
  RunSetup s;
  s.rows =
      Person(1, "Ann", "Lee") + Person(2, std::string(256, 'b').c_str(), "Lee") +
      Person(3, "Cy", "Lee") +
      "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHComment) VALUES (1, 1, 'Flu', 'fine'), "
      "(1, 2, 'Gout', '" +
      std::string(300, 'c') + "'), (3, NULL, 'Asthma', '" + std::string(5000, 'd') +
      "');"
      // Not carried over, yet read: named too.
      "INSERT INTO PPCoreDATable (PPNum, PPDANum, PPDADrugName, PPDADrugCode) VALUES (3, 7, 'Aspirin', '" +
      std::string(256, 'e') + "');";
  ConverterRun run(s);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dry-run"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(args.empty() ? "conversion" : "dry run");
    const Outcome o = run.Start(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(
        o.err.rfind(
            std::string(kInternalError) +
                "Data truncated\n4 texts of the data source are longer than the 255 characters "
                "the conversion reads:\n"
                "  person 1 Ann Lee, PPCoreCHTable.PPCHComment in row PPCHNum 2 \"Gout\": the text "
                "has 300 characters; at most 255 fit\n"
                "  person 2 " +
                std::string(255, 'b') +
                " Lee, PPCorePITable.PPPIFirstName: the text "
                "has 256 characters; at most 255 fit\n"
                "  person 3 Cy Lee, PPCoreCHTable.PPCHComment in row PPCHNum (empty) \"Asthma\": the "
                "text has 5000 characters; at most 255 fit\n"
                "  person 3 Cy Lee, PPCoreDATable.PPDADrugCode in row PPDANum 7 \"Aspirin\": the text "
                "has 256 characters; at most 255 fit\n",
            0),
        0u)
        << o.err;
    EXPECT_NE(
        o.err.find(
            "Nothing was converted: the profile store was left as it was.\nShorten those texts in "
            "the data source to at most 255 characters, then start the conversion again.\n[OK]\n"),
        std::string::npos)
        << o.err;
    EXPECT_EQ(Listing(fs::path(o.store).parent_path().string()), std::vector<std::string>{})
        << o.err;
  }

  // A VARCHAR(25) column holding 32 characters: read whole, cut, reported.
  RunSetup declared;
  declared.rows =
      Person(1, "Ann", "Lee") +
      "DROP TABLE PPCorePHTable; CREATE TABLE PPCorePHTable (PPNum smallint, PPPHNum integer, "
      "PPPHTypeNum smallint, PPPHType varchar(255), PPPHName varchar(25), PPPHClinic varchar(255), "
      "PPPHStreet varchar(255), PPPHCity varchar(255), PPPHState varchar(255), PPPHZip varchar(255), "
      "PPPHWorkPhone varchar(255), PPPHHomePhone varchar(255), PPPHOccupation varchar(255), "
      "PPPHPolicyNum varchar(255));"
      "INSERT INTO PPCorePHTable (PPNum, PPPHType, PPPHName) VALUES (1, 'Medical Practitioner', '" +
      std::string(32, 'n') + "');";
  const Outcome o = Convert(declared);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("  person 1 Ann Lee, PPCorePHTable.PPPHName in row PPPHNum (empty) \"" +
                       std::string(32, 'n') +
                       "\": cut from 32 to 25 characters, all the store's field holds\n"),
            std::string::npos)
      << o.err;
  Store st(o.store);
  EXPECT_EQ(std::string(st.List<QORProfPhoneNumbers>(st.Id("Ann", "Lee")).at(0).m_FirstName),
            std::string(25, 'n'));
}

TEST(RunFailures, AStoreThatCannotBeUsedStopsTheRunWithItsReason) {
  {
    SCOPED_TRACE("no such folder");
    RunSetup s;
    s.morlex = "[Calvendra]\nuser_dir={data}/not-there\n";
    s.rows = Person(1, "Ann", "Lee");
    const Outcome o = Convert(s);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind(kInternalError, 0), 0u) << o.err;
    EXPECT_NE(o.err.find("not-there"), std::string::npos) << o.err;  // the store names its file
    EXPECT_NE(o.err.find("Nothing was converted: the profile store was left as it was."),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.out, "");
  }
  {
    SCOPED_TRACE("in use");
    RunSetup s;
    s.rows = Person(1, "Ann", "Lee");
    ConverterRun run(s);
    QORProfile holder(run.StorePath().c_str());
    ASSERT_FALSE(holder.GetStatus().Failed());
    const Outcome o = run.Start();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind(kInternalError, 0), 0u) << o.err;
    EXPECT_NE(o.err.find("profiles.qor"), std::string::npos) << o.err;
    EXPECT_EQ(holder.GetNumNames(), 0);
  }
}

// The store is closed when the run returns, before the posted close ends the
// process: the directory it writes back is in the file, and no other
// QORProfile is refused afterwards.
TEST(RunEnd, TheStoreIsClosedBeforeTheProcessEnds) {
  RunSetup s;
  s.rows = Person(2, "Bob", "Lee") + Person(1, "Ann", "Lee");
  const Outcome o = Convert(s);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind(std::string(kProgress) +
                            "Personal Profile Conversion\nThe conversion is complete: 2 persons",
                        0),
            0u)
      << o.out;
  Store st(o.store);
  EXPECT_EQ(st.Names(), (std::vector<std::string>{"Ann Lee", "Bob Lee"}));
  EXPECT_FALSE(fs::exists(o.store + "-journal"));
}

// ---------------------------------------------------------------------------
// Running again, and keys that cannot tell persons apart.

TEST(RunAgain, ASourceConvertedAlreadyIsRefusedAndTheStoreStaysByteForByte) {
  RunSetup s;
  s.rows = Person(2, "Bob", "Lee") + Person(1, "Ann", "Lee") +
           "INSERT INTO PPCoreDATable (PPNum, PPDADrugName) VALUES (1, 'Penicillin');";
  ConverterRun run(s);
  ASSERT_EQ(run.Start().status, 0);
  const std::string before = ReadText(run.StorePath());
  const std::vector<std::string> listing =
      Listing(fs::path(run.StorePath()).parent_path().string());

  const Outcome o = run.Start();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("the source looks converted already, so nothing was converted and the store "
                       "was left as it was:\n  person 1 Ann Lee\n  person 2 Bob Lee\n"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("To convert again, move profiles.qor out of its folder"), std::string::npos)
      << o.err;
  EXPECT_TRUE(ReadText(run.StorePath()) == before) << "the store file changed";
  EXPECT_EQ(Listing(fs::path(run.StorePath()).parent_path().string()), listing);
}

TEST(RunAgain, PersonsListedAlreadyAreLeftOutAndNamesSharedInTheSourceStillConvert) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee");
  ConverterRun run(s);
  ASSERT_EQ(run.Start().status, 0);
  // Two Bobs of the source are two persons; a first name cut to the store's
  // width matches as the store holds it.
  run.Sql(
      Person(2, "Bob", "Lee") + Person(3, "Bob", "Lee") +
      "INSERT INTO PPCoreDATable (PPNum, PPDADrugName) VALUES (1, 'not again'), (3, 'Aspirin');");
  const Outcome o = run.Start();
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find(
                "  person 1 Ann Lee, PPCorePITable: not converted again: the profile store lists a "
                "person of the same first and last name already\n"),
            std::string::npos)
      << o.err;
  Store st(run.StorePath());
  EXPECT_EQ(st.Names(), (std::vector<std::string>{"Ann Lee", "Bob Lee", "Bob Lee"}));
  EXPECT_EQ(st.profile().GetNumDrugAllergies(st.Id("Ann", "Lee")), 0);
}

TEST(RunKeys, KeysThatWrapOrRepeatStopTheRunBeforeAnyStoreIsMade) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee") + Person(65535, "Max", "Wrap") + Person(65536, "Zed", "Wrap") +
           Person(2147483647, "Big", "Wrap") + Person(-1, "Neg", "Fine") +
           Person(7, "One", "Twin") + Person(7, "Two", "Twin") +
           "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (NULL, 'Nokey');"
           "INSERT INTO PPCoreDATable (PPNum, PPDADrugName) VALUES (-1, 'Penicillin');";
  const Outcome o = Convert(s);
  EXPECT_EQ(o.status, 1);
  for (const char* line :
       {"\n  PPNum 2147483647: outside -32768 to 32767 or not a whole number (1 person)",
        "\n  PPNum 65535: outside", "\n  PPNum 65536: outside", "\n  PPNum 7: given to 2 persons",
        "\n  no PPNum: 1 person", "Give every person a key of its own from -32768 to 32767"})
    EXPECT_NE(o.err.find(line), std::string::npos) << line << "\n" << o.err;
  EXPECT_EQ(o.err.find("PPNum -1"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(Listing(fs::path(o.store).parent_path().string()), std::vector<std::string>{});
}

TEST(RunKeys, ARefusalNamesEveryKeyItRefuses) {
  // 301 keys beyond the range and 3 given twice: every one is named.
  RunSetup s;
  s.rows =
      "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) "
      "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 301) "
      "SELECT 40000 + k, 'P' || k FROM n;" +
      Person(1, "Ann", "Lee") + Person(1, "Ann", "Twin") + Person(2, "Bo", "Lee") +
      Person(2, "Bo", "Twin") + Person(3, "Cy", "Lee") + Person(3, "Cy", "Twin");
  const Outcome o = Convert(s);
  EXPECT_EQ(o.status, 1);
  for (int k = 1; k <= 301; ++k) {
    EXPECT_NE(o.err.find("\n  PPNum " + std::to_string(40000 + k) + ": outside -32768 to 32767"),
              std::string::npos)
        << k;
  }
  for (const char* key : {"1", "2", "3"})
    EXPECT_NE(o.err.find(std::string("\n  PPNum ") + key + ": given to 2 persons\n"),
              std::string::npos)
        << o.err;
  EXPECT_EQ(Occurrences(o.err, "\n  PPNum "), 304) << o.err;
  EXPECT_EQ(o.err.find("more"), std::string::npos) << o.err;
}

TEST(RunKeys, EveryKeyOfTheWholeRangeGetsItsOwnRows) {
  RunSetup s;
  s.rows = Person(-32768, "Low", "End") + Person(32767, "High", "End") +
           Person(-1, "Minus", "One") +
           "INSERT INTO PPCoreDATable (PPNum, PPDADrugName) VALUES (-32768, 'Low drug'), "
           "(32767, 'High drug'), (-1, 'Minus drug'), (65535, 'nobody'), (32768, 'nobody');";
  const Outcome o = Convert(s);
  // The rows of keys no person has are reported, not given to anybody.
  ASSERT_EQ(o.status, 2) << o.err;
  for (const char* key : {"32768", "65535"})
    EXPECT_NE(o.err.find(std::string("PPCoreDATable.PPNum: 1 row with the key ") + key +
                         ", which no person has"),
              std::string::npos)
        << o.err;
  Store st(o.store);
  for (const auto& [first, drug] :
       {std::pair{"Low", "Low drug"}, {"High", "High drug"}, {"Minus", "Minus drug"}}) {
    const auto list = st.List<QORProfDrugAllergy>(
        st.profile().GetID(first, first == std::string("Minus") ? "One" : "End"));
    ASSERT_EQ(list.size(), 1u) << first;
    EXPECT_STREQ(list[0].m_DrugName, drug);
  }
}

// ---------------------------------------------------------------------------
// The report: every kind of item, the report file.

TEST(RunReport, EachChangeIsReportedWithPersonTableColumnAndRow) {
  // An item about a row of a child table names the row by the table's own
  // row number and its name text.
  struct Case {
    const char* name;
    std::string rows;  // after Ann (key 1)
    std::string line;  // the item's line in the summary and the report file
  } const cases[] = {
      {"a text cut to its field",
       "INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHType, PPPHName) VALUES (1, 3, 'Medical Practitioner', '" +
           std::string(40, 'n') + "');",
       "person 1 Ann Lee, PPCorePHTable.PPPHName in row PPPHNum 3 \"" + std::string(40, 'n') +
           "\": cut from 40 to 25 characters, all the store's field holds"},
      {"characters Windows-1252 cannot hold",
       "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition) VALUES (1, 7, 'Nguy\xE1\xBB\x85n \xC5\x81');",
       "person 1 Ann Lee, PPCoreCHTable.PPCHCondition in row PPCHNum 7 \"Nguy?n ?\": 2 characters that "
       "Windows-1252 cannot hold, stored as \"?\""},
      {"a date that cannot be read",
       "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHStartDate) VALUES (1, 8, 'Gout', "
       "'30.11.1952');",
       "person 1 Ann Lee, PPCoreCHTable.PPCHStartDate in row PPCHNum 8 \"Gout\": the date \"30.11.1952\" cannot be "
       "read; stored as no date"},
      {"the zero date",
       "INSERT INTO PPCoreMHTable (PPNum, PPMHNum, PPMHDrugName, PPMHStartedTaking) VALUES (1, 2, 'Zinc', "
       "'1899-12-30');",
       "person 1 Ann Lee, PPCoreMHTable.PPMHStartedTaking in row PPMHNum 2 \"Zinc\": the zero date 1899-12-30 (a "
       "time of day without a date); stored as no date"},
      {"the zero date with a time",
       "INSERT INTO PPCoreMHTable (PPNum, PPMHDrugName, PPMHStartedTaking) VALUES (1, 'Zinc', "
       "'1899-12-30 14:35:00');",
       "person 1 Ann Lee, PPCoreMHTable.PPMHStartedTaking in row PPMHNum (empty) \"Zinc\": the zero date 1899-12-30 "
       "with the time of day 14:35:00 (a time of day without a date); stored as no date"},
      {"a time of day in a date column",
       "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHEndDate) VALUES (1, 5, 'Gout', '14:35');",
       "person 1 Ann Lee, PPCoreCHTable.PPCHEndDate in row PPCHNum 5 \"Gout\": the time of day \"14:35\" without a "
       "date; stored as no date"},
      {"a time of day in a time column",
       "DROP TABLE PPCoreVHTable; CREATE TABLE PPCoreVHTable (PPNum smallint, PPVHNum integer, "
       "PPVHType varchar(255), PPVHDateReceived time, PPVHRenewalDate date);"
       "INSERT INTO PPCoreVHTable (PPNum, PPVHNum, PPVHType, PPVHDateReceived) VALUES (1, 6, 'Tetanus', "
       "'14:35:00');",
       "person 1 Ann Lee, PPCoreVHTable.PPVHDateReceived in row PPVHNum 6 \"Tetanus\": the time of day "
       "\"14:35:00\" without a date; stored as no date"},
      {"a time of day on the birth date",
       "UPDATE PPCorePITable SET PPPIDateOfBirth = '1948-03-07 06:30:00', PPLastAccessTime = '14:35:00';",
       "person 1 Ann Lee, PPCorePITable.PPPIDateOfBirth: 1 row holds a time of day beside the date, which the "
       "store does not keep (1948-03-07 06:30:00); stored as the date alone"},
      {"times of day on the dates of two rows",
       "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHStartDate) VALUES "
       "(1, 3, 'Gout', '1995-10-20 14:35:00'), (1, 4, 'Asthma', '1996-01-02');"
       "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHStartDate) VALUES "
       "(1, 9, 'Gout' || char(10) || 'x', '1997-05-06 08:00:00');",
       "person 1 Ann Lee, PPCoreCHTable.PPCHStartDate: 2 rows hold a time of day beside the date, which the "
       "store does not keep; stored as the dates alone:\n"
       "    row PPCHNum 3 \"Gout\": 1995-10-20 14:35:00\n"
       "    row PPCHNum 9 \"Gout\\x0Ax\": 1997-05-06 08:00:00"},
      {"a yes/no value other than 0, 1 and -1, in the person's own row",
       "UPDATE PPCorePITable SET PPPIPregnant = 5 WHERE PPNum = 1;",
       "person 1 Ann Lee, PPCorePITable.PPPIPregnant: the yes/no value 5 is none of 0 (no), 1 and -1 "
       "(yes); stored as yes"},
      {"a contact type with a trailing blank, in a row without a number",
       "INSERT INTO PPCorePHTable (PPNum, PPPHType, PPPHName) VALUES (1, 'Emergency Contact ', 'Ruth');",
       "person 1 Ann Lee, PPCorePHTable.PPPHType in row PPPHNum (empty) \"Ruth\": the contact type \"Emergency "
       "Contact \" is none of \"Medical Practitioner\", \"Emergency Contact\" and \"Insurance Info\"; stored as a "
       "medical practitioner"},
      {"a drug allergy",
       "INSERT INTO PPCoreDATable (PPNum, PPDANum, PPDADrugName) VALUES (1, 41, '\xCE\xA9-mycin');",
       "person 1 Ann Lee, PPCoreDATable.PPDADrugName in row PPDANum 41 \"?-mycin\": 1 character that Windows-1252 "
       "cannot hold, stored as \"?\""},
      {"a vaccination whose name holds a line break and a tab",
       "INSERT INTO PPCoreVHTable (PPNum, PPVHNum, PPVHType, PPVHDateReceived) VALUES (1, -5, "
       "'Influenza' || char(10) || '  person 9 X' || char(9) || 'B', '20.10.1995');",
       "person 1 Ann Lee, PPCoreVHTable.PPVHDateReceived in row PPVHNum -5 \"Influenza\\x0A  person 9 X\\x09"
       "B\": the date \"20.10.1995\" cannot be read; stored as no date"},
      {"a name that cannot be seen",
       "INSERT INTO PPCoreMHTable (PPNum, PPMHNum, PPMHDrugName, PPMHStartedTaking) VALUES (1, 0, "
       "'Zinc\xC2\xA0\xC2\xAD', '1899-12-30');",
       "person 1 Ann Lee, PPCoreMHTable.PPMHStartedTaking in row PPMHNum 0 \"Zinc<U+00A0><U+00AD>\": the zero date "
       "1899-12-30 "
       "(a time of day without a date); stored as no date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.rows = Person(1, "Ann", "Lee") + c.rows;
    const Outcome o = Convert(s);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("1 thing was stored differently from the source or left out:\n  " +
                         c.line + "\n"),
              std::string::npos)
        << o.err;
    const std::string report = ReadText(fs::path(o.store).parent_path() / "telvane-report.txt");
    EXPECT_NE(report.find("\n  " + c.line + "\n"), std::string::npos) << report;
  }
}

TEST(RunReport, TextsOfTheSourceCanNeitherMakeALineNorHideACharacter) {
  // Wherever a text of the source is shown (the summary, the report file,
  // a refusal), its control characters, line breaks and tabs included, are
  // written out, and so are the characters a reader cannot see: no line
  // starting "  FORGED" can appear.
  const std::string forged = "char(10) || '  FORGED' || char(9) || 'item'";
  struct Case {
    const char* name;
    std::string rows;  // after Ann (key 1)
    int status;
    std::string shown;
  } const cases[] = {
      {"an escape sequence in a last name",
       "UPDATE PPCorePITable SET PPPILastName = 'Lee' || char(27) || '[2J';"
       "INSERT INTO PPCorePHTable (PPNum, PPPHType) VALUES (1, 'Nurse');",
       2, "\n  person 1 Ann Lee\\x1B[2J, PPCorePHTable.PPPHType in row"},
      {"a line break and a tab in a first name",
       "UPDATE PPCorePITable SET PPPIFirstName = 'Ann' || " + forged +
           ";"
           "INSERT INTO PPCorePHTable (PPNum, PPPHType) VALUES (1, 'Nurse');",
       2, "\n  person 1 Ann\\x0A  FORGED\\x09item Lee, PPCorePHTable.PPPHType in row"},
      {"a line break in a contact type",
       "INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHType) VALUES (1, 4, 'Nurse' || " + forged +
           ");",
       2, "in row PPPHNum 4 \"\": the contact type \"Nurse\\x0A  FORGED\\x09item\" is none of"},
      {"a no-break space in a contact type",
       "INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHType, PPPHName) VALUES (1, 4, 'Insurance\xC2\xA0Info', "
       "'Acme');",
       2, "in row PPPHNum 4 \"Acme\": the contact type \"Insurance<U+00A0>Info\" is none of"},
      {"a line break in a date",
       "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHEndDate) VALUES (1, 2, 'Gout', "
       "'2001' || " +
           forged + ");",
       2, "in row PPCHNum 2 \"Gout\": the date \"2001\\x0A  FORGED\\x09item\" cannot be read"},
      {"a line break in a key no person has",
       "INSERT INTO PPCoreDATable (PPNum, PPDADrugName) VALUES ('9' || " + forged +
           ", 'Penicillin');",
       2,
       "\n  PPCoreDATable.PPNum: 1 row with the key 9\\x0A  FORGED\\x09item, which no person has"},
      {"a line break in a key that cannot be a person's",
       "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES ('7' || " + forged + ", 'Bob');", 1,
       "\n  PPNum 7\\x0A  FORGED\\x09item: outside -32768 to 32767 or not a whole number (1 person)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.rows = Person(1, "Ann", "Lee") + c.rows;
    const Outcome o = Convert(s);
    EXPECT_EQ(o.status, c.status) << o.err;
    std::vector<std::string> texts{o.err};
    if (c.status == 2)
      texts.push_back(ReadText(fs::path(o.store).parent_path() / "telvane-report.txt"));
    for (const std::string& text : texts) {
      EXPECT_NE(text.find(c.shown), std::string::npos) << text;
      EXPECT_EQ(text.find("\n  FORGED"), std::string::npos) << text;
      EXPECT_EQ(text.find_first_of("\t\x1B"), std::string::npos) << text;
    }
  }
}

// The store keeps days alone: a person's dates with a time of day are
// reported per column, with how many rows and the times; a time of day
// alone is stored as no date, never as the day of the conversion. The time
// of the last access, which is not carried over, is never reported.
TEST(RunReport, TimesOfDayAreNamedAndNoDateIsMadeUp) {
  RunSetup s;
  s.rows =
      Person(1, "Ann", "Lee", "PPLastAccessTime|'1995-10-20 14:35:00'") +
      Person(2, "Bob", "Lee", "PPLastAccessTime|'14:35:00'") +
      "INSERT INTO PPCoreCHTable (PPNum, PPCHCondition, PPCHStartDate, PPCHDiagDate) VALUES "
      "(1, 'Asthma', '1995-10-20 14:35:00', '1995-10-21'), (1, 'Gout', '1996-01-02 09:15:30.25', NULL), "
      "(1, 'Flu', '1997-03-04 00:00:00', '1997-03-05 23:59:59'), (2, 'Asthma', '2001-05-06 07:00', NULL);"
      "DROP TABLE PPCoreMHTable; CREATE TABLE PPCoreMHTable (PPNum smallint, PPMHNum integer, "
      "PPMHDrugCode varchar(255), PPMHNowTaking bit, PPMHComment text, PPMHDrugName varchar(255), "
      "PPMHStartedTaking time, PPMHStoppedTaking timestamp);"
      "INSERT INTO PPCoreMHTable (PPNum, PPMHDrugName, PPMHStartedTaking, PPMHStoppedTaking) VALUES "
      "(2, 'Zinc', '08:00:00', '2002-02-02 08:00:00');";
  const Outcome o = Convert(s);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(
      o.err.find(
          "5 things were stored differently from the source or left out:\n"
          "  person 1 Ann Lee, PPCoreCHTable.PPCHStartDate: 2 rows hold a time of day beside the "
          "date, which the store does not keep; stored as the dates alone:\n"
          "    row PPCHNum (empty) \"Asthma\": 1995-10-20 14:35:00\n"
          "    row PPCHNum (empty) \"Gout\": 1996-01-02 09:15:30.25\n"
          "  person 1 Ann Lee, PPCoreCHTable.PPCHDiagDate: 1 row holds a time of day beside the date, "
          "which the store does not keep; stored as the date alone:\n"
          "    row PPCHNum (empty) \"Flu\": 1997-03-05 23:59:59\n"
          "  person 2 Bob Lee, PPCoreCHTable.PPCHStartDate: 1 row holds a time of day beside the "
          "date, which the store does not keep; stored as the date alone:\n"
          "    row PPCHNum (empty) \"Asthma\": 2001-05-06 07:00:00\n"
          "  person 2 Bob Lee, PPCoreMHTable.PPMHStartedTaking in row PPMHNum (empty) \"Zinc\": the time "
          "of day \"08:00:00\" without a date; stored as no date\n"
          "  person 2 Bob Lee, PPCoreMHTable.PPMHStoppedTaking: 1 row holds a time of day beside the "
          "date, which the store does not keep; stored as the date alone:\n"
          "    row PPMHNum (empty) \"Zinc\": 2002-02-02 08:00:00\n"),
      std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("PPLastAccessTime"), std::string::npos) << o.err;
  Store st(o.store);
  const auto conditions = st.List<QORProfConditionHistory>(st.Id("Ann", "Lee"));
  ASSERT_EQ(conditions.size(), 3u);
  for (const auto& c : conditions) {
    SCOPED_TRACE(c.m_Condition);
    EXPECT_NE(c.m_StartDate, 0u);
    // The day alone: the day before 1995-10-21, which has no time.
    if (std::string(c.m_Condition) == "Asthma") {
      EXPECT_EQ(c.m_StartDate + 1, c.m_DiagnosedDate);
    }
  }
  const auto medications = st.List<QORProfMedication>(st.Id("Bob", "Lee"));
  ASSERT_EQ(medications.size(), 1u);
  EXPECT_EQ(medications[0].m_StartDate, 0u);  // no date, not today's
  EXPECT_EQ(medications[0].m_EndDate, 102u * 416 + 2 * 32 + 2);
}

// Yes/no values of every shape a copy of the tables can hold: 0, 1 and -1
// as numbers or texts are read silently; the words of a text export are read
// as they say, any other number as yes and any other text as no, each
// reported. A column the conversion does not carry over is never reported.
TEST(RunReport, YesNoValuesOfEveryShapeAreReadWholeAndTheOddOnesReported) {
  struct Case {
    const char* stored;  // PPPIFemale, as SQL
    const char* gender;  // as stored
    const char* item;    // the report's words after the column; "" for none
  } const cases[] = {
      {"-1", "F", ""},
      {"1", "F", ""},
      {"0", "M", ""},
      {"'-1'", "F", ""},
      {"NULL", "M", ""},
      {"'True'", "F",
       "the yes/no value \"True\" is none of 0 (no), 1 and -1 (yes); read as the word says: "
       "stored as yes"},
      {"'yes'", "F",
       "the yes/no value \"yes\" is none of 0 (no), 1 and -1 (yes); read as the word says: "
       "stored as yes"},
      {"'ON'", "F",
       "the yes/no value \"ON\" is none of 0 (no), 1 and -1 (yes); read as the word says: "
       "stored as yes"},
      {"'False'", "M",
       "the yes/no value \"False\" is none of 0 (no), 1 and -1 (yes); read as the word says: "
       "stored as no"},
      {"'off'", "M",
       "the yes/no value \"off\" is none of 0 (no), 1 and -1 (yes); read as the word says: "
       "stored as no"},
      {"0.5", "F", "the yes/no value 0.5 is none of 0 (no), 1 and -1 (yes); stored as yes"},
      {"1.5", "F", "the yes/no value 1.5 is none of 0 (no), 1 and -1 (yes); stored as yes"},
      {"5", "F", "the yes/no value 5 is none of 0 (no), 1 and -1 (yes); stored as yes"},
      {"'Female'", "M",
       "the yes/no value \"Female\" is none of 0 (no), 1 and -1 (yes); a text that is no "
       "number: stored as no"},
  };
  std::string rows;
  int key = 0;
  for (const Case& c : cases) {
    ++key;
    rows += Person(key, ("P" + std::to_string(key)).c_str(), "Lee",
                   std::string("PPPIFemale|") + c.stored);
    // Not carried over, so never reported, whatever it holds.
    rows += "INSERT INTO PPCoreMHTable (PPNum, PPMHDrugName, PPMHNowTaking) VALUES (" +
            std::to_string(key) + ", 'Zinc', 'maybe');";
  }
  RunSetup s;
  s.rows = rows;
  const Outcome o = Convert(s);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_EQ(o.err.find("PPMHNowTaking"), std::string::npos) << o.err;
  Store st(o.store);
  key = 0;
  for (const Case& c : cases) {
    ++key;
    SCOPED_TRACE(c.stored);
    const std::string first = "P" + std::to_string(key);
    EXPECT_STREQ(st.Person(st.Id(first.c_str(), "Lee")).m_Gender, c.gender);
    const std::string prefix =
        "  person " + std::to_string(key) + " " + first + " Lee, PPCorePITable.PPPIFemale: ";
    if (*c.item == '\0') {
      EXPECT_EQ(o.err.find(prefix), std::string::npos) << o.err;
    } else {
      EXPECT_NE(o.err.find(prefix + c.item + "\n"), std::string::npos) << o.err;
    }
  }
  // Plain values alone: nothing to say.
  RunSetup plain;
  plain.rows = Person(1, "Ann", "Lee", "PPPIFemale, PPPIPregnant, PPPIBreastFeeding|-1, 1, 0") +
               "INSERT INTO PPCoreMHTable (PPNum, PPMHNowTaking) VALUES (1, 'True');";
  const Outcome clean = Convert(plain);
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::string report = ReadText(fs::path(clean.store).parent_path() / "telvane-report.txt");
  EXPECT_NE(report.find("Everything was stored as it was read.\n"), std::string::npos) << report;
  Store st2(clean.store);
  const QORProfPersonalInfo ann = st2.Person(st2.Id("Ann", "Lee"));
  EXPECT_STREQ(ann.m_Gender, "F");
  EXPECT_EQ(ann.m_Pregnant, 1);
  EXPECT_EQ(ann.m_Breastfeeding, 0);
}

TEST(RunReport, TheReportFileIsNewPrivateAndNeverWrittenThroughALink) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee");
  ConverterRun run(s);
  const fs::path folder = fs::path(run.StorePath()).parent_path();
  const fs::path other = run.dir().file("other.txt");
  WriteText(other, "not to be touched");
  fs::create_symlink(other, folder / "telvane-report.txt");
  const Outcome o = run.Start();
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadText(other), "not to be touched");
  const fs::path report = folder / "telvane-report.txt";
  ASSERT_FALSE(fs::is_symlink(report));
  EXPECT_EQ(fs::status(report).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = ReadText(report);
  EXPECT_NE(text.find("Profile store: " + run.StorePath() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("1 person converted, with 0 contacts"), std::string::npos) << text;
  EXPECT_NE(text.find("Everything was stored as it was read.\n"), std::string::npos) << text;
  EXPECT_EQ(Listing(folder.string()),
            (std::vector<std::string>{"profiles.qor", "telvane-report.txt"}));
}

// What lies in the store's place and the report's is looked at before the
// source is read: a link to nothing, or a report place that cannot take a
// file, stops a conversion and a dry run alike, and nothing is made.
TEST(RunPlaces, ALinkToNothingOrAReportPlaceThatIsNoFileIsRefusedFirst) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> make;
    std::vector<std::string> says;
  } const cases[] = {
      {"the store a link to nothing",
       [](const fs::path& folder, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere / "profiles.qor", folder / "profiles.qor");
       },
       {"profiles.qor is a symbolic link to ", "elsewhere/profiles.qor, and nothing is there.\n",
        "Remove the link"}},
      {"the report's place a folder",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directory(folder / "telvane-report.txt");
       },
       {"telvane-report.txt, but that is a folder, which cannot take it.\nMove "}},
      {"the report's place a named pipe",
       [](const fs::path& folder, const fs::path&) {
         ASSERT_EQ(mkfifo((folder / "telvane-report.txt").c_str(), 0600), 0);
       },
       {"telvane-report.txt, but that is a named pipe"}},
  };
  for (const Case& c : cases) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dry ? ", dry run" : ""));
      RunSetup s;
      // A source whose reading would fail: the place is refused before it is read.
      s.rows = Person(1, "Ann", "Lee") + "DROP TABLE PPCoreVHTable;";
      ConverterRun run(s);
      const fs::path folder = fs::path(run.StorePath()).parent_path();
      const fs::path elsewhere = run.dir().file("elsewhere");
      fs::create_directory(elsewhere);
      c.make(folder, elsewhere);
      const std::vector<std::string> listing = Listing(folder.string());
      const Outcome o = dry ? run.Start({"--dry-run"}) : run.Start();
      EXPECT_EQ(o.status, 1) << o.err;
      for (const std::string& said : c.says)
        EXPECT_NE(o.err.find(said), std::string::npos) << said << "\n" << o.err;
      EXPECT_NE(o.err.find("Nothing was converted: the profile store was left as it was."),
                std::string::npos);
      EXPECT_EQ(o.err.find("PPCoreVHTable"), std::string::npos) << o.err;
      EXPECT_EQ(o.err.find("another program"), std::string::npos) << o.err;
      EXPECT_EQ(Listing(folder.string()), listing);
      EXPECT_TRUE(fs::is_empty(elsewhere));
    }
  }
}

// A store reached through a symbolic link is converted into and checked
// through it; its journal and log are beside the file the link points at, and a
// side file there that cannot be used is named.
TEST(RunPlaces, AStoreBehindALinkIsConvertedAndCheckedThroughItAndItsSideFilesNamed) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee");
  ConverterRun run(s);
  const fs::path real = run.dir().file("elsewhere");
  fs::create_directory(real);
  ASSERT_EQ(run.Start().status, 0);
  fs::rename(run.StorePath(), real / "profiles.qor");
  fs::create_symlink(real / "profiles.qor", run.StorePath());
  run.Sql(Person(2, "Bob", "Lee"));
  ASSERT_EQ(run.Start().status, 2);  // Ann is listed already
  std::ostringstream out, err;
  EXPECT_EQ(qordump::CheckStore(run.StorePath(), out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "sound\n");
  {
    Store st(run.StorePath());
    EXPECT_EQ(st.Names(), (std::vector<std::string>{"Ann Lee", "Bob Lee"}));
  }
  const std::string before = ReadText((real / "profiles.qor").string());
  fs::create_symlink(run.dir().file("nowhere"), real / "profiles.qor-journal");
  run.Sql(Person(3, "Cy", "Lee"));
  const Outcome o = run.Start();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("the file beside it " + (real / "profiles.qor-journal").string() +
                       " is a symbolic link"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("check the disk"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("Make sure the folder"), std::string::npos) << o.err;
  EXPECT_TRUE(ReadText((real / "profiles.qor").string()) == before);
}

// A source that another program holds locked, for a conversion and a
// verification: the run says at once that it waits, asking the source
// again each time the driver's wait ends: the
// data source's own Timeout where it sets one, else the short one the run
// gives the driver (the driver's default would keep the run silent for
// 100 s). The lock released, it converts; an interrupt while it waits ends
// it with nothing changed, saying that another program holds the source.
TEST(RunFailures, ASourceAnotherProgramHoldsLockedIsWaitedFor) {
  const std::string waiting =
      "The data source \"MS Access 2.0 Databases\" is in use by another program; waiting. Close that program, "
      "or interrupt.\n";
  struct Case {
    const char* timeout;  // the data source's own, or none ("Timeout=")
    bool interrupt;
    bool verify;  // a verification of the store converted before
  } const cases[] = {
      {"Timeout=300", false, false}, {"Timeout=300", true, false}, {"Timeout=", false, false},
      {"Timeout=", true, false},     {"Timeout=", false, true},    {"Timeout=", true, true},
  };
  for (const Case& c : cases) {
    const bool interrupt = c.interrupt;
    SCOPED_TRACE(std::string(c.timeout) + (interrupt ? ", interrupted" : ", lock released") +
                 (c.verify ? ", verification" : ""));
    RunSetup s;
    s.rows = Person(1, "Ann", "Lee");
    ConverterRun run(s);
    std::ofstream(run.dir().file("odbc.ini"), std::ios::app) << c.timeout << "\n";
    if (c.verify) {
      ASSERT_EQ(run.Start().status, 0);
    }
    const std::vector<std::string> listing =
        Listing(fs::path(run.StorePath()).parent_path().string());
    // The other program: a process of its own (a lock of this process would
    // go with the first file of the source it closes), holding the lock
    // until its pipe is closed.
    // The pipes are not inherited by the converter, whose copy would keep
    // the lock.
    int ready[2], release[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
    const pid_t holder = fork();
    if (holder == 0) {
      close(ready[0]);
      close(release[1]);
      sqlite3* db = nullptr;
      const bool locked =
          sqlite3_open(run.dir().file("source.db").c_str(), &db) == SQLITE_OK &&
          sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      const char said = locked ? 'y' : 'n';
      (void)!write(ready[1], &said, 1);
      char none;
      (void)!read(release[0], &none, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char said = 'n';
    ASSERT_EQ(read(ready[0], &said, 1), 1);
    ASSERT_EQ(said, 'y');
    const Outcome o =
        run.Start(c.verify ? std::vector<std::string>{"--verify"} : std::vector<std::string>{},
                  false, nullptr, [&](pid_t pid, const std::string& err) {
                    if (err.find(waiting) == std::string::npos) return false;
                    if (interrupt) {
                      kill(pid, SIGINT);
                    } else {
                      close(release[1]);
                    }
                    return true;
                  });
    if (interrupt) close(release[1]);
    close(ready[0]);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(Occurrences(o.err, waiting), 1) << o.err;
    EXPECT_EQ(o.err.rfind(waiting, 0), 0u) << o.err;
    if (interrupt) {
      EXPECT_EQ(o.status, 1);
      EXPECT_NE(o.err.find("database is locked"), std::string::npos) << o.err;
      EXPECT_NE(o.err.find("waited for another program, which holds it locked."), std::string::npos)
          << o.err;
      EXPECT_NE(
          o.err.find(c.verify
                         ? "The verification was interrupted (SIGINT). Nothing was compared"
                         : "The conversion was interrupted (SIGINT) before anything was written"),
          std::string::npos)
          << o.err;
      EXPECT_EQ(o.err.find("Check that the data source is defined"), std::string::npos) << o.err;
      EXPECT_EQ(Listing(fs::path(run.StorePath()).parent_path().string()), listing);
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
      if (c.verify) {
        EXPECT_NE(o.out.find("The store holds every person of the source as converted."),
                  std::string::npos)
            << o.out;
      }
      Store st(run.StorePath());
      EXPECT_EQ(st.Names(), std::vector<std::string>{"Ann Lee"});
    }
  }
}

// An empty file in the store's place (a placeholder made by hand, readable
// by everybody) holds no data: the store made in it is private.
TEST(RunPlaces, AnEmptyPlaceholderBecomesAPrivateStore) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee");
  ConverterRun run(s);
  WriteText(run.StorePath(), "");
  fs::permissions(run.StorePath(), fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
  const Outcome o = run.Start();
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fs::status(run.StorePath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  Store st(run.StorePath());
  EXPECT_EQ(st.Names(), std::vector<std::string>{"Ann Lee"});
}

// An interrupt while the closing summary waits for Enter (standard input
// and output a terminal) ends the program with the run's status and the summary on
// standard error: the outcome stands once the store is written.
TEST(RunEnd, AnInterruptWhileTheSummaryIsShownKeepsItAndTheStatus) {
  RunSetup s;
  s.rows =
      Person(1, "Ann", "Lee") + "INSERT INTO PPCorePHTable (PPNum, PPPHType) VALUES (1, 'Nurse');";
  ConverterRun run(s);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const Outcome o = run.Start({}, false, ptsname(terminal), [&](pid_t pid, const std::string& err) {
    // The summary is on the screen, its box waiting for Enter.
    if (err.find("[OK]") == std::string::npos) return false;
    kill(pid, SIGINT);
    return true;
  });
  close(terminal);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_EQ(Occurrences(o.err, "The report is in " +
                                   run.StorePath().substr(0, run.StorePath().rfind('/')) +
                                   "/telvane-report.txt."),
            2)
      << o.err;
  Store st(run.StorePath());
  EXPECT_EQ(st.Names(), std::vector<std::string>{"Ann Lee"});
}

// ---------------------------------------------------------------------------
// Options and the dry run.

TEST(RunOptions, HelpAndVersionEndAtOnceAndAnUnknownOptionConvertsNothing) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee");
  ConverterRun run(s);
  const Outcome help = run.Start({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-n, --dry-run"), std::string::npos) << help.out;
  const Outcome version = run.Start({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("telvane ", 0), 0u) << version.out;
  // This is a near miss of "--dry-run". If it were passed over like the plain word in the other
  // runs, somebody who wanted a trial would get a real conversion.
  const Outcome mistyped = run.Start({"--dryrun"});
  EXPECT_EQ(mistyped.status, 1);
  EXPECT_NE(mistyped.err.find("unknown option \"--dryrun\""), std::string::npos) << mistyped.err;
  EXPECT_EQ(Listing(fs::path(run.StorePath()).parent_path().string()), std::vector<std::string>{});
}

TEST(RunDry, ADryRunShowsWhatTheConversionWouldDoAndChangesNothing) {
  const std::string ann =
      Person(1, "Ann", "Lee") +
      "INSERT INTO PPCorePHTable (PPNum, PPPHType, PPPHName) VALUES (1, 'Medical "
      "Practitioner', '" +
      std::string(40, 'n') + "');";
  struct Case {
    const char* name;
    std::string rows;
    bool convertFirst;  // a conversion of Bob makes the store first
    int status;
    const char* says;  // in the dry run's output
  } const cases[] = {
      {"new store", ann, false, 2,
       "1 thing would be stored differently from the source or left out:\n"},
      {"existing store", ann, true, 2, "1 person would be converted, with 1 contact"},
      {"source converted already", Person(2, "Bob", "Ray"), true, 1, "looks converted already"},
      {"failing source", ann + "DROP TABLE PPCoreVHTable;", false, 1,
       "no such table: PPCoreVHTable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.rows = c.convertFirst ? Person(2, "Bob", "Ray") : c.rows;
    ConverterRun run(s);
    const fs::path folder = fs::path(run.StorePath()).parent_path();
    if (c.convertFirst) {
      ASSERT_EQ(run.Start().status, 0);
      run.Sql("DELETE FROM PPCorePITable;" + c.rows);
    }
    const std::string before = c.convertFirst ? ReadText(run.StorePath()) : "";
    const std::string reportBefore =
        c.convertFirst ? ReadText((folder / "telvane-report.txt").string()) : "";
    const std::vector<std::string> listing = Listing(folder.string());

    const Outcome dry = run.Start({"--dry-run"});
    EXPECT_EQ(dry.status, c.status) << dry.err;
    EXPECT_NE((dry.out + dry.err).find(c.says), std::string::npos) << dry.out << dry.err;
    EXPECT_EQ(Listing(folder.string()), listing);
    if (c.convertFirst) {
      EXPECT_TRUE(ReadText(run.StorePath()) == before) << "the store changed";
      EXPECT_EQ(ReadText((folder / "telvane-report.txt").string()), reportBefore);
    }
    if (c.status == 1) continue;
    // The report is on standard output, between lines that say nothing was stored.
    EXPECT_NE(dry.out.find(
                  "Personal Profile Conversion\nDry run: nothing was stored. A conversion into " +
                  run.StorePath() + " would give this:\n"),
              std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find("Dry run: nothing was stored, and no file was written.\n[OK]\n"),
              std::string::npos)
        << dry.out;

    // The conversion after it reports the same items in the same order.
    const Outcome real = run.Start();
    EXPECT_EQ(real.status, c.status) << real.err;
    const std::string report = ReadText((folder / "telvane-report.txt").string());
    auto items = [](const std::string& text) {
      std::string lines;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("  ", 0) == 0) lines += line + "\n";
      return lines;
    };
    EXPECT_EQ(items(dry.out), items(report));
    EXPECT_FALSE(items(report).empty());
  }
}

// Whatever state another program left the store in, a dry run leaves the
// folder byte for byte as it was: a store in the log's mode (a reader makes
// the log and its index), and stores beside a journal that ended in the
// TRUNCATE or PERSIST way; each still shows what a conversion would do.
TEST(RunDry, ADryRunLeavesTheFolderAsItWasWhateverStateTheStoreIsIn) {
  for (const char* mode : {"WAL", "TRUNCATE", "PERSIST"}) {
    SCOPED_TRACE(mode);
    RunSetup s;
    s.rows = Person(2, "Bob", "Ray");
    ConverterRun run(s);
    ASSERT_EQ(run.Start().status, 0);
    run.Sql("DELETE FROM PPCorePITable;" + Person(1, "Ann", "Lee"));
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(run.StorePath().c_str(), &db), SQLITE_OK);
      const std::string sql =
          std::string("PRAGMA journal_mode = ") + mode +
          "; INSERT INTO block VALUES ('zz', 99, x'00'); DELETE FROM block WHERE name = 'zz';";
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    const fs::path folder = fs::path(run.StorePath()).parent_path();
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& name : Listing(folder.string()))
      before.emplace_back(name, ReadText(folder / name));
    const Outcome dry = run.Start({"--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("1 person would be converted"), std::string::npos) << dry.out;
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& name : Listing(folder.string()))
      after.emplace_back(name, ReadText(folder / name));
    EXPECT_TRUE(after == before) << "the folder changed";
    const Outcome real = run.Start();
    EXPECT_EQ(real.status, 0) << real.err;
  }
}

// ---------------------------------------------------------------------------
// The verification: the store compared with what converting the source gives.

// Two persons with rows of every kind; Ann's practitioner has a name longer
// than its field, her condition a date with a time of day and her second
// contact an unknown type, Bob's city characters Windows-1252 does not have
// and his vaccination the zero date, so that the conversion is
// reported (status 2).
const std::string kVerifySource =
    Person(1, "Ann", "Lee", "PPPICity, PPPIDateOfBirth|'Leeds', '1950-03-04'") +
    Person(2, "Bob", "Ray",
           "PPPICity|'\xC5\x81\xC3\xB3"
           "d\xC5\xBA'") +
    "INSERT INTO PPCoreVHTable VALUES (2, 6, 'Polio', '1899-12-30', NULL);\n" +
    "INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHType, PPPHName) VALUES (1, 1, 'Medical Practitioner', "
    "'Dr Christopher Alexander Montgomery-Hale'), (1, 2, 'Emergency Contact ', 'Ruth Lee'),"
    "(2, 3, 'Insurance Info', 'Acme Health');\n"
    "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHComment, PPCHStartDate) VALUES "
    "(1, 7, 'Gout', 'left foot', '1995-01-15 14:35:00'), (1, 8, 'Asthma', 'mild', '1990-05-06'),"
    "(2, 9, 'Asthma', NULL, NULL);\n"
    "INSERT INTO PPCoreDATable VALUES (1, 1, 'PCN', 'Penicillin', 'hives');\n"
    "INSERT INTO PPCoreMHTable VALUES (2, 1, 'ATN', 1, 'mornings', 'Atenolol', '1988-04-12', NULL);\n"
    "INSERT INTO PPCoreVHTable VALUES (1, 4, 'Influenza', '1995-10-20', '2005-10-20'),"
    "(1, 5, 'Tetanus', '1999-01-02', NULL);\n";

constexpr const char kAgrees[] = "The store holds every person of the source as converted.\n[OK]\n";

// Every file of a folder with its bytes.
std::vector<std::pair<std::string, std::string>> FolderBytes(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : Listing(folder.string()))
    files.emplace_back(name, ReadText(folder / name));
  return files;
}

// Runs SQL on the store file, as a user would with sqlite3.
void StoreSql(const std::string& store, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A store just converted agrees, whatever the report says was stored
// differently (a text cut, a contact type, a time of day), and nothing in
// its folder changes; the persons the store lists already are compared,
// not refused.
TEST(RunVerify, AStoreJustConvertedAgreesAndItsFolderStaysAsItWas) {
  struct Case {
    const char* name;
    std::string rows;
    int converted;                      // the conversion's status
    std::vector<std::string> reported;  // in its report
  } const cases[] = {
      {"every value as it was read", Person(1, "Ann", "Lee") + Person(2, "Bob", "Ray"), 0, {}},
      {"two persons of the same names",
       Person(1, "Ann", "Lee", "PPPICity|'Leeds'") + Person(2, "Ann", "Lee", "PPPICity|'York'"),
       0,
       {}},
      {"texts cut, characters replaced, dates, a contact type",
       kVerifySource,
       2,
       {"cut from 40 to 25 characters", "is none of", "a time of day beside the date",
        "2 characters that Windows-1252 cannot hold", "the zero date 1899-12-30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.rows = c.rows;
    ConverterRun run(s);
    const Outcome converted = run.Start();
    ASSERT_EQ(converted.status, c.converted) << converted.err;
    for (const std::string& item : c.reported)
      EXPECT_NE(converted.err.find(item), std::string::npos) << item;
    const fs::path folder = fs::path(run.StorePath()).parent_path();
    const auto before = FolderBytes(folder);
    const Outcome o = run.Start({"--verify"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find(kProgress), std::string::npos) << o.out;
    EXPECT_NE(
        o.out.find("Verification of the profile store " + run.StorePath() +
                   " against the data source \"MS Access 2.0 Databases\", converted in memory; "
                   "nothing was written.\n2 persons compared, with "),
        std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.substr(o.out.size() - std::strlen(kAgrees)), kAgrees) << o.out;
    EXPECT_TRUE(FolderBytes(folder) == before) << "the folder changed";
  }
}

// What the store holds differently is named: the person, the record kind,
// the row, the field and both values, shown as every text of the source is.
// A change by hand in one field, a person removed, a change of the source
// after the conversion (a date, a row added, a row removed); a person added
// to the store is information and no difference.
TEST(RunVerify, EachDifferenceIsNamedWithBothValues) {
  struct Case {
    const char* name;
    std::function<void(ConverterRun&)> change;
    int status;
    std::vector<std::string> says;  // the lines of the output, in order
    const char* moreRows = "";      // converted with the source's rows
  } const cases
      [] =
          {
              {"a comment changed by hand",
               [](ConverterRun& run) {
                 StoreSql(
                     run.StorePath(),
                     "UPDATE block SET data = substr(data, 1, 76) || CAST('severe' || char(27) || "
                     "'[2J' AS BLOB) || zeroblob(246) || substr(data, 333) WHERE name = 'CondHist' "
                     "AND id = 1");
               },
               2,
               {"1 difference:\n  person 1 Ann Lee, conditions, row PPCHNum 8 \"Asthma\", field Comment: converting "
                "gives \"mild\", the store holds \"severe\\x1B[2J\"\n[OK]\n"}},
              {"a name changed by hand",
               [](ConverterRun& run) {
                 StoreSql(run.StorePath(),
                          "UPDATE block SET data = substr(data, 1, 332) || CAST('Goat' AS BLOB) || "
                          "substr(data, 337) WHERE name = 'CondHist' AND id = 1");
               },
               2,
               {"1 difference:\n  person 1 Ann Lee, conditions, row PPCHNum 7 \"Gout\", field Condition: converting "
                "gives \"Gout\", the store holds \"Goat\"\n[OK]\n"}},
              {"a count raised by hand and a personal record removed",
               [](ConverterRun& run) {
                 StoreSql(
                     run.StorePath(),
                     "UPDATE block SET data = x'0300' || substr(data, 3) WHERE name = 'ItmCount' "
                     "AND id = 1; DELETE FROM block WHERE name = 'Personal' AND id = 2");
               },
               2,
               {"2 differences:\n  person 1 Ann Lee, conditions: the store counts 1 record more than its list holds\n"
                "  person 2 Bob Ray, personal record: not in the store\n[OK]\n"}},
              {"a row of the same name added to the source",
               [](ConverterRun& run) {
                 run.Sql(
                     "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHComment) VALUES "
                     "(1, 10, 'Asthma', 'mild');");
               },
               2,
               {"1 difference:\n  person 1 Ann Lee, conditions, row PPCHNum 10 \"Asthma\": not in the store\n[OK]\n"}},
              {"a person removed from the store",
               [](ConverterRun& run) {
                 QORProfile profile(run.StorePath().c_str());
                 ASSERT_EQ(profile.DeletePerson(profile.GetID("Bob", "Ray")), True);
               },
               2,
               {"1 difference:\n  person 2 Bob Ray: not in the profile store\n[OK]\n"}},
              {"a person added to the store",
               [](ConverterRun& run) {
                 QORProfile profile(run.StorePath().c_str());
                 QORProfPersonalInfo eve;
                 eve.SetFirstName("Eve");
                 eve.SetLastName("Moss");
                 const std::uint32_t id = profile.AddPerson(&eve);
                 ASSERT_NE(id, 0u);
                 eve.Store(id, &profile);
               },
               0,
               {"For information:\n  the profile store holds Eve Moss, whom the source does not have (a person added in "
                "Calvendra, say)\n",
                kAgrees}},
              {"the source changed after the conversion",
               [](ConverterRun& run) {
                 run.Sql(
                     "UPDATE PPCoreCHTable SET PPCHStartDate = '1991-07-08' WHERE PPCHNum = 8;"
                     "INSERT INTO PPCoreDATable VALUES (1, 2, 'ASA', 'Aspirin', NULL);"
                     "DELETE FROM PPCoreVHTable WHERE PPVHNum = 5;"
                     "UPDATE PPCorePITable SET PPPICity = 'York' WHERE PPNum = 1;");
               },
               2,
               {"4 differences:\n"
                "  person 1 Ann Lee, personal record, field City: converting gives \"York\", the store holds \"Leeds\"\n"
                "  person 1 Ann Lee, conditions, row PPCHNum 8 \"Asthma\", field StartDate: converting gives 1991-07-08, "
                "the store holds 1990-05-06\n"
                "  person 1 Ann Lee, drug allergies, row PPDANum 2 \"Aspirin\": not in the store\n"
                "  person 1 Ann Lee, vaccinations: the store holds \"Tetanus\" (record 2 of its 2), which converting "
                "does not give\n[OK]\n"}},
              {"one of several records of the same name changed in the source",
               [](ConverterRun& run) {
                 run.Sql("UPDATE PPCoreMHTable SET PPMHComment = 'noon' WHERE PPMHNum = 4;");
               },
               2,
               {"1 difference:\n  person 2 Bob Ray, medications, row PPMHNum 4 \"Meduse\", field Comment: converting "
                "gives \"noon\", the store holds \"long long ",
                "long \"\n[OK]\n"},
               "INSERT INTO PPCoreMHTable VALUES (2, 2, 'MED', 0, 'long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long ', 'Meduse', '1995-05-05', NULL),(2, 3, 'MED', 1, 'long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long ', 'Meduse', '1995-05-05', NULL),(2, 4, 'MED', 0, 'long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long ', 'Meduse', '1995-05-05', NULL),(2, 5, 'MED', 1, 'long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long ', 'Meduse', '1995-05-05', NULL),(2, 6, 'MED', 0, 'long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long ', 'Meduse', '1995-05-05', NULL),(2, 7, 'MED', 1, 'long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long ', 'Meduse', '1995-05-05', NULL),(2, 8, 'MED', 0, 'long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long ', 'Meduse', '1995-05-05', NULL);\n"},
          };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.rows = std::string(kVerifySource) + c.moreRows;
    ConverterRun run(s);
    ASSERT_EQ(run.Start().status, 2);
    c.change(run);
    const fs::path folder = fs::path(run.StorePath()).parent_path();
    const auto before = FolderBytes(folder);
    const Outcome o = run.Start({"--verify"});
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    // A summary with differences is a warning, on standard error.
    const std::string& summary = c.status == 0 ? o.out : o.err;
    std::size_t at = 0;
    for (const std::string& line : c.says) {
      at = summary.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << "\nin\n" << o.out << o.err;
    }
    EXPECT_TRUE(summary.size() >= c.says.back().size() &&
                summary.substr(summary.size() - c.says.back().size()) == c.says.back())
        << summary;
    EXPECT_TRUE(FolderBytes(folder) == before) << "the folder changed";
  }
}

// A store in the write-ahead log's mode, which a reader would give a log and
// its index beside it, is compared from a private copy: nothing is created.
TEST(RunVerify, AStoreInTheLogsModeIsComparedAndNothingIsCreated) {
  RunSetup s;
  s.rows = kVerifySource;
  ConverterRun run(s);
  ASSERT_EQ(run.Start().status, 2);
  StoreSql(run.StorePath(), "PRAGMA journal_mode = WAL");
  const fs::path folder = fs::path(run.StorePath()).parent_path();
  const auto before = FolderBytes(folder);
  ASSERT_EQ(before.size(), 2u);  // the store and its report
  const Outcome o = run.Start({"--verify"});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.out.substr(o.out.size() - std::strlen(kAgrees)), kAgrees) << o.out;
  EXPECT_TRUE(FolderBytes(folder) == before) << "the folder changed";
}

// Where nothing can be compared, the run says why, ends with status 1 and
// makes nothing: no store, a file that is no store, a source whose checks
// fail; and a verification asked for with a dry run.
TEST(RunVerify, WhatCannotBeComparedIsSaidAndEndsWithStatus1) {
  struct Case {
    const char* name;
    std::string store;  // what is put in the store's place; empty: nothing
    std::string sql;    // run on the source
    std::vector<std::string> args;
    const char* says;
  } const cases[] = {
      {"no store", "", "", {"--verify"}, "There is no profile store at {store} to verify"},
      {"a file that is no store",
       "a letter\n",
       "",
       {"--verify"},
       "{store}: is not a profile store"},
      {"a missing table",
       "convert",
       "DROP TABLE PPCoreDATable;",
       {"--verify"},
       "no such table: PPCoreDATable"},
      {"a key twice", "convert", Person(1, "Ann", "Other"), {"--verify"}, "PPNum"},
      {"with a dry run",
       "convert",
       "",
       {"--verify", "-n"},
       "--verify and --dry-run cannot be given together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup s;
    s.rows = kVerifySource;
    ConverterRun run(s);
    if (c.store == "convert") {
      ASSERT_EQ(run.Start().status, 2);
    } else if (!c.store.empty()) {
      WriteText(run.StorePath(), c.store);
    }
    if (!c.sql.empty()) run.Sql(c.sql);
    const fs::path folder = fs::path(run.StorePath()).parent_path();
    const auto before = FolderBytes(folder);
    const Outcome o = run.Start(c.args);
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE((o.out + o.err).find(Replace(c.says, "{store}", run.StorePath())), std::string::npos)
        << o.out << o.err;
    EXPECT_TRUE(FolderBytes(folder) == before) << "the folder changed";
    if (c.args.size() == 1) {
      EXPECT_NE((o.out + o.err).find("Nothing was compared, and no file was written."),
                std::string::npos)
          << o.out << o.err;
    }
  }
}

// ---------------------------------------------------------------------------
// A converter started with its standard streams closed.

TEST(RunStreams, WithStandardOutputAndErrorClosedTheStoreGetsNoTextWrittenOverIt) {
  RunSetup s;
  s.rows = Person(1, "Ann", "Lee");
  ConverterRun run(s);
  ASSERT_EQ(run.Start().status, 0);
  run.Sql(Person(2, "Bob", "Lee"));
  const std::string source = ReadText(run.dir().file("source.db"));
  const std::string morlex = ReadText(run.dir().file("config/morlex.ini"));
  const Outcome o = run.Start({}, true);
  EXPECT_EQ(o.status, 2);  // Ann is listed already
  // Nothing the program opened took the place of a closed stream.
  EXPECT_TRUE(ReadText(run.dir().file("source.db")) == source) << "the source changed";
  EXPECT_EQ(ReadText(run.dir().file("config/morlex.ini")), morlex);
  const std::string report =
      ReadText((fs::path(run.StorePath()).parent_path() / "telvane-report.txt").string());
  EXPECT_EQ(report.rfind("Personal Profile Conversion, ", 0), 0u) << report;
  EXPECT_EQ(report.find("Please wait"), std::string::npos) << report;
  Store st(run.StorePath());
  EXPECT_EQ(st.Names(), (std::vector<std::string>{"Ann Lee", "Bob Lee"}));
}

}  // namespace
}  // namespace telvane::test
