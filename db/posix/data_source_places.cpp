// The POSIX side: the driver manager reads odbc.ini files of its own; their
// places are in the advice itself.
#include "db/data_source_places.h"

#include <cstring>

#include <odbcinst.h>

namespace telvane::db {

DataSourcePlaces LookUpDataSource(const std::string&) {
  DataSourcePlaces places;
  places.programBits = sizeof(void*) == 8 ? 64 : 32;
  return places;
}

std::string DataSourceValue(const std::string& name, const std::string& key) {
  // The installer reads the files the driver manager reads (the one
  // ODBCINI names, ~/.odbc.ini, then the system's).
  char value[4096] = {};
  const int length =
      SQLGetPrivateProfileString(name.c_str(), key.c_str(), "", value, sizeof value, "odbc.ini");
  if (length <= 0) return "";
  return std::string(value, strnlen(value, sizeof value));
}

}  // namespace telvane::db
