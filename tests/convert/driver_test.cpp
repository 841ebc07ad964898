// What the converter asks of the driver, end to end: build/telvane runs as a
// child process against the demo source through the SQLite ODBC driver, the
// driver manager's settings in folders of the test's own (ODBCSYSINI holds
// only the drivers' odbcinst.ini). The driver manager's trace of whole runs
// shows every call, C type, SQL type and option the converter uses; and a
// source named by its connection string needs no data source at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_sanitizers.h"
#include "tests/support/odbc_source.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace telvane::test {
namespace {

namespace fs = std::filesystem;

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

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The demo source, a user folder and the driver manager's settings, in a
// folder of the test's own. The data source "MS Access 2.0 Databases" is
// defined only when asked for; ODBCSYSINI names a folder that holds the
// SQLite driver's entry alone (and the trace settings when asked for).
class Case {
 public:
  explicit Case(bool dataSource, bool trace = false) {
    BuildSqliteDatabase(Database(), DemoSourceSql());
    fs::create_directories(dir_.path() / "config");
    fs::create_directories(dir_.path() / "data");
    fs::create_directories(dir_.path() / "system");
    WriteText(dir_.file("config/morlex.ini"), "[Calvendra]\nuser_dir=" + dir_.file("data") + "\n");
    std::string drivers = "[SQLite3]\nDriver=libsqlite3odbc.so\n";
    if (trace) drivers = "[ODBC]\nTrace=Yes\nTraceFile=" + TracePath() + "\n\n" + drivers;
    WriteText(dir_.file("system/odbcinst.ini"), drivers);
    // No data source anywhere: an empty file, or the one data source.
    WriteText(dir_.file("odbc.ini"), dataSource ? DsnFileText(kSourceDsn, Database()) : "");
  }

  std::string Database() const { return dir_.file("source.db"); }
  std::string Store() const { return dir_.file("data/profiles.qor"); }
  std::string Report() const { return dir_.file("data/telvane-report.txt"); }
  std::string TracePath() const { return dir_.file("trace.log"); }
  const TempDir& dir() const { return dir_; }
  void Sql(const std::string& sql) const { BuildSqliteDatabase(Database(), sql); }

  Outcome Run(std::vector<std::string> args) const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("ODBCINI=", 0) == 0 ||
          entry.rfind("ODBCSYSINI=", 0) == 0 || entry.rfind("TELVANE_UI=", 0) == 0 ||
          entry.rfind("HOME=", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0 ||
          entry.rfind("LSAN_OPTIONS=", 0) == 0)
        continue;
      env.push_back(entry);
    }
    for (const auto& [name, value] : ChildSanitizerSettings()) env.push_back(name + "=" + value);
    // HOME too: the driver manager's user data sources (~/.odbc.ini) are the
    // test's own folder's, which has none.
    env.push_back("HOME=" + dir_.path().string());
    env.push_back("XDG_CONFIG_HOME=" + dir_.file("config"));
    env.push_back("ODBCINI=" + dir_.file("odbc.ini"));
    env.push_back("ODBCSYSINI=" + dir_.file("system"));
    env.push_back("TELVANE_UI=terminal");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = dir_.file("stdout.txt");
    const std::string err = dir_.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string exe = TELVANE_EXE;
    std::vector<char*> argv{exe.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome o;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << exe << ": " << std::strerror(rc);
      return o;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    o.out = ReadText(out);
    o.err = ReadText(err);
    return o;
  }

 private:
  TempDir dir_;
};

// One call of the trace: the function and its "Name = value" lines.
struct Call {
  std::string function;
  std::map<std::string, std::string> values;
};

// The calls the driver manager traced as they entered it.
std::vector<Call> TracedCalls(const std::string& trace) {
  std::vector<Call> calls;
  std::istringstream lines(trace);
  std::string line;
  bool entry = false;
  while (std::getline(lines, line)) {
    if (line.rfind("[ODBC]", 0) == 0) {
      // "[ODBC][pid][time][SQLBindCol.c][245]"
      const std::size_t end = line.find(".c]");
      const std::size_t start = line.rfind('[', end);
      calls.push_back({line.substr(start + 1, end - start - 1), {}});
      entry = false;
      continue;
    }
    const std::size_t text = line.find_first_not_of('\t');
    if (text == std::string::npos || calls.empty()) continue;
    if (line.compare(text, 6, "Entry:") == 0) {
      entry = true;
      continue;
    }
    if (line.compare(text, 5, "Exit:") == 0) {
      entry = false;
      continue;
    }
    const std::size_t equals = line.find(" = ", text);
    if (entry && equals != std::string::npos)
      calls.back().values[line.substr(text, equals - text)] = line.substr(equals + 3);
  }
  // An exit is traced as a call of its own: only the entries count.
  std::vector<Call> entries;
  for (Call& call : calls)
    if (!call.values.empty() || call.function == "SQLFetch") entries.push_back(std::move(call));
  return entries;
}

