// The converter through two more real drivers: the end-to-end runs of
// tests/convert/run_test.cpp (recorded through TELVANE_RECORD_RUNS: source
// database, telvane.ini, arguments, the store before and after, the status)
// and a conversion of the demo source are repeated with the same rows in a
// PostgreSQL database read through "PostgreSQL Unicode" and in a MariaDB
// database read through "MariaDB Unicode" (tests/support/sql_server.h). Each
// repeat must end with the SQLite run's status and leave the store it left,
// byte for byte (or none where it left none). A source is repeated where
// the server can hold its values (see kBeyondServers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demo/source_tables.h"
#include "tests/faults/process.h"
#include "tests/support/child_sanitizers.h"
#include "tests/support/odbc_source.h"
#include "tests/support/sql_server.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {

std::string ServerName(SqlServer::Kind kind) {
  return kind == SqlServer::Kind::kPostgreSql ? "PostgreSQL" : "MariaDB";
}
// The server by name in test names and messages.
void PrintTo(SqlServer::Kind kind, std::ostream* out) { *out << ServerName(kind); }

namespace {

namespace fs = std::filesystem;
using Kind = SqlServer::Kind;

// The tests of tests/convert whose sources hold values beyond what a server
// can hold, with why. Their runs that a server takes are repeated like any
// other; a run of any other test that a server refuses is a failure, and so
// is a test listed here of which the server refuses no run.
struct BeyondServer {
  const char* test;
  bool postgresql;
  bool mariadb;
  const char* why;
};
constexpr BeyondServer kBeyondServers[] = {
    {"RunPersons.PersonRowIsMappedOntoThePersonalRecord", true, false, "a date of the year 0"},
    {"RunHistory.DatesNamesAndCommentsReachEachList", true, false, "a date of the year 0"},
    {"RunKeys.KeysThatWrapOrRepeatStopTheRunBeforeAnyStoreIsMade", true, true, "keys beyond smallint"},
    {"RunKeys.EveryKeyOfTheWholeRangeGetsItsOwnRows", true, true, "keys beyond smallint"},
    {"RunKeys.ARefusalNamesEveryKeyItRefuses", true, true, "keys beyond smallint"},
    {"RunReport.EachChangeIsReportedWithPersonTableColumnAndRow", true, true,
     "dates that are no dates or times of day alone, yes/no values other than 0 and 1"},
    {"RunReport.YesNoValuesOfEveryShapeAreReadWholeAndTheOddOnesReported", true, true,
     "yes/no values other than 0 and 1, yes/no as texts"},
    {"RunReport.TimesOfDayAreNamedAndNoDateIsMadeUp", true, true, "times of day alone in date columns"},
    {"RunTexts.SourceTextIsStoredInWindows1252", true, true, "text in Windows-1252, not UTF-8"},
    {"RunReport.TextsOfTheSourceCanNeitherMakeALineNorHideACharacter", true, true,
     "texts with line breaks in date and key columns"},
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A run of build/telvane in a folder of its own: the DSN file given,
// morlex.ini naming the data folder, telvane.ini and the store before as
// recorded.
struct Repeat {
  RunResult result;
  bool hasStore = false;
  std::string store;
};

Repeat RunConverter(const std::string& dsnText, const fs::path& record) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  fs::create_directories(dir.path() / "config");
  WriteText(dir.path() / "odbc.ini", dsnText);
  WriteText(dir.path() / "config/morlex.ini", "[Calvendra]\nuser_dir=" + data.string() + "\n");
  if (fs::exists(record / "telvane.ini")) fs::copy_file(record / "telvane.ini", dir.path() / "config/telvane.ini");
  if (fs::exists(record / "before.qor")) fs::copy_file(record / "before.qor", data / "profiles.qor");
  RunOptions options;
  options.args = {TELVANE_EXE};
  std::ifstream args(record / "args");
  for (std::string arg; std::getline(args, arg);) options.args.push_back(arg);
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS"};
  options.env = {{"XDG_CONFIG_HOME", dir.file("config")}, {"ODBCINI", dir.file("odbc.ini")},
                 {"TELVANE_UI", "terminal"}};
  for (auto& setting : ChildSanitizerSettings()) options.env.push_back(std::move(setting));
  Repeat repeat;
  repeat.result = Run(options);
  repeat.hasStore = fs::exists(data / "profiles.qor");
  if (repeat.hasStore) repeat.store = ReadText(data / "profiles.qor");
  return repeat;
}

// The runs of tests/convert, recorded once per process into a folder of its
// own, and the demo source converted through the SQLite driver into a new
// store beside them.
const fs::path& Records() {
  static TempDir dir;
  static bool made = false;
  if (made) return dir.path();
  made = true;
  RunOptions record;
  record.args = {TELVANE_RUN_TESTS};
  record.env = {{"TELVANE_RECORD_RUNS", dir.file("runs")}};
  record.timeoutSeconds = 600;
  fs::create_directories(dir.path() / "runs");
  const RunResult r = Run(record);
  EXPECT_TRUE(r.exited && r.exitCode == 0) << "the end-to-end runs through the SQLite driver failed:\n"
                                           << r.Describe();
  const fs::path demo = dir.path() / "runs" / "demo";
  fs::create_directories(demo);
  BuildSqliteDatabase((demo / "source.db").string(), DemoSourceSql());
  WriteText(demo / "args", "");
  const Repeat sqlite = RunConverter(DsnFileText(kSourceDsn, (demo / "source.db").string()), demo);
  EXPECT_TRUE(sqlite.result.exited && sqlite.hasStore) << sqlite.result.Describe();
  WriteText(demo / "status", std::to_string(sqlite.result.exitCode) + "\n");
  WriteText(demo / "after.qor", sqlite.store);
  return dir.path();
}

class RealDrivers : public ::testing::TestWithParam<Kind> {
 protected:
  const SqlServer& server() const { return TestServer(GetParam()); }
  std::string Dsn() const { return server().DsnText(kSourceDsn, "telvane"); }
};

TEST_P(RealDrivers, TheEndToEndRunsAndTheDemoLeaveTheStoresOfTheSqliteDriver) {
  const fs::path& records = Records();
  ASSERT_FALSE(HasFailure());
  std::vector<fs::path> runs;
  for (const auto& e : fs::directory_iterator(records / "runs")) runs.push_back(e.path());
  std::sort(runs.begin(), runs.end());
  std::map<std::string, int> refused;  // by test: the runs the server refused
  for (const BeyondServer& b : kBeyondServers)
    if (GetParam() == Kind::kPostgreSql ? b.postgresql : b.mariadb) refused[b.test] = 0;
  ASSERT_GT(runs.size(), 40u);  // every kind of run of tests/convert
  std::size_t repeated = 0;
  for (const fs::path& run : runs) {
    const std::string name = run.filename().string();
    const std::string test = name.substr(0, name.rfind('.'));
    SCOPED_TRACE(name);
    std::string why;
    if (!server().CopySqliteDatabase((run / "source.db").string(), "telvane", why)) {
      if (refused.count(test) != 0) {
        ++refused[test];
      } else {
        ADD_FAILURE() << ServerName(GetParam()) << " cannot hold the source: " << why
                      << "\nList the test among those whose sources hold values beyond the servers, with the "
                         "reason.";
      }
      continue;
    }
    const Repeat repeat = RunConverter(Dsn(), run);
    ++repeated;
    const int status = std::stoi(ReadText(run / "status"));
    EXPECT_TRUE(repeat.result.exited && repeat.result.exitCode == status)
        << "the SQLite driver's run ended with " << status << "; through " << server().driver() << ": "
        << repeat.result.Describe();
    const bool hadStore = fs::exists(run / "after.qor");
    EXPECT_EQ(repeat.hasStore, hadStore) << repeat.result.Describe();
    if (repeat.hasStore && hadStore) {
      EXPECT_TRUE(repeat.store == ReadText(run / "after.qor"))
          << "the store differs from the SQLite driver's\n" << repeat.result.Describe();
    }
  }
  for (const auto& [test, count] : refused)
    EXPECT_GT(count, 0) << ServerName(GetParam()) << " held every source of " << test
                        << ": take it off the list of tests whose sources the servers cannot hold";
  // Most runs are repeated: the copy refuses only what the server cannot hold.
  EXPECT_GT(repeated, runs.size() * 3 / 4);
}

// A column of the wrong kind, and one that is missing, end the run before
// any person is read, with the column named.
TEST_P(RealDrivers, AColumnOfTheWrongKindOrAMissingOneIsRefusedWithItsName) {
  struct Case {
    const char* name;
    const char* sql;
    const char* column;
    bool driverText;  // named by the driver's text, which may spell it otherwise
  } const cases[] = {
      {"wrong kind",
       "ALTER TABLE PPCoreCHTable DROP COLUMN PPCHEndDate;"
       "ALTER TABLE PPCoreCHTable ADD COLUMN PPCHEndDate varchar(20);",
       "PPCHEndDate", false},
      {"missing", "ALTER TABLE PPCoreMHTable DROP COLUMN PPMHComment;", "PPMHComment", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path& record = dir.path();
    BuildSqliteDatabase((record / "source.db").string(),
                        std::string(kSourceSchemaSql) +
                            "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, 'Ann', "
                            "'Lee');" + c.sql);
    std::string why;
    ASSERT_TRUE(server().CopySqliteDatabase((record / "source.db").string(), "telvane", why)) << why;
    const Repeat repeat = RunConverter(Dsn(), record);
    const std::string& err = repeat.result.err;
    EXPECT_EQ(repeat.result.exitCode, 1) << repeat.result.Describe();
    EXPECT_NE(err.find("Reading the data source \"MS Access 2.0 Databases\" failed before any person was read."),
              std::string::npos) << err;
    EXPECT_NE(err.find("Nothing was converted"), std::string::npos) << err;
    if (c.driverText) {
      EXPECT_NE(Lower(err).find(Lower(c.column)), std::string::npos) << err;
      EXPECT_NE(err.find("While reading the table \"PPCoreMHTable\"."), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find("Unexpected column data types were returned from query.\nThe column \"PPCHEndDate\" of "
                         "\"PPCoreCHTable\" is of the SQL type VARCHAR; it is read as a date"),
                std::string::npos) << err;
    }
    EXPECT_FALSE(repeat.hasStore);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, RealDrivers, ::testing::Values(Kind::kPostgreSql, Kind::kMariaDb),
                         [](const ::testing::TestParamInfo<Kind>& info) { return ServerName(info.param); });

}  // namespace
}  // namespace telvane::test
