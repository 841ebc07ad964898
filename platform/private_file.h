// Reading a small file that holds a secret (a connection string with its
// password): only when no user but its owner can read it. On POSIX the file
// must be a regular file of the user's, with no permission for its group or
// others; on Windows every entry of its access list that grants reading must
// be its owner's, the user's, the system's or the administrators'.
#pragma once

#include <string>

namespace telvane::platform {

// The file's text, at most 64 KiB. False with `why` (the file, the cause and
// what to do) when it cannot be read or others could read it.
bool ReadPrivateFile(const std::string& path, std::string& text, std::string& why);

}  // namespace telvane::platform
