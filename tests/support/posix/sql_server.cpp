/*
 * Runs a database server for tests through a shell script and talks to it with the server's own
 * command-line client. The constructor starts the script, waits for its "ready" line and keeps the
 * folder named there, which holds the server's socket; Execute and DsnText both reach the server
 * through that folder. CopySqliteDatabase turns a SQLite file into one SQL script, makes an empty
 * database with MakeDatabase and runs the script there with Execute. The pipe to the script's
 * standard input stays open for the object's life, and the destructor closes it before waiting for
 * the script to end. TestServer shares one server of each kind within the process.
 */
#include "tests/support/sql_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace telvane::test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs argv (looked up in PATH) with standard input from the file input and
// standard output and error into one text; the exit status, or -1.
int RunTool(const std::vector<std::string>& argv, const std::string& input, std::string& output) {
  TempDir scratch;
  // Output goes to a file rather than a pipe, so a tool that prints a lot cannot block while this
  // process waits for it.
  const std::string out = scratch.file("output");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must come after descriptor 1 is opened: 2 then shares its file position, and the two streams
  // do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The argument array wants writable strings, hence the copy. It must not change once args points
  // into it.
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // posix_spawnp returns the error number itself, so rc is used here and not errno.
    output = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  int status = 0;
  // A signal can interrupt the wait; going on then would read unfinished output and leave the
  // child unreaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  output = ReadFile(out);
  // A tool ended by a signal has no exit status and counts as -1, like one that did not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char holding a non-ASCII byte may
  // have.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The server's kind for a column declared in SQLite (see sql_server.h);
// empty for a declared type the sources do not use. A varchar is made wide
// enough for the longest text of the column (longest, in characters), as
// SQLite does not keep texts to their declared length.
std::string ServerType(SqlServer::Kind kind, const std::string& declared, std::size_t longest) {
  const bool pg = kind == SqlServer::Kind::kPostgreSql;
  std::string t = Lower(declared);
  if (t == "smallint" || t == "integer" || t == "text" || t == "time") return t;
  if (t == "bit") return pg ? "boolean" : "BIT(1)";
  if (t == "date" || t == "timestamp" || t == "datetime") return pg ? "timestamp" : "datetime";
  if (t.rfind("varchar(", 0) == 0) {
    // The 8 skips "varchar(", and strtoul stops at the closing bracket: "varchar(20)" with a
    // longest text of 27 characters becomes varchar(27), with one of 5 it stays varchar(20).
    const std::size_t declaredLength = std::strtoul(t.c_str() + 8, nullptr, 10);
    return "varchar(" + std::to_string(std::max(declaredLength, longest)) + ")";
  }
  return "";
}

// The characters of UTF-8 text (its bytes that start one).
std::size_t Characters(const std::string& text) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is C3 A9, where C3
  // counts and A9 does not, giving 1.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Makes an SQL text literal by doubling the single quotes: O'Neil becomes 'O''Neil'. Backslashes
// pass unchanged, which on MariaDB relies on the NO_BACKSLASH_ESCAPES mode that CopySqliteDatabase
// sets.
std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

}  // namespace

