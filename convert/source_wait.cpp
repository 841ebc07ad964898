#include "convert/source_wait.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "db/connect_string.h"
#include "db/data_source_places.h"
#include "platform/interrupt.h"

namespace telvane::convert {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

namespace {

// A lock not granted: PostgreSQL's lock_not_available, or the words of the
// SQLite driver and of MariaDB.
bool LockNamed(const CDBException& e) {
  if (e.m_strSQLState.str() == "55P03") return true;
  const std::string text = Lower(e.m_strError.str());
  for (const char* words :
       {"database is locked", "database table is locked", "lock wait timeout", "lock timeout"}) {
    if (text.find(words) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool OnlyTimedOut(const CDBException& e) {
  if (LockNamed(e)) return false;
  // A timeout in the states of both versions of the interface, or in words.
  const std::string state = e.m_strSQLState.str();
  return state == "HYT00" || state == "HYT01" || state == "S1T00" ||
         Lower(e.m_strError.str()).find("statement timeout") != std::string::npos;
}

bool HeldByAnotherProgram(const CDBException& e) { return LockNamed(e) || OnlyTimedOut(e); }

int NextQueryTimeout(const CDBException& e, int seconds) {
  if (!OnlyTimedOut(e)) return seconds;
  return seconds >= kSourceWaitLongestSeconds / 2 ? kSourceWaitLongestSeconds : seconds * 2;
}

std::string WithSourceWait(const std::string& connect) {
  using telvane::db::ConnectValue;
  using telvane::db::DataSourceValue;
  const std::string dsn = ConnectValue(connect, "DSN");
  std::string driver = ConnectValue(connect, "Driver");
  if (driver.empty() && !dsn.empty()) driver = DataSourceValue(dsn, "Driver");
  // A driver that cannot be told (a data source the system's own places do
  // not define, as under Wine, whose driver manager reads the host's files)
  // is given the key too: drivers ignore a key they do not know.
  if (!driver.empty() && Lower(driver).find("sqlite") == std::string::npos) return connect;
  // The driver takes the connection string's Timeout before the data
  // source's; either one the user set is kept.
  if (!ConnectValue(connect, "Timeout").empty()) return connect;
  if (!dsn.empty() && !DataSourceValue(dsn, "Timeout").empty()) return connect;
  std::string with = connect;
  if (!with.empty() && with.back() != ';') with += ';';
  return with + "Timeout=" + std::to_string(kSourceWaitSeconds * 1000) + ";";
}

int PauseForInterrupt() {
  for (int step = 0; step < 10; ++step) {
    if (const int signal = telvane::platform::TakeInterrupt()) return signal;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return telvane::platform::TakeInterrupt();
}

}  // namespace telvane::convert
