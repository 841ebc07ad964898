// The private file on Windows: judged by its access list, set here as a
// user would set it in the file's Properties (Security). Wine keeps a file's
// access as its POSIX mode, which cannot hold an owner-only list set from
// here (it reads back readable by everyone): the lists that let others
// read are what it shows faithfully. (An owner-only file, mode 0600 on the
// host, is read; real Windows shows the lists as set.)
#include "platform/private_file.h"

#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/windows/wide_text.h"
#include "tests/support/temp_dir.h"

namespace {

using telvane::platform::ReadPrivateFile;
using telvane::platform::Widen;

// Gives the file an access list of its own (nothing inherited): full access
// for the user, and reading for every well-known group named.
bool SetAccess(const std::string& path, const std::vector<WELL_KNOWN_SID_TYPE>& readers) {
  std::vector<EXPLICIT_ACCESSW> entries;
  EXPLICIT_ACCESSW user{};
  user.grfAccessPermissions = GENERIC_ALL;
  user.grfAccessMode = SET_ACCESS;
  user.grfInheritance = NO_INHERITANCE;
  user.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  user.Trustee.ptstrName = const_cast<LPWSTR>(L"CURRENT_USER");
  entries.push_back(user);
  std::vector<std::vector<BYTE>> sids;
  for (WELL_KNOWN_SID_TYPE type : readers) {
    sids.emplace_back(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    if (!CreateWellKnownSid(type, nullptr, sids.back().data(), &size)) return false;
    EXPLICIT_ACCESSW reader{};
    reader.grfAccessPermissions = GENERIC_READ;
    reader.grfAccessMode = SET_ACCESS;
    reader.grfInheritance = NO_INHERITANCE;
    reader.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    reader.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sids.back().data());
    entries.push_back(reader);
  }
  PACL acl = nullptr;
  if (SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &acl) !=
      ERROR_SUCCESS)
    return false;
  std::wstring wide = Widen(path);
  const DWORD error = SetNamedSecurityInfoW(
      wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, acl, nullptr);
  LocalFree(acl);
  return error == ERROR_SUCCESS;
}

TEST(PrivateFile, AFileOthersMayReadIsRefused) {
  telvane::test::TempDir dir;
  const std::string path = dir.file("source.connect");
  std::ofstream(path, std::ios::binary) << "Driver=SQLite3;PWD=x\r\n";
  for (WELL_KNOWN_SID_TYPE readers : {WinBuiltinUsersSid, WinWorldSid, WinAuthenticatedUserSid}) {
    ASSERT_TRUE(SetAccess(path, {readers}));
    std::string text;
    const telvane::platform::FileError refused = ReadPrivateFile(path, text);
    EXPECT_EQ(refused.fault, telvane::platform::FileFault::kDenied);
    EXPECT_EQ(text, "");
    EXPECT_EQ(refused.text.rfind("other users than you can read it", 0), 0u) << refused.text;
  }
  std::string text;
  EXPECT_EQ(ReadPrivateFile(dir.file("missing.connect"), text).fault,
            telvane::platform::FileFault::kMissing);
}

}  // namespace
