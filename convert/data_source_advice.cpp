/*
 * Turns an ODBC connection failure into a piece of advice the user can act on, or into an empty
 * text when the failure is not about finding or loading the data source. The two-argument entry
 * looks up where the name is defined and passes the result to the three-argument one, which picks
 * the wording. With a completed lookup, WindowsAdvice goes from the most specific finding to the
 * most general, so the order of its tests matters; otherwise the advice describes the odbc.ini
 * files.
 */
#include "convert/data_source_advice.h"

namespace telvane::convert {
namespace {

// The zip's folder of the program of a width, and the ODBC administrator
// that defines data sources for it.
std::string ProgramOf(int bits) { return bits == 64 ? "x64\\telvane.exe" : "x86\\telvane.exe"; }
// On 64-bit Windows the System32 folder holds the 64-bit tools and SysWOW64 the 32-bit ones, so
// (32, true) gives SysWOW64, while (32, false) and (64, true) both give System32.
std::string AdministratorOf(int bits, bool windows64) {
  return bits == 32 && windows64 ? "C:\\Windows\\SysWOW64\\odbcad32.exe"
                                 : "C:\\Windows\\System32\\odbcad32.exe";
}

// The way round a data source, for every system.
constexpr const char kOrConnect[] =
    "or name the database with --connect \"<connection string>\", without a data source";

// Ends with its own full stop, so a caller appends it as the last sentences of a message.
std::string DefineSteps(const std::string& dataSource) {
  return "In the administrator, on the tab \"User DSN\", choose Add, pick the Access driver, give it the "
         "name \"" +
         dataSource +
         "\" exactly, choose Select... and the earlier edition's database file, "
         "and confirm with OK (README-WINDOWS.txt, \"Defining the data source\"); " +
         kOrConnect + ".";
}

std::string WindowsAdvice(const std::string& sqlState, const std::string& dataSource,
                          const telvane::db::DataSourcePlaces& p) {
  const int own = p.programBits;
  const int other = own == 64 ? 32 : 64;
  const std::string ownText = std::to_string(own) + "-bit";
  const std::string otherText = std::to_string(other) + "-bit";
  if (p.user.defined) {
    const std::string driver =
        p.user.driver.empty() ? "its driver" : "its driver \"" + p.user.driver + "\"";
    // The other program can help only where both widths run, hence the test of windows64.
    if (p.windows64 && p.userDriverOther && !p.userDriverOwn) {
      return "\"" + dataSource +
             "\" is a user data source, which programs of both widths see, but " + driver +
             " is installed for " + otherText + " programs only, and this program is " + ownText +
             ". Run " + ProgramOf(other) + " instead.";
    }
    if (!p.userDriverOwn && !p.userDriverOther) {
      return "\"" + dataSource + "\" is a user data source, but " + driver +
             " is not installed. Install the driver, or define the data source again with a driver that is "
             "installed, with the ODBC administrator of the driver's width (" +
             AdministratorOf(32, p.windows64) + " for a 32-bit driver, then run " + ProgramOf(32) +
             (p.windows64 ? "; " + AdministratorOf(64, true) + " for a 64-bit one, then run " +
                                ProgramOf(64)
                          : std::string()) +
             ").";
    }
    // The driver manager reports IM014 when driver and program differ in width. That report is
    // followed here even if the lookup found a driver for this program's width.
    if (sqlState == "IM014") {
      return "\"" + dataSource + "\" is a user data source for " + driver +
             ", of another width than this " + ownText + " program. Run " + ProgramOf(other) +
             " instead.";
    }
  }
  // A 64-bit program meeting a name defined only among the 32-bit system data sources ends here
  // and is sent to the x86 program.
  if (p.systemOther.defined && !p.systemOwn.defined) {
    return "\"" + dataSource + "\" is defined as a system data source for " + otherText +
           " programs only (system data sources are kept apart by width), and this program is " +
           ownText + ". Run " + ProgramOf(other) + " instead" +
           (p.systemOther.driver.empty() ? std::string()
                                         : " (the data source's driver \"" + p.systemOther.driver +
                                               "\" is " + otherText + ")") +
           ".";
  }
  // A definition for the other width alone has returned above, so at this point the name is
  // defined in none of the three places.
  if (!p.user.defined && !p.systemOwn.defined) {
    return "No data source of that name is defined on this computer. Define it with the ODBC administrator of "
           "the driver's width: for the 32-bit Access driver that Windows carries, \"Microsoft Access Driver "
           "(*.mdb)\", with " +
           AdministratorOf(32, p.windows64) + ", then run " + ProgramOf(32) +
           (p.windows64 ? "; for a 64-bit driver with " + AdministratorOf(64, true) +
                              ", then run " + ProgramOf(64)
                        : std::string()) +
           ". " + DefineSteps(dataSource);
  }
  // Reached when the name is defined but no test above explained the failure, so the advice only
  // says what to check.
  return "Check the data source \"" + dataSource +
         "\" in the ODBC administrator of this program's width (" +
         AdministratorOf(own, p.windows64) + "): the driver it names must be installed for " +
         ownText + " programs.";
}

}  // namespace

std::string DataSourceAdvice(const std::string& sqlState, const std::string& dataSource,
                             const telvane::db::DataSourcePlaces& places) {
  // Tested here as well because callers may bring their own lookup result.
  if (sqlState != "IM002" && sqlState != "IM014") return "";
  if (places.looked) return WindowsAdvice(sqlState, dataSource, places);
  return "Define a data source named \"" + dataSource +
         "\" for the ODBC driver that reads the earlier "
         "edition's database: a section [" +
         dataSource +
         "] with the lines Driver=<the driver> and "
         "Database=<the database file> in ~/.odbc.ini, /etc/odbc.ini or the file that ODBCINI names "
         "(README, \"Converting your own data\"), " +
         kOrConnect + ".";
}

std::string DataSourceAdvice(const std::string& sqlState, const std::string& dataSource) {
  // Tested before the lookup, so other failures cost no search for the data source.
  if (sqlState != "IM002" && sqlState != "IM014") return "";
  return DataSourceAdvice(sqlState, dataSource, telvane::db::LookUpDataSource(dataSource));
}

}  // namespace telvane::convert