// What the converter may ask of a driver: ODBC 2.0 core and level 1, and the
// ODBC 3 names of the handle, diagnostic and attribute calls, which every
// 3.x driver manager maps for a 2.x driver. The options are the converter's
// own (and those a 2.x driver knows by the same number).
const std::set<std::string> kFunctions = {
    "SQLAllocHandle",    "SQLFreeHandle",      "SQLSetEnvAttr",  "SQLGetDiagRec",
    "SQLSetConnectAttr", "SQLGetConnectAttr",  "SQLSetStmtAttr", "SQLDriverConnect",
    "SQLDisconnect",     "SQLGetInfo",         "SQLExecDirect",  "SQLNumResultCols",
    "SQLDescribeCol",    "SQLBindCol",         "SQLFetch",       "SQLGetData",
    "SQLFreeStmt",       "SQLBindParameter",   "SQLSetParam",    "SQLCancel",
    "SQLSetStmtOption",  "SQLSetConnectOption"};
// SQL_C_CHAR, SHORT, SSHORT, USHORT, LONG, SLONG, ULONG, TINYINT, STINYINT,
// UTINYINT, BIT, FLOAT, DOUBLE, DATE, TIME, TIMESTAMP, BINARY.
const std::set<int> kCTypes = {1, 5, -15, -17, 4, -16, -18, -6, -26, -28, -7, 7, 8, 9, 10, 11, -2};
// The SQL types of ODBC 2.0 (CHAR to VARCHAR, LONGVARCHAR to BIT).
const std::set<int> kSqlTypes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, -2, -3, -4, -5, -6, -7};
// The environment's ODBC version, read-only access, the query and login
// timeouts (each of them an ODBC 2.0 option under its ODBC 3 name).
const std::set<std::string> kOptions = {"SQL_ATTR_ODBC_VERSION",  "SQL_ATTR_ACCESS_MODE",
                                        "SQL_ATTR_QUERY_TIMEOUT", "SQL_ATTR_LOGIN_TIMEOUT",
                                        "SQL_ACCESS_MODE",        "SQL_QUERY_TIMEOUT",
                                        "SQL_LOGIN_TIMEOUT"};
// The last information type of ODBC 2.0 (SQL_QUALIFIER_LOCATION).
constexpr int kLastInfoType = 114;

// The number that leads a traced value such as "5 SQL_SMALLINT".
int LeadingNumber(const std::string& value) { return std::atoi(value.c_str()); }

// Every kind of traced call outside the list, one line each.
std::string Outside(const std::vector<Call>& calls) {
  std::string found;
  std::set<std::string> seen;
  auto note = [&](const std::string& line) {
    if (seen.insert(line).second) found += line + "\n";
  };
  for (const Call& call : calls) {
    auto value = [&](const char* name) -> const std::string* {
      auto at = call.values.find(name);
      return at == call.values.end() ? nullptr : &at->second;
    };
    if (kFunctions.count(call.function) == 0) note(call.function);
    for (const char* name : {"Target Type", "Value Type", "C Type"})
      if (const std::string* v = value(name); v && kCTypes.count(LeadingNumber(*v)) == 0)
        note(call.function + " " + name + " " + *v);
    for (const char* name : {"Parameter Type", "SQL Type"})
      if (const std::string* v = value(name); v && kSqlTypes.count(LeadingNumber(*v)) == 0)
        note(call.function + " " + name + " " + *v);
    for (const char* name : {"Attribute", "Option"}) {
      if (const std::string* v = value(name)) {
        const std::string option = v->substr(0, v->find(' '));
        if (kOptions.count(option) == 0) note(call.function + " " + name + " " + *v);
      }
    }
    if (const std::string* v = value("Info Type")) {
      // "SQL_IDENTIFIER_QUOTE_CHAR (29)"
      const std::size_t open = v->rfind('(');
      const int type =
          open == std::string::npos ? LeadingNumber(*v) : std::atoi(v->c_str() + open + 1);
      if (type < 0 || type > kLastInfoType) note(call.function + " Info Type " + *v);
    }
  }
  return found;
}

int Count(const std::vector<Call>& calls, const std::string& function) {
  int n = 0;
  for (const Call& call : calls) n += call.function == function;
  return n;
}

