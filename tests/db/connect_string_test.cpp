// A connection string as messages and the report show it: every password
// masked, whatever its case, blanks or braces; everything else as given.
#include "db/connect_string.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectString, PasswordsAreMaskedAndTheRestKept) {
  struct Case {
    const char* given;
    const char* shown;
  };
  for (const Case& c : {
           Case{"Driver=SQLite3;Database=/home/me/copy.db",
                "Driver=SQLite3;Database=/home/me/copy.db"},
           Case{"DSN=x;UID=me;PWD=secret;", "DSN=x;UID=me;PWD=***;"},
           Case{"pwd=secret", "pwd=***"},
           Case{"Server=h;Password=secret;Port=1", "Server=h;Password=***;Port=1"},
           Case{" PWD = secret ;DB=a", " PWD =***;DB=a"},
           Case{"PWD={se;c}}r=et};DB=a", "PWD=***;DB=a"},
           Case{"DB={C:\\Old;x};PWD={a", "DB={C:\\Old;x};PWD=***"},
           Case{"Driver={Microsoft Access Driver (*.mdb)};DBQ=C:\\Old\\health.mdb",
                "Driver={Microsoft Access Driver (*.mdb)};DBQ=C:\\Old\\health.mdb"},
           Case{"ODBC;DSN=MS Access 2.0 Databases;", "ODBC;DSN=MS Access 2.0 Databases;"},
           Case{"PWDX=kept;XPWD=kept", "PWDX=kept;XPWD=kept"},
           Case{"", ""},
       }) {
    EXPECT_EQ(telvane::db::MaskPasswords(c.given), c.shown) << c.given;
  }
}

// The value of a key, as the run looks up the database file a connection
// string names: any case, blanks before it and its braces taken off.
TEST(ConnectString, AValueIsFoundByItsKey) {
  struct Case {
    const char* given;
    const char* key;
    const char* value;
  };
  for (const Case& c : {
           Case{"Driver=SQLite3;Database=/home/me/copy.db", "Database", "/home/me/copy.db"},
           Case{"Driver={Microsoft Access Driver (*.mdb)};dbq= {C:\\Old;x}}.mdb};PWD=a", "DBQ",
                "C:\\Old;x}.mdb"},
           Case{"ODBC;DSN=x;DBQ=a.mdb;DBQ=b.mdb", "dbq", "a.mdb"},
           Case{"DSN=x;XDBQ=a.mdb", "DBQ", ""},
           Case{"", "DBQ", ""},
       }) {
    EXPECT_EQ(telvane::db::ConnectValue(c.given, c.key), c.value) << c.given;
  }
}

}  // namespace
