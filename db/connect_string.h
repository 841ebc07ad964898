// ODBC connection strings as the program shows them: "KEY=value;" pairs,
// where a value in braces may hold ";" (and "}}" stands for "}").
#pragma once

#include <string>

namespace telvane::db {

// The connection string with the value of every password key (PWD, and the
// PASSWORD some drivers take; any case) replaced by "***", so that it can be
// shown in a message or the report without the password.
std::string MaskPasswords(const std::string& connect);

// The value of the first part of the key (any case) in the connection
// string, its braces taken off; empty when it has none.
std::string ConnectValue(const std::string& connect, const std::string& key);

}  // namespace telvane::db
