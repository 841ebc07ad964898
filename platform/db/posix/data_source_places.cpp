// The POSIX side: the driver manager reads odbc.ini files of its own; their
// places are in the advice itself.
#include "platform/db/data_source_places.h"

namespace telvane::db {

DataSourcePlaces LookUpDataSource(const std::string&) {
  DataSourcePlaces places;
  places.programBits = sizeof(void*) == 8 ? 64 : 32;
  return places;
}

}  // namespace telvane::db
