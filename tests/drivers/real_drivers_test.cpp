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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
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
    {"RunKeys.KeysThatWrapOrRepeatStopTheRunBeforeAnyStoreIsMade", true, true,
     "keys beyond smallint"},
    {"RunKeys.EveryKeyOfTheWholeRangeGetsItsOwnRows", true, true, "keys beyond smallint"},
    {"RunKeys.ARefusalNamesEveryKeyItRefuses", true, true, "keys beyond smallint"},
    {"RunReport.EachChangeIsReportedWithPersonTableColumnAndRow", true, true,
     "dates that are no dates or times of day alone, yes/no values other than 0 and 1"},
    {"RunReport.YesNoValuesOfEveryShapeAreReadWholeAndTheOddOnesReported", true, true,
     "yes/no values other than 0 and 1, yes/no as texts"},
    {"RunReport.TimesOfDayAreNamedAndNoDateIsMadeUp", true, true,
     "times of day alone in date columns"},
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
  if (fs::exists(record / "telvane.ini"))
    fs::copy_file(record / "telvane.ini", dir.path() / "config/telvane.ini");
  if (fs::exists(record / "before.qor"))
    fs::copy_file(record / "before.qor", data / "profiles.qor");
  RunOptions options;
  options.args = {TELVANE_EXE};
  std::ifstream args(record / "args");
  for (std::string arg; std::getline(args, arg);) options.args.push_back(arg);
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS"};
  options.env = {{"XDG_CONFIG_HOME", dir.file("config")},
                 {"ODBCINI", dir.file("odbc.ini")},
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
  EXPECT_TRUE(r.exited && r.exitCode == 0)
      << "the end-to-end runs through the SQLite driver failed:\n"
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
        ADD_FAILURE()
            << ServerName(GetParam()) << " cannot hold the source: " << why
            << "\nList the test among those whose sources hold values beyond the servers, with the "
               "reason.";
      }
      continue;
    }
    const Repeat repeat = RunConverter(Dsn(), run);
    ++repeated;
    const int status = std::stoi(ReadText(run / "status"));
    EXPECT_TRUE(repeat.result.exited && repeat.result.exitCode == status)
        << "the SQLite driver's run ended with " << status << "; through " << server().driver()
        << ": " << repeat.result.Describe();
    const bool hadStore = fs::exists(run / "after.qor");
    EXPECT_EQ(repeat.hasStore, hadStore) << repeat.result.Describe();
    if (repeat.hasStore && hadStore) {
      EXPECT_TRUE(repeat.store == ReadText(run / "after.qor"))
          << "the store differs from the SQLite driver's\n"
          << repeat.result.Describe();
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
    BuildSqliteDatabase(
        (record / "source.db").string(),
        std::string(kSourceSchemaSql) +
            "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, 'Ann', "
            "'Lee');" +
            c.sql);
    std::string why;
    ASSERT_TRUE(server().CopySqliteDatabase((record / "source.db").string(), "telvane", why))
        << why;
    const Repeat repeat = RunConverter(Dsn(), record);
    const std::string& err = repeat.result.err;
    EXPECT_EQ(repeat.result.exitCode, 1) << repeat.result.Describe();
    EXPECT_NE(
        err.find(
            "Reading the data source \"MS Access 2.0 Databases\" failed before any person was read."),
        std::string::npos)
        << err;
    EXPECT_NE(err.find("Nothing was converted"), std::string::npos) << err;
    if (c.driverText) {
      EXPECT_NE(Lower(err).find(Lower(c.column)), std::string::npos) << err;
      EXPECT_NE(err.find("While reading the table \"PPCoreMHTable\"."), std::string::npos) << err;
    } else {
      EXPECT_NE(
          err.find(
              "Unexpected column data types were returned from query.\nThe column \"PPCHEndDate\" of "
              "\"PPCoreCHTable\" is of the SQL type VARCHAR; it is read as a date"),
          std::string::npos)
          << err;
    }
    EXPECT_FALSE(repeat.hasStore);
  }
}