TEST(DriverTrace, EveryKindOfRunAsksOnlyWhatAnOdbc2DriverKnows) {
  struct Run {
    const char* what;
    std::string sql;                // run on the source first
    std::vector<std::string> args;  // {"--connect"} gets the connection string
    int status;
  };
  const std::vector<Run> runs = {
      {"a dry run", "", {"--dry-run"}, 0},
      {"a conversion", "", {}, 0},
      {"a store converted already", "", {}, 1},
      {"a conversion by connection string", "", {"--connect"}, 0},
      {"a text longer than any field",
       "UPDATE PPCoreCHTable SET PPCHComment = printf('%.1100c', 'x');",
       {},
       1},
      {"a missing column", "ALTER TABLE PPCoreVHTable DROP COLUMN PPVHRenewalDate;", {}, 1},
  };
  Case source(true, true);
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    if (run.args == std::vector<std::string>{"--connect"}) fs::remove(source.Store());
    if (!run.sql.empty()) source.Sql(run.sql);
    fs::remove(source.TracePath());
    std::vector<std::string> args = run.args;
    if (args == std::vector<std::string>{"--connect"})
      args.push_back("Driver=SQLite3;Database=" + source.Database());
    const Outcome o = source.Run(args);
    EXPECT_EQ(o.status, run.status) << o.out << o.err;
    const std::vector<Call> calls = TracedCalls(ReadText(source.TracePath()));
    ASSERT_GT(calls.size(), 20u) << "no trace at " << source.TracePath();
    EXPECT_EQ(Outside(calls), "");
    // The six recordsets share one connection.
    EXPECT_EQ(Count(calls, "SQLDriverConnect"), 1);
    EXPECT_EQ(Count(calls, "SQLDisconnect"), 1);
  }
}

TEST(DriverTrace, TheListRefusesWhatLiesBeyondOdbc2) {
  const std::string trace =
      "[ODBC][1][1.0][SQLBindCol.c][245]\n\t\tEntry:\n\t\t\tStatement = 0x1\n\t\t\tColumn Number = 4\n"
      "\t\t\tTarget Type = -25 SQL_C_SBIGINT\n\t\t\tTarget Value = 0x2\n"
      "[ODBC][1][1.0][SQLBindCol.c][353]\n\t\tExit:[SQL_SUCCESS]\n"
      "[ODBC][1][1.0][SQLGetConnectAttr.c][260]\n\t\tEntry:\n\t\t\tConnection = 0x3\n"
      "\t\t\tAttribute = SQL_ATTR_CONNECTION_DEAD\n"
      "[ODBC][1][1.0][SQLBindParameter.c][217]\n\t\tEntry:\n\t\t\tStatement = 0x1\n\t\t\tParam Number = 1\n"
      "\t\t\tParam Type = 1\n\t\t\tC Type = 1 SQL_C_CHAR\n\t\t\tSQL Type = -9 SQL_WVARCHAR\n"
      "[ODBC][1][1.0][SQLGetInfo.c][554]\n\t\tEntry:\n\t\t\tConnection = 0x3\n"
      "\t\t\tInfo Type = SQL_DRIVER_NAME (6)\n"
      "[ODBC][1][1.0][SQLFetchScroll.c][158]\n\t\tEntry:\n\t\t\tStatement = 0x1\n\t\t\tFetch Type = 1\n";
  EXPECT_EQ(Outside(TracedCalls(trace)),
            "SQLBindCol Target Type -25 SQL_C_SBIGINT\n"
            "SQLGetConnectAttr Attribute SQL_ATTR_CONNECTION_DEAD\n"
            "SQLBindParameter SQL Type -9 SQL_WVARCHAR\n"
            "SQLFetchScroll\n");
}

// No data source is defined anywhere: the tables are read through the
// connection string alone, and the store is the one the data source gives.
TEST(ConnectionString, ReadsTheSourceWithoutADataSourceAndGivesTheSameStore) {
  Case named(true);
  ASSERT_EQ(named.Run({}).status, 0);
  const std::string expected = ReadText(named.Store());

  Case bare(false);
  const Outcome missing = bare.Run({});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Data source name not found"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("or name the database with --connect \"<connection string>\""),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(bare.Store()));

  const std::string connect =
      "Driver=SQLite3;Database=" + bare.Database() + ";UID=me;PWD={se;cr}}et}";
  const Outcome dry = bare.Run({"--dry-run", "--connect", connect});
  EXPECT_EQ(dry.status, 0) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("Dry run: nothing was stored, and no file was written."),
            std::string::npos);
  EXPECT_FALSE(fs::exists(bare.Store()));

  const Outcome run = bare.Run({"--connect=" + connect});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadText(bare.Store()), expected);
  const std::string report = ReadText(bare.Report());
  EXPECT_NE(report.find("Data source: the connection string \"Driver=SQLite3;Database=" +
                        bare.Database() + ";UID=me;PWD=***\"\n"),
            std::string::npos)
      << report;
  for (const std::string& shown : {dry.out, dry.err, run.out, run.err, report}) {
    EXPECT_EQ(shown.find("se;cr"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("}et"), std::string::npos) << shown;
  }
}

