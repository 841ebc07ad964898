// What to do when the data source cannot be reached: the advice that follows
// the driver manager's own text for a data source it does not know (IM002)
// or whose driver is of the other width (IM014). The one place of it: every
// message about such a failure takes its text from here.
#pragma once

#include <string>

#include "db/data_source_places.h"

namespace telvane::convert {

// The advice for a connection to the data source `dataSource` that failed
// with `sqlState`; empty for other states. Looks the data source up where the
// system keeps it (the registry on Windows).
std::string DataSourceAdvice(const std::string& sqlState, const std::string& dataSource);

// The same for the places given (what the look-up found).
std::string DataSourceAdvice(const std::string& sqlState, const std::string& dataSource,
                             const telvane::db::DataSourcePlaces& places);

}  // namespace telvane::convert
