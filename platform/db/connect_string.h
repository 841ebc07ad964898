// ODBC connection strings as the program shows them: "KEY=value;" pairs,
// where a value in braces may hold ";" (and "}}" stands for "}").
#pragma once

#include <string>

namespace telvane::db {

// The connection string with the value of every password key (PWD, and the
// PASSWORD some drivers take; any case) replaced by "***", so that it can be
// shown in a message or the report without the password.
std::string MaskPasswords(const std::string& connect);

}  // namespace telvane::db