SqlServer::SqlServer(Kind kind) : kind_(kind) {
  int input[2];
  int output[2];
  // Close-on-exec keeps the pipe ends out of other programs the test starts. A child that
  // inherited the write end of input would hold it open, and the script would not see its input
  // end when this object closes its own copy. The copies made by adddup2 below do not carry the
  // flag.
  if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // A session of its own: a Ctrl-C or a signal to the test's process group
  // leaves the keeper running, to clean up when the test is gone.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string script = TELVANE_SQL_SERVER_SCRIPT;
  std::string which = kind == Kind::kPostgreSql ? "postgresql" : "mariadb";
  std::string sh = "/bin/sh";
  char* argv[] = {sh.data(), script.data(), which.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child has its own copies of these ends. If this process kept output[1], the read below
  // would not see the end of the output when the script dies, and would wait forever.
  close(input[0]);
  close(output[1]);
  if (rc != 0) {
    close(input[1]);
    close(output[0]);
    throw std::runtime_error(std::string("cannot start ") + script + ": " + std::strerror(rc));
  }
  pid_ = pid;
  input_ = input[1];
  // One line: "ready FOLDER"; the end of the output when the script failed.
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t n = read(output[0], &c, 1);
    // Interrupted by a signal before a byte came: read again, as nothing is lost.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  close(output[0]);
  // The slash is part of the test, so only an absolute folder is accepted.
  if (line.rfind("ready /", 0) != 0) {
    // A constructor that throws gets no destructor call, so the pipe is closed and the child
    // reaped here.
    close(input_);
    int status = 0;
    waitpid(pid_, &status, 0);
    throw std::runtime_error(
        std::string("the ") + name() +
        " server of the test could not be started (its log is on standard error)");
  }
  // Skips the 6 characters of "ready " and keeps the slash: "ready /tmp/a" gives "/tmp/a".
  folder_ = line.substr(6);
}

SqlServer::~SqlServer() {
  // Closing comes before the wait: a script that reads its input to the end would otherwise not
  // finish, and the wait would not return.
  close(input_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

const char* SqlServer::name() const {
  return kind_ == Kind::kPostgreSql ? "PostgreSQL" : "MariaDB";
}

// The same names stand in the Driver lines of DsnText; change them together.
const char* SqlServer::driver() const {
  return kind_ == Kind::kPostgreSql ? "PostgreSQL Unicode" : "MariaDB Unicode";
}

// Runs the script through the client and returns true on exit status 0. Otherwise why holds the
// reason; on success why is left as it was.
bool SqlServer::Execute(const std::string& database, const std::string& sql,
                        std::string& why) const {
  TempDir scratch;
  const std::string input = scratch.file("input.sql");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // client opens it.
  std::ofstream(input, std::ios::binary) << sql;
  std::vector<std::string> argv;
  if (kind_ == Kind::kPostgreSql) {
    // Without ON_ERROR_STOP psql goes on after a failed statement and still exits with 0. -X keeps
    // a user's psqlrc out, and a host that starts with a slash is taken as the socket's folder.
    argv = {"psql",
            "-X",
            "-q",
            "-v",
            "ON_ERROR_STOP=1",
            "-h",
            folder_,
            "-U",
            "postgres",
            "-d",
            database.empty() ? "postgres" : database};
  } else {
    // --no-defaults is only accepted as the first option; it keeps option files of the machine
    // from changing the connection.
    argv = {"mariadb", "--no-defaults", "--socket=" + folder_ + "/mysqld.sock",
            "-u",      "root",          "--default-character-set=utf8mb4"};
    if (!database.empty()) argv.push_back(database);
  }
  std::string output;
  if (RunTool(argv, input, output) == 0) return true;
  // The clients' error lines, without the statements they echo.
  std::istringstream lines(output);
  why.clear();
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("ERROR", 0) == 0) why += (why.empty() ? "" : "\n") + line;
  // With no line starting with ERROR, such as when RunTool could not start the client, the whole
  // output is the reason.
  if (why.empty()) why = output.empty() ? std::string(argv[0]) + " failed" : output;
  return false;
}

// Starts from an empty database even when an earlier test left one of that name. The name goes in
// unquoted, which PostgreSQL folds to lower case, while Execute passes it to the client as given:
// use plain lower-case names.
void SqlServer::MakeDatabase(const std::string& database) const {
  std::string why;
  if (!Execute("", "DROP DATABASE IF EXISTS " + database + ";\nCREATE DATABASE " + database + ";\n",
               why))
    throw std::runtime_error(std::string("cannot make the database ") + database + " on " + name() +
                             ": " + why);
}

// The SQLite file is read completely before the server is touched, so a source that cannot be read
// returns false and leaves an existing database as it was. False comes with the reason in why; a
// declared type without a server kind, or a failure in MakeDatabase, throws instead.
bool SqlServer::CopySqliteDatabase(const std::string& sqlitePath, const std::string& database,
                                   std::string& why) const {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(sqlitePath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) {
    why = "cannot open " + sqlitePath + ": " + sqlite3_errmsg(raw);
    return false;
  }
  // Calls each for every row of the query until it returns false. True means that all rows were
  // seen; on false, why is set either here from SQLite's message or by each itself.
  auto rows = [&](const std::string& query, auto each) {
    sqlite3_stmt* raw_stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), query.c_str(), -1, &raw_stmt, nullptr) != SQLITE_OK) {
      why = query + ": " + sqlite3_errmsg(db.get());
      return false;
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw_stmt, &sqlite3_finalize);
    int rc = 0;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
      if (!each(stmt.get())) return false;
    if (rc != SQLITE_DONE) why = query + ": " + sqlite3_errmsg(db.get());
    return rc == SQLITE_DONE;
  };
  auto text = [](sqlite3_stmt* s, int i) {
    // The text is fetched before its length, since fetching may convert the value and change its
    // byte count. Using the length keeps NUL characters inside the text, which the check further
    // down looks for.
    const unsigned char* t = sqlite3_column_text(s, i);
    return std::string(t ? reinterpret_cast<const char*>(t) : "", sqlite3_column_bytes(s, i));
  };

  // PostgreSQL can roll back CREATE TABLE, so one transaction makes the copy all or nothing.
  // MariaDB commits at each CREATE TABLE, so a failed copy there can leave some tables behind.
  const bool pg = kind_ == Kind::kPostgreSql;
  // Strict: a value the column cannot hold is an error, never a value changed
  // in silence; a backslash is a character like any other.
  std::string sql =
      pg ? "BEGIN;\n"
         : "SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,NO_ZERO_IN_DATE,"
           "NO_ZERO_DATE';\n";
  std::vector<std::string> tables;
  if (!rows(
          "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
          [&](sqlite3_stmt* s) {
            tables.push_back(text(s, 0));
            return true;
          }))
    return false;
  for (const std::string& table : tables) {
    std::vector<std::string> columns;
    std::vector<std::string> declared;
    if (!rows("PRAGMA table_info(\"" + table + "\")", [&](sqlite3_stmt* s) {
          // In a table_info row, column 1 is the name and column 2 the declared type.
          columns.push_back(text(s, 1));
          declared.push_back(text(s, 2));
          return true;
        }))
      return false;
    std::string create;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Stays 0 for a column without texts, and ServerType then keeps the declared length.
      std::size_t longest = 0;
      if (!rows("SELECT \"" + columns[i] + "\" FROM \"" + table + "\" WHERE typeof(\"" +
                    columns[i] + "\") = 'text'",
                [&](sqlite3_stmt* s) {
                  longest = std::max(longest, Characters(text(s, 0)));
                  return true;
                }))
        return false;
      const std::string type = ServerType(kind_, declared[i], longest);
      // A fault of this fixture, not of the source: every declared type of
      // the sources has its kind above.
      if (type.empty())
        throw std::runtime_error(table + "." + columns[i] + ": no " + name() +
                                 " kind for the declared type \"" + declared[i] + "\"");
      // Only name and type are carried over, without keys, defaults or NOT NULL. Names are
      // unquoted here and in the INSERT below, so the server folds their case the same way in
      // both.
      create += (i == 0 ? "" : ", ") + columns[i] + " " + type;
    }
    sql += "CREATE TABLE " + table + " (" + create + ");\n";
    std::string names;
    for (const std::string& c : columns) names += (names.empty() ? "" : ", ") + c;
    const bool copied = rows("SELECT * FROM \"" + table + "\"", [&](sqlite3_stmt* s) {
      std::string values;
      for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        std::string v;
        // Goes by the kind of the stored value, not the column's declared type, because SQLite
        // lets a row hold another kind than declared.
        switch (sqlite3_column_type(s, i)) {
          case SQLITE_NULL: v = "NULL"; break;
          case SQLITE_INTEGER: {
            const sqlite3_int64 n = sqlite3_column_int64(s, i);
            v = std::to_string(n);
            // Yes and no in the server's own terms; any other number is left
            // for the server to refuse.
            if (Lower(declared[i]) == "bit" && (n == 0 || n == 1))
              v = pg ? (n ? "TRUE" : "FALSE") : (n ? "b'1'" : "b'0'");
            break;
          }
          case SQLITE_FLOAT: {
            char buffer[32];
            // 17 significant digits are enough to get the same double back: 0.1 is written as
            // 0.10000000000000001. The longest result has 24 characters, so 32 bytes hold it.
            std::snprintf(buffer, sizeof buffer, "%.17g", sqlite3_column_double(s, i));
            v = buffer;
            break;
          }
          case SQLITE_TEXT: {
            const std::string t = text(s, i);
            if (t.find('\0') != std::string::npos) {
              why = table + "." + columns[i] + ": a text with a NUL character";
              return false;
            }
            v = Quoted(t);
            break;
          }
          default: why = table + "." + columns[i] + ": a BLOB value"; return false;
        }
        values += (i == 0 ? "" : ", ") + v;
      }
      sql += "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ");\n";
      return true;
    });
    if (!copied) return false;
  }
  if (pg) sql += "COMMIT;\n";
  // Made only now that the script is complete. The script itself creates the tables, so it needs
  // an empty database.
  MakeDatabase(database);
  return Execute(database, sql, why);
}

