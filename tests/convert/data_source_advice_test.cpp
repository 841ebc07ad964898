// The advice after the driver manager's text when the data source cannot be
// reached: for each place the system may keep it, what the user is told to
// do (which program, which administrator).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/data_source_advice.h"

namespace {

using telvane::convert::DataSourceAdvice;
using telvane::db::DataSourcePlaces;

// Checks the text DataSourceAdvice builds from an ODBC state, a data source name and a record of
// where that name was found. Windows() makes a record in which nothing was found, and the cases
// then fill in the place that matters to them. Each case lists fragments the advice must and must
// not contain, so the wording around them can change freely.
constexpr const char kName[] = "MS Access 2.0 Databases";
constexpr const char kAccess[] = "Microsoft Access Driver (*.mdb)";

// A program of the given width on 64-bit Windows, with no data source set. Windows(32) is
// therefore a 32-bit program on a 64-bit system; a 32-bit system also needs windows64 cleared, as
// nowhere32on32 does.
DataSourcePlaces Windows(int bits) {
  DataSourcePlaces p;
  p.looked = true;
  p.programBits = bits;
  p.windows64 = true;
  return p;
}

TEST(DataSourceAdvice, SaysWhichProgramOrAdministratorToUse) {
  DataSourcePlaces nowhere64 = Windows(64);
  DataSourcePlaces nowhere32on32 = Windows(32);
  nowhere32on32.windows64 = false;
  DataSourcePlaces system32 = Windows(64);
  // "Other" is relative to the program's width: for this 64-bit program it is a 32-bit system data
  // source, and for system64 below the reverse.
  system32.systemOther = {true, kAccess};
  DataSourcePlaces system64 = Windows(32);
  system64.systemOther = {true, "PostgreSQL Unicode(x64)"};
  DataSourcePlaces user32 = Windows(64);  // a user data source for the 32-bit Access driver
  user32.user = {true, kAccess};
  user32.userDriverOther = true;
  // The user data source is there but userDriverOther is not set, so the advice is to install the
  // driver rather than to run the program of the other width.
  DataSourcePlaces userNoDriver = Windows(32);
  userNoDriver.user = {true, "Gone Driver"};
  // Neither looked nor any Windows field is set, which must lead to the odbc.ini advice and no
  // mention of odbcad32.
  DataSourcePlaces linux;
  struct Case {
    const char* name;
    // IM002 is ODBC's state for a data source or driver not found, IM014 for a driver and program
    // of different widths.
    const char* state;
    DataSourcePlaces places;
    std::vector<std::string> says;
    std::vector<std::string> saysNot;
  } const cases[] = {
      {"defined nowhere, 64-bit program",
       "IM002",
       nowhere64,
       {"No data source of that name is defined",
        "C:\\Windows\\SysWOW64\\odbcad32.exe, then run x86\\telvane.exe",
        "C:\\Windows\\System32\\odbcad32.exe, then run x64\\telvane.exe", kAccess, "\"User DSN\"",
        "README-WINDOWS.txt", "or name the database with --connect \"<connection string>\""},
       {}},
      {"defined nowhere, 32-bit Windows",
       "IM002",
       nowhere32on32,
       {"C:\\Windows\\System32\\odbcad32.exe, then run x86\\telvane.exe"},
       {"SysWOW64", "x64"}},
      {"a 32-bit system data source, 64-bit program",
       "IM002",
       system32,
       {"system data source for 32-bit programs only", "kept apart by width",
        "this program is 64-bit", "Run x86\\telvane.exe instead", kAccess},
       {}},
      {"a 64-bit system data source, 32-bit program",
       "IM002",
       system64,
       {"for 64-bit programs only", "Run x64\\telvane.exe instead"},
       {}},
      {"a user data source of a 32-bit driver",
       "IM014",
       user32,
       {"is a user data source, which programs of both widths see", kAccess,
        "installed for 32-bit programs only", "Run x86\\telvane.exe instead"},
       {}},
      {"a user data source whose driver is gone",
       "IM002",
       userNoDriver,
       {"\"Gone Driver\" is not installed", "Install the driver"},
       {}},
      {"not Windows",
       "IM002",
       linux,
       {"Define a data source named \"MS Access 2.0 Databases\"", "[MS Access 2.0 Databases]",
        "~/.odbc.ini, /etc/odbc.ini or the file that ODBCINI names",
        "or name the database with --connect \"<connection string>\""},
       {"odbcad32"}},
  };
  // The trace names the failing case, and each failure prints the fragment with the whole advice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string advice = DataSourceAdvice(c.state, kName, c.places);
    for (const std::string& s : c.says)
      EXPECT_NE(advice.find(s), std::string::npos) << s << "\n" << advice;
    for (const std::string& s : c.saysNot)
      EXPECT_EQ(advice.find(s), std::string::npos) << s << "\n" << advice;
  }
  // Other failures have advice of their own.
  EXPECT_EQ(DataSourceAdvice("42S02", kName, nowhere64), "");
  // The record is the one that gives long advice under IM002, so it is the state alone that leaves
  // these two results empty.
  EXPECT_EQ(DataSourceAdvice("", kName, nowhere64), "");
}

}  // namespace