TEST(ConnectionString, AFailedConnectionNamesTheStringWithoutItsPasswordAndTheMissingFile) {
  Case bare(false);
  const Outcome o =
      bare.Run({"--connect", "Driver=SQLite3;Database=" + bare.dir().file("nowhere.db") +
                                 ";NoCreat=1;Pwd={x;y}"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Internal application error."), std::string::npos) << o.err;
  EXPECT_NE(
      o.err.find("Reading the data source of the connection string \"Driver=SQLite3;Database=" +
                 bare.dir().file("nowhere.db") +
                 ";NoCreat=1;Pwd=***\" failed before any person was read"),
      std::string::npos)
      << o.err;
  // The missing file, as the string names it.
  EXPECT_NE(
      o.err.find(
          "The database file " + bare.dir().file("nowhere.db") +
          ", which the connection string names, does not exist. Put the earlier edition's database "
          "file there, or name the file where it is in the connection string"),
      std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("x;y"), std::string::npos);
  EXPECT_FALSE(fs::exists(bare.Store()));
  EXPECT_FALSE(fs::exists(bare.Report()));
}

// The string from a file: only when no one but its owner can read it.
TEST(ConnectionString, AFileIsTakenOnlyWhenItsOwnerAloneCanReadIt) {
  Case bare(false);
  const std::string file = bare.dir().file("source.connect");
  WriteText(file, "Driver=SQLite3;Database=" + bare.Database() + ";PWD=hidden\r\n");
  struct Mode {
    mode_t mode;
    bool taken;
  };
  for (const Mode& m : {Mode{0644, false}, Mode{0640, false}, Mode{0604, false}, Mode{0620, false},
                        Mode{0600, true}, Mode{0400, true}}) {
    SCOPED_TRACE(m.mode);
    ASSERT_EQ(::chmod(file.c_str(), m.mode), 0);
    const Outcome o = bare.Run({"-n", "--connect", "@" + file});
    EXPECT_EQ(o.status, m.taken ? 0 : 1) << o.out << o.err;
    EXPECT_EQ(
        o.out.find("hidden") == std::string::npos && o.err.find("hidden") == std::string::npos,
        true);
    if (!m.taken) {
      EXPECT_NE(o.err.find(file + ": other users than you can read or change it"),
                std::string::npos)
          << o.err;
      EXPECT_EQ(o.out, "");
    }
  }
  // As a Windows editor saves it: a UTF-8 byte-order mark is no part of the
  // string; UTF-16 and more than one line are refused.
  struct Text {
    std::string text;
    int status;
    const char* says;
  };
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  for (const Text& t :
       {Text{"\xEF\xBB\xBF"
             "Driver=SQLite3;Database=" +
                 bare.Database() + "\n",
             0, ""},
        Text{std::string("\xFF\xFE"
                         "D\0r\0",
                         6),
             1, "is saved as UTF-16"},
        Text{"Driver=SQLite3;\nDatabase=" + bare.Database(), 1, "holds more than one line"}}) {
    WriteText(file, t.text);
    const Outcome o = bare.Run({"-n", "--connect", "@" + file});
    EXPECT_EQ(o.status, t.status) << o.out << o.err;
    EXPECT_NE(o.err.find(t.says), std::string::npos) << o.err;
  }
  fs::create_symlink(file, bare.dir().file("link.connect"));
  const Outcome link = bare.Run({"-n", "--connect", "@" + bare.dir().file("link.connect")});
  EXPECT_EQ(link.status, 1);
  EXPECT_NE(link.err.find("a symbolic link"), std::string::npos) << link.err;
  const Outcome missing = bare.Run({"-n", "--connect", "@" + bare.dir().file("missing.connect")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--connect"}, std::vector<std::string>{"--connect", "--dry-run"},
        std::vector<std::string>{"--connect="}}) {
    const Outcome o = bare.Run(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("--connect was given no connection string"), std::string::npos) << o.err;
  }
  EXPECT_FALSE(fs::exists(bare.Store()));
}

}  // namespace
}  // namespace telvane::test
