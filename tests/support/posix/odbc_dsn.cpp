// The POSIX side of the tests' data sources: the DSN file is named by
// ODBCINI in this process's own environment, and unixODBC's installer API
// makes the driver manager read it afresh.
#include <odbcinst.h>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/odbc_source.h"

namespace telvane::test {

void WriteDsnFile(const std::string& iniPath, const std::string& dsn,
                  const std::string& databasePath) {
  std::ofstream out(iniPath, std::ios::trunc);
  out << DsnFileText(dsn, databasePath);
  if (!out.flush()) throw std::runtime_error("cannot write " + iniPath);
  out.close();
  ForgetOdbcSettings(iniPath, dsn);
}

void ForgetOdbcSettings(const std::string& iniPath, const std::string& dsn) {
  // The driver manager keeps what it read of odbc.ini for 20 seconds, by
  // section and key but not by file; writing an entry through its own API
  // (here: the driver again, unchanged) empties that cache.
  if (!SQLWritePrivateProfileString(dsn.c_str(), "Driver", "SQLite3", iniPath.c_str()))
    throw std::runtime_error("cannot update " + iniPath + " through the ODBC installer");
}

ScopedOdbcIni::ScopedOdbcIni(const std::string& iniPath) {
  if (const char* old = std::getenv("ODBCINI")) previous_ = old;
  setenv("ODBCINI", iniPath.c_str(), 1);
}

ScopedOdbcIni::~ScopedOdbcIni() {
  if (previous_) {
    setenv("ODBCINI", previous_->c_str(), 1);
  } else {
    unsetenv("ODBCINI");
  }
}

std::string OdbcSource::driverDatabasePath() const { return databasePath_; }

}  // namespace telvane::test
