// Waiting for a data source that another program holds locked: how the run
// tells such a failure from others, how it asks the driver to end its own
// wait for the lock within seconds (so that the run can say so and act on
// an interrupt), and the pause between two tries.
#pragma once

#include <string>

#include "db/db_exception.h"

namespace telvane::convert {

// How long one wait for the source may last before the driver ends it: the
// statement timeout the run sets, and the busy wait it gives the SQLite
// driver where the source's definition sets none.
inline constexpr int kSourceWaitSeconds = 2;

// Whether a database error says that another program holds what was to be
// read: a lock not granted within the driver's wait (the SQLite driver's
// "database is locked", PostgreSQL's lock_not_available, MariaDB's lock wait
// timeout) or the end of a statement's timeout.
bool HeldByAnotherProgram(const CDBException& e);

// The connection string `connect` for the run: for the SQLite driver (the
// connection string's driver, or that of the data source it names; also
// where neither names one that can be read), whose busy wait is the key
// Timeout in milliseconds, a wait of kSourceWaitSeconds is added where
// neither the connection string nor the data source's definition sets one;
// any other connection string is returned as it is.
std::string WithSourceWait(const std::string& connect);

// Waits a second, or less when an interrupt request comes; the request
// (0: none).
int PauseForInterrupt();

}  // namespace telvane::convert
