// Reading a small file that holds a secret (a connection string with its
// password): only when no user but its owner can read it. On POSIX the file
// must be a regular file of the user's, with no permission for its group or
// others; on Windows every entry of its access list that grants reading must
// be its owner's, the user's, the system's or the administrators'.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace telvane::platform {

// The file's text, at most 64 KiB. When it cannot be read or others could
// read it, what stopped it: its text is the cause and what to do, to follow
// the file's name ("<path>: <text>").
FileError ReadPrivateFile(const std::string& path, std::string& text);

}  // namespace telvane::platform
