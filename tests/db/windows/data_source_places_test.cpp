// Where Windows keeps a data source, read from registry keys written into
// the Wine prefix as the ODBC administrator writes them: the user's list,
// the system's lists of both widths, the drivers installed for each.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "db/data_source_places.h"

namespace {

using telvane::db::LookUpDataSource;

// Puts data source and driver entries into the registry through a guard object, asks
// LookUpDataSource for the same name and compares what it reports. Each block writes the entries
// for one place, and they are deleted at the block's closing brace, so the next block starts with
// the name defined nowhere. The data source's name ends in the process id, which keeps it apart
// from that of another run going on at the same time.
constexpr wchar_t kSources[] = L"Software\\ODBC\\ODBC.INI\\ODBC Data Sources";
constexpr wchar_t kDrivers[] = L"Software\\ODBC\\ODBCINST.INI\\ODBC Drivers";
// The registry view of the program's own pointer width: a build with 8-byte pointers gets the
// 64-bit view here and the 32-bit one as kOther, a build with 4-byte pointers the reverse.
constexpr REGSAM kOwn = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
constexpr REGSAM kOther = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

// A value written for the test and removed after it.
class Value {
 public:
  Value(HKEY root, const wchar_t* key, REGSAM view, std::wstring name, const std::wstring& data)
      : root_(root), key_(key), view_(view), name_(std::move(name)) {
    HKEY opened = nullptr;
    // The value is written only if the key could be opened, and ok_ is true only if both calls
    // succeed. REG_SZ data is measured in bytes with its terminating null, so "abc" counts (3 + 1)
    // * 2 = 8.
    ok_ = RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened,
                          nullptr) == ERROR_SUCCESS &&
          RegSetValueExW(opened, name_.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    if (opened != nullptr) RegCloseKey(opened);
  }
  // Opens the key again in the same view, since the constructor has closed its handle. Only the
  // value is deleted; the key stays, because it may hold other data sources.
  ~Value() {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root_, key_, 0, KEY_SET_VALUE | view_, &opened) == ERROR_SUCCESS) {
      RegDeleteValueW(opened, name_.c_str());
      RegCloseKey(opened);
    }
  }
  bool ok() const { return ok_; }

 private:
  HKEY root_;
  // Only the pointer is kept, so the array must outlive this object; kSources and kDrivers do.
  const wchar_t* key_;
  REGSAM view_;
  std::wstring name_;
  bool ok_ = false;
};

TEST(DataSourcePlaces, EachPlaceIsFoundWithItsDriver) {
  const std::string name = "Telvane Places Test " + std::to_string(GetCurrentProcessId());
  const std::wstring wide(name.begin(), name.end());
  {
    SCOPED_TRACE("defined nowhere");
    const auto p = LookUpDataSource(name);
    EXPECT_TRUE(p.looked);
    EXPECT_EQ(p.programBits, sizeof(void*) * 8);
    EXPECT_FALSE(p.user.defined || p.systemOwn.defined || p.systemOther.defined);
  }
  {
    SCOPED_TRACE("a system data source of the other width");
    const Value other(HKEY_LOCAL_MACHINE, kSources, kOther, wide, L"Other Width Driver");
    ASSERT_TRUE(other.ok());
    const auto p = LookUpDataSource(name);
    // Two separate views exist only on 64-bit Windows, so this is expected whichever width the
    // program has.
    EXPECT_TRUE(p.windows64);
    EXPECT_TRUE(p.systemOther.defined);
    EXPECT_EQ(p.systemOther.driver, "Other Width Driver");
    EXPECT_FALSE(p.systemOwn.defined);  // kept apart by width
    EXPECT_FALSE(p.user.defined);
  }
  {
    SCOPED_TRACE("a system data source of this width");
    const Value own(HKEY_LOCAL_MACHINE, kSources, kOwn, wide, L"Own Width Driver");
    ASSERT_TRUE(own.ok());
    const auto p = LookUpDataSource(name);
    EXPECT_TRUE(p.systemOwn.defined);
    EXPECT_EQ(p.systemOwn.driver, "Own Width Driver");
    EXPECT_FALSE(p.systemOther.defined);
  }
  {
    SCOPED_TRACE("a user data source of a driver of the other width");
    const std::wstring driver =
        L"Telvane Test Driver (*.mdb) " + std::to_wstring(GetCurrentProcessId());
    const Value user(HKEY_CURRENT_USER, kSources, 0, wide, driver);
    // The driver is listed for the other width alone, which is what sets userDriverOther apart
    // from userDriverOwn below.
    const Value installed(HKEY_LOCAL_MACHINE, kDrivers, kOther, driver, L"Installed");
    ASSERT_TRUE(user.ok() && installed.ok());
    const auto p = LookUpDataSource(name);
    EXPECT_TRUE(p.user.defined);
    EXPECT_EQ(p.user.driver, std::string(driver.begin(), driver.end()));
    EXPECT_TRUE(p.userDriverOther);
    EXPECT_FALSE(p.userDriverOwn);
  }
  EXPECT_FALSE(LookUpDataSource(name).user.defined);  // the test's values are gone
}

}  // namespace
