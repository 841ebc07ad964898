// The Windows side: the lists the ODBC administrator writes, read in the
// registry views of both widths ("ODBC Data Sources" names each data source
// with its driver; "ODBC Drivers" names each driver installed).
#include <windows.h>

#include "db/data_source_places.h"
#include "platform/windows/wide_text.h"

namespace telvane::db {
namespace {

constexpr wchar_t kSources[] = L"Software\\ODBC\\ODBC.INI\\ODBC Data Sources";
constexpr wchar_t kDrivers[] = L"Software\\ODBC\\ODBCINST.INI\\ODBC Drivers";

// The text of the value `name` under `key` (in `driver`), and whether there
// is such a value.
DataSourceEntry ReadValue(HKEY root, const wchar_t* key, REGSAM view, const std::string& name) {
  DataSourceEntry entry;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return entry;
  const std::wstring value = telvane::platform::Widen(name);
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(opened, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    entry.defined = true;
    if (type == REG_SZ && size >= sizeof(wchar_t)) {
      std::wstring text(size / sizeof(wchar_t), L'\0');
      if (RegQueryValueExW(opened, value.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
        text.resize(size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        entry.driver = telvane::platform::Narrow(text);
      }
    }
  }
  RegCloseKey(opened);
  return entry;
}

}  // namespace

DataSourcePlaces LookUpDataSource(const std::string& name) {
  DataSourcePlaces places;
  places.looked = true;
  places.programBits = sizeof(void*) == 8 ? 64 : 32;
  BOOL wow64 = FALSE;
  places.windows64 =
      places.programBits == 64 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
  const REGSAM own = places.programBits == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  const REGSAM other = places.programBits == 64 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  places.user = ReadValue(HKEY_CURRENT_USER, kSources, 0, name);
  places.systemOwn = ReadValue(HKEY_LOCAL_MACHINE, kSources, own, name);
  if (places.windows64) places.systemOther = ReadValue(HKEY_LOCAL_MACHINE, kSources, other, name);
  if (places.user.defined && !places.user.driver.empty()) {
    places.userDriverOwn = ReadValue(HKEY_LOCAL_MACHINE, kDrivers, own, places.user.driver).defined;
    if (places.windows64) {
      places.userDriverOther =
          ReadValue(HKEY_LOCAL_MACHINE, kDrivers, other, places.user.driver).defined;
    }
  }
  return places;
}

std::string DataSourceValue(const std::string& name, const std::string& key) {
  // The user's definition, then the system's of this program's width.
  const std::wstring definition = L"Software\\ODBC\\ODBC.INI\\" + telvane::platform::Widen(name);
  const REGSAM own = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  DataSourceEntry entry = ReadValue(HKEY_CURRENT_USER, definition.c_str(), 0, key);
  if (!entry.defined) entry = ReadValue(HKEY_LOCAL_MACHINE, definition.c_str(), own, key);
  return entry.driver;
}

}  // namespace telvane::db