// Another session of the server, which takes a lock in its own transaction
// and keeps it until Release (or the object goes): the server's
// command-line client, its statements given on its standard input.
class LockHolder {
 public:
  LockHolder(const SqlServer& server, const std::string& database, const std::string& lockSql) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> argv;
    if (server.kind() == Kind::kPostgreSql) {
      argv = {"psql",          "-X", "-q",       "-A", "-t",    "-h",
              server.folder(), "-U", "postgres", "-d", database};
    } else {
      argv = {
          "mariadb", "--no-defaults", "-N",    "-n", "--socket=" + server.folder() + "/mysqld.sock",
          "-u",      "root",          database};
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    const std::string sql = lockSql + "\nSELECT 'locked';\n";
    if (write(input_, sql.data(), sql.size()) != static_cast<ssize_t>(sql.size()))
      throw std::runtime_error("write");
    // Held once the client says so after the lock statement.
    std::string said;
    char c;
    while (said.find("locked\n") == std::string::npos && read(out[0], &c, 1) == 1) said += c;
    close(out[0]);
    if (said.find("locked\n") == std::string::npos)
      throw std::runtime_error("the lock was not taken: " + said);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // The client's input ends: it ends, and its transaction with it.
  void Release() {
    if (input_ < 0) return;
    close(input_);
    input_ = -1;
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// What a query of the server's own dialect answers, its rows as lines.
std::string Answer(const SqlServer& server, const std::string& database, const std::string& sql) {
  const std::string command = server.kind() == Kind::kPostgreSql
                                  ? "psql -X -q -A -t -h '" + server.folder() +
                                        "' -U postgres -d " + database + " -c \"" + sql + "\""
                                  : "mariadb --no-defaults -N --socket='" + server.folder() +
                                        "/mysqld.sock' -u root " + database + " -e \"" + sql + "\"";
  std::string answer;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
    pclose(pipe);
  }
  return answer;
}

// A source table another session holds locked. PostgreSQL's driver takes
// the run's statement timeout: the run says at once that it waits, and
// converts once the lock is gone; an interrupt while it waits ends it
// saying that another program holds the source. MariaDB's driver takes no
// timeout: the run waits inside the driver's call, silent, until the lock
// is gone (it is let go here once the server shows the run's query waiting
// for it), and then converts.
TEST_P(RealDrivers, ASourceTableAnotherSessionHoldsLockedIsWaitedFor) {
  const std::string waiting =
      "The data source \"MS Access 2.0 Databases\" is in use by another program; waiting. Close that program, "
      "or interrupt.\n";
  const bool pg = GetParam() == Kind::kPostgreSql;
  for (const bool interrupt : pg ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
    SCOPED_TRACE(interrupt ? "interrupted" : "lock released");
    TempDir dir;
    BuildSqliteDatabase(
        dir.file("source.db"),
        std::string(kSourceSchemaSql) +
            "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, 'Ann', "
            "'Lee');");
    std::string why;
    ASSERT_TRUE(server().CopySqliteDatabase(dir.file("source.db"), "telvane", why)) << why;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    fs::create_directories(dir.path() / "config");
    WriteText(dir.path() / "odbc.ini", Dsn());
    WriteText(dir.path() / "config/morlex.ini", "[Calvendra]\nuser_dir=" + data.string() + "\n");
    LockHolder holder(server(), "telvane",
                      pg ? "BEGIN; LOCK TABLE PPCorePITable IN ACCESS EXCLUSIVE MODE;"
                         : "LOCK TABLES PPCorePITable WRITE;");
    RunOptions options;
    options.args = {TELVANE_EXE};
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS"};
    options.env = {{"XDG_CONFIG_HOME", dir.file("config")},
                   {"ODBCINI", dir.file("odbc.ini")},
                   {"TELVANE_UI", "terminal"}};
    for (auto& setting : ChildSanitizerSettings()) options.env.push_back(std::move(setting));
    Child child = Start(options);
    ASSERT_GT(child.pid, 0);
    std::string err;
    if (pg) {
      // Its standard error as it comes, until the wait is said (or it ends).
      pollfd f{child.errFd, POLLIN, 0};
      char buffer[512];
      while (err.find(waiting) == std::string::npos && poll(&f, 1, -1) > 0) {
        const ssize_t n = read(child.errFd, buffer, sizeof buffer);
        if (n <= 0) break;
        err.append(buffer, static_cast<std::size_t>(n));
      }
    } else {
      // Until the server shows the run's query waiting for the lock.
      while (
          Answer(
              server(), "telvane",
              "SELECT COUNT(*) FROM information_schema.processlist WHERE state LIKE '%metadata lock%'")
              .rfind("0", 0) == 0) {
        usleep(50000);
      }
    }
    if (interrupt) kill(child.pid, SIGINT);
    if (!interrupt) holder.Release();
    RunResult r = Finish(child);
    holder.Release();
    err += r.err;
    if (pg) {
      EXPECT_EQ(err.rfind(waiting, 0), 0u) << err;
    } else {
      EXPECT_EQ(err.find(waiting), std::string::npos) << err;
    }
    if (interrupt) {
      EXPECT_EQ(r.exitCode, 1) << r.Describe();
      EXPECT_NE(err.find("statement timeout"), std::string::npos) << err;
      EXPECT_NE(err.find("waited for another program, which holds it locked."), std::string::npos)
          << err;
      EXPECT_NE(err.find("The conversion was interrupted (SIGINT) before anything was written"),
                std::string::npos)
          << err;
      EXPECT_FALSE(fs::exists(data / "profiles.qor"));
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.Describe() << err;
      EXPECT_TRUE(fs::exists(data / "profiles.qor"));
    }
  }
}

// A statement that is only slow (no lock held) ends with the statement
// timeout like a held one; the next tries wait longer, so that it is read
// whole and the conversion ends instead of asking again for ever.
TEST_P(RealDrivers, ASlowSourceTableIsReadWhole) {
  if (GetParam() != Kind::kPostgreSql)
    GTEST_SKIP() << "the MariaDB driver takes no statement timeout";
  TempDir dir;
  BuildSqliteDatabase(
      dir.file("source.db"),
      std::string(kSourceSchemaSql) +
          "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, 'Ann', 'Lee');"
          "INSERT INTO PPCoreVHTable (PPNum, PPVHNum, PPVHType) VALUES (1, 1, 'Tetanus');");
  std::string why;
  ASSERT_TRUE(server().CopySqliteDatabase(dir.file("source.db"), "telvane", why)) << why;
  // Every statement that reads the vaccinations takes three seconds.
  ASSERT_TRUE(server().Execute(
      "telvane",
      "ALTER TABLE PPCoreVHTable RENAME TO vh_rows; CREATE VIEW PPCoreVHTable AS SELECT "
      "v.* FROM vh_rows v, (SELECT pg_sleep(3)) AS slow;",
      why))
      << why;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  fs::create_directories(dir.path() / "config");
  WriteText(dir.path() / "odbc.ini", Dsn());
  WriteText(dir.path() / "config/morlex.ini", "[Calvendra]\nuser_dir=" + data.string() + "\n");
  RunOptions options;
  options.args = {TELVANE_EXE};
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS"};
  options.env = {{"XDG_CONFIG_HOME", dir.file("config")},
                 {"ODBCINI", dir.file("odbc.ini")},
                 {"TELVANE_UI", "terminal"}};
  for (auto& setting : ChildSanitizerSettings()) options.env.push_back(std::move(setting));
  const RunResult r = telvane::test::Run(options);
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  EXPECT_NE(r.out.find("1 vaccination"), std::string::npos) << r.Describe();
}

INSTANTIATE_TEST_SUITE_P(Servers, RealDrivers, ::testing::Values(Kind::kPostgreSql, Kind::kMariaDb),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return ServerName(info.param);
                         });

}  // namespace
}  // namespace telvane::test