std::string SqlServer::DsnText(const std::string& dsn, const std::string& database) const {
  if (kind_ == Kind::kPostgreSql) {
    // The port matters even for a socket, as it is part of the socket file's name: .s.PGSQL.5432.
    return "[" + dsn +
           "]\n"
           "Driver=PostgreSQL Unicode\n"
           // A folder as the server: its socket there.
           "Servername=" +
           folder_ +
           "\n"
           "Port=5432\n"
           "Database=" +
           database +
           "\n"
           "Username=postgres\n"
           // booleans as SQL_BIT, not as the texts "1" and "0"
           "BoolsAsChar=0\n";
  }
  return "[" + dsn +
         "]\n"
         "Driver=MariaDB Unicode\n"
         "Server=localhost\n"
         "Socket=" +
         folder_ +
         "/mysqld.sock\n"
         "User=root\n"
         "Database=" +
         database + "\n";
}

// Starts a server at the first request for its kind and keeps it until the process's static
// objects are destroyed. If the start throws, the entry stays null and the next call tries again.
// The map has no lock, so calls must not overlap between threads.
const SqlServer& TestServer(SqlServer::Kind kind) {
  static std::map<SqlServer::Kind, std::unique_ptr<SqlServer>> servers;
  std::unique_ptr<SqlServer>& server = servers[kind];
  if (!server) server = std::make_unique<SqlServer>(kind);
  return *server;
}

}  // namespace telvane::test
