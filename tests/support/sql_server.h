// Database servers of a test's own, for sources read through drivers other
// than SQLite's: PostgreSQL through "PostgreSQL Unicode" (psqlODBC) and
// MariaDB through "MariaDB Unicode" (Connector/ODBC). Each server is set up
// afresh in a temporary folder and listens only on a socket there (no TCP).
// tests/support/sql_server.sh keeps it: the script stops the server and
// removes the folder when this process closes its standard input, which
// happens when the object goes away and also when the process ends in any
// other way (a failed assertion, a crash, a kill). Linux only.
//
// A source is made in SQLite first (BuildSqliteDatabase, kSourceSchemaSql)
// and copied into a database of the server, each declared type taking the
// server's kind: smallint, integer, text and time as they are, varchar(n)
// as it is (wider where the column holds a longer text, since SQLite keeps
// none to its length), date and timestamp as PostgreSQL's timestamp and
// MariaDB's datetime, bit (yes/no) as PostgreSQL's boolean (read as a
// number: the DSN has BoolsAsChar=0) and MariaDB's BIT(1). A value the
// server cannot hold (a key beyond smallint, a yes/no other than 0 and 1, a
// date it cannot read, bytes that are not UTF-8) is refused by the server,
// and the copy fails with the server's message.
#pragma once

#include <string>

namespace telvane::test {

class SqlServer {
 public:
  enum class Kind { kPostgreSql, kMariaDb };

  // Starts a new server; throws std::runtime_error when it cannot (the
  // script shows the server's log on standard error).
  explicit SqlServer(Kind kind);
  // Stops the server and removes its folder.
  ~SqlServer();
  SqlServer(const SqlServer&) = delete;
  SqlServer& operator=(const SqlServer&) = delete;

  Kind kind() const { return kind_; }
  // "PostgreSQL" or "MariaDB".
  const char* name() const;
  // The ODBC driver's name in odbcinst.ini.
  const char* driver() const;
  // The server's folder, which holds its socket.
  const std::string& folder() const { return folder_; }

  // Makes the database anew (empty), dropping one of that name.
  void MakeDatabase(const std::string& database) const;
  // Runs SQL of the server's own dialect in the database through the
  // server's command-line client. False with the client's message in why
  // when a statement fails (the statements before it stay done).
  bool Execute(const std::string& database, const std::string& sql, std::string& why) const;
  // Makes the database anew with every table of the SQLite database at
  // sqlitePath and all its rows. False with the reason (the server's message
  // for a value it cannot hold) when the copy fails; throws
  // std::runtime_error for a declared type that has no kind here.
  bool CopySqliteDatabase(const std::string& sqlitePath, const std::string& database,
                          std::string& why) const;

  // The DSN file section (odbc.ini format) of data source dsn on this
  // server's Unicode driver and the database.
  std::string DsnText(const std::string& dsn, const std::string& database) const;

 private:
  Kind kind_;
  std::string folder_;
  int pid_ = -1;    // the script's
  int input_ = -1;  // the script's standard input
};

// One server of the kind for the whole test process, started at the first
// call and stopped when the process ends.
const SqlServer& TestServer(SqlServer::Kind kind);

}  // namespace telvane::test
