// The Windows side of the private file: its owner and access list are read
// first; every entry that grants reading must be the owner's, the user's,
// the local system's or the administrators'. A file without an access list can be
// read by everyone.
#include <windows.h>

#include <aclapi.h>

#include <string>
#include <vector>

#include "platform/private_file.h"
#include "platform/windows/wide_text.h"

namespace telvane::platform {
namespace {

constexpr DWORD kMostBytes = 64 * 1024;

struct LocalMemory {
  HLOCAL memory = nullptr;
  ~LocalMemory() {
    if (memory != nullptr) LocalFree(memory);
  }
};

struct OpenedFile {
  HANDLE handle;
  ~OpenedFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
  BYTE buffer[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof buffer;
  return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

// The user the program runs as (null when it cannot be told), in buffer.
PSID CurrentUser(std::vector<BYTE>& buffer) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.assign(size, 0);
  const bool ok = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  return ok ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

// Whether anyone but the owner, the user, the system and the administrators
// may read. (An administrator's files may be owned by the administrators.)
bool OthersMayRead(PSID owner, PACL acl) {
  if (acl == nullptr) return true;
  constexpr DWORD kRead = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
  std::vector<BYTE> userBuffer;
  const PSID user = CurrentUser(userBuffer);
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(acl, i, &entry)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kRead) == 0) continue;
    PSID sid = &allowed->SidStart;
    if (EqualSid(sid, owner) || (user != nullptr && EqualSid(sid, user)) ||
        IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid))
      continue;
    return true;
  }
  return false;
}

}  // namespace

FileError ReadPrivateFile(const std::string& path, std::string& text) {
  const std::wstring wide = WidePath(path);
  PSID owner = nullptr;
  PACL acl = nullptr;
  LocalMemory descriptor;
  const DWORD error = GetNamedSecurityInfoW(
      wide.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
      nullptr, &acl, nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(&descriptor.memory));
  if (error != ERROR_SUCCESS) return SystemFileSystem().SystemError(static_cast<int>(error));
  if (OthersMayRead(owner, acl)) {
    return {
        FileFault::kDenied, 0,
        "other users than you can read it; in its Properties, Security, give read access to yourself alone "
        "(remove Users, Everyone and Authenticated Users)"};
  }
  OpenedFile file{CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE)
    return SystemFileSystem().SystemError(static_cast<int>(GetLastError()));
  text.clear();
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.handle, buffer, sizeof buffer, &n, nullptr)) {
      return SystemFileSystem().SystemError(static_cast<int>(GetLastError()));
    }
    if (n == 0) break;
    text.append(buffer, n);
    if (text.size() > kMostBytes)
      return {FileFault::kTooLarge, 0, "longer than 64 KiB, which no connection string is"};
  }
  return {};
}

}  // namespace telvane::platform
