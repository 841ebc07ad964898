// Where the system keeps a data source of a given name, for the advice a
// failed connection gives. On Windows the data sources are in the registry:
// the user's (HKEY_CURRENT_USER), which programs of both widths see, and the
// system's (HKEY_LOCAL_MACHINE), kept apart for 32-bit and 64-bit programs,
// as are the drivers installed. Elsewhere the driver manager reads its own
// files, and nothing is looked up.
#pragma once

#include <string>

namespace telvane::db {

// One place that may define the data source: the driver it names, empty
// when the place defines none.
struct DataSourceEntry {
  bool defined = false;
  std::string driver;
};

struct DataSourcePlaces {
  bool looked = false;                     // false: the system keeps no such list (not Windows)
  int programBits = 0;                     // this program's width, 32 or 64
  bool windows64 = false;                  // the system is 64-bit Windows (it has both widths)
  DataSourceEntry user;                    // seen by programs of either width
  DataSourceEntry systemOwn, systemOther;  // system data sources of this width, of the other
  // For the user data source's driver: installed for this width, for the other.
  bool userDriverOwn = false, userDriverOther = false;
};

DataSourcePlaces LookUpDataSource(const std::string& name);

// The value the definition of the data source gives the key (for instance
// the database file a driver reads), as the driver manager finds it: the
// user's definition before the system's; empty when none gives one.
std::string DataSourceValue(const std::string& name, const std::string& key);

}  // namespace telvane::db
