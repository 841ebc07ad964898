// The Windows side of the tests' data sources, for a run under Wine: Wine's
// odbc32 hands the calls to the host's unixODBC, which reads the DSN file
// that ODBCINI named in the host's environment when Wine started (a file of
// this run's own: the build's wine-run). A ScopedOdbcIni makes that file
// hold what its DSN file holds, and the database is named by its host path.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/windows/wide_text.h"
#include "tests/support/odbc_source.h"

namespace telvane::test {
namespace {

using telvane::platform::Narrow;
using telvane::platform::Widen;

std::optional<std::string> g_active;  // the DSN file a ScopedOdbcIni points at

// The host's path of a file (Wine's wine_get_unix_file_name); the path
// itself where the program does not run under Wine.
std::string HostPath(const std::string& path) {
  using ToUnix = char* (*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) return path;
  char* unix = toUnix(Widen(path, CP_ACP).c_str());
  if (unix == nullptr) return path;
  std::string result(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// The Windows path of the host's DSN file, or nothing without one.
std::optional<std::string> HostDsnFile() {
  const char* host = std::getenv("ODBCINI");
  if (host == nullptr || *host != '/') return std::nullopt;
  using ToDos = wchar_t* (*)(const char*);
  const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos == nullptr) return std::nullopt;
  wchar_t* dos = toDos(host);
  if (dos == nullptr) return std::nullopt;
  std::string path = Narrow(dos, CP_ACP);
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

void CopyToHost(const std::optional<std::string>& from) {
  const auto host = HostDsnFile();
  if (!host) return;
  std::string text;
  if (from) {
    std::ifstream in(*from, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
  }
  std::ofstream out(*host, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write the host's DSN file " + *host);
}

}  // namespace

void WriteDsnFile(const std::string& iniPath, const std::string& dsn,
                  const std::string& databasePath) {
  std::ofstream out(iniPath, std::ios::binary | std::ios::trunc);
  out << DsnFileText(dsn, HostPath(databasePath));
  if (!out.flush()) throw std::runtime_error("cannot write " + iniPath);
  out.close();
  if (g_active == iniPath) CopyToHost(g_active);
}

std::string OdbcSource::driverDatabasePath() const { return HostPath(databasePath_); }

// Each test runs in a Wine process of its own, whose driver manager has
// read nothing yet when the test starts.
void ForgetOdbcSettings(const std::string&, const std::string&) {}

ScopedOdbcIni::ScopedOdbcIni(const std::string& iniPath) {
  previous_ = g_active;
  g_active = iniPath;
  CopyToHost(g_active);
}

ScopedOdbcIni::~ScopedOdbcIni() {
  g_active = previous_;
  CopyToHost(g_active);
}

}  // namespace telvane::test
