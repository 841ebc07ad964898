// The ODBC C API as the database layer uses it, and RAII owners for its three
// kinds of handle (environment, connection, statement).
#pragma once

// The ODBC headers make up their own window handle type unless told that one
// exists; the framework's handle (platform/messages.h) is the program's.
#include "platform/messages.h"
#ifndef _WINDOWS_
#define _WINDOWS_
#define TELVANE_DEFINED_WINDOWS_
#endif
#include <sql.h>
#include <sqlext.h>
#ifdef TELVANE_DEFINED_WINDOWS_
#undef _WINDOWS_
#undef TELVANE_DEFINED_WINDOWS_
#endif
// The ODBC headers define BOOL as a macro; the program's BOOL is the type of
// platform/win_types.h (the same int).
#undef BOOL

#include <utility>

#include "platform/win_types.h"

using RETCODE = SQLRETURN;
using HENV = SQLHENV;
using HDBC = SQLHDBC;
using HSTMT = SQLHSTMT;

namespace telvane::db {

// Owns one ODBC handle of kind Type and frees it when it goes away. A
// connection handle must be disconnected by its owner before it is freed.
template <SQLSMALLINT Type>
class OdbcHandle {
 public:
  OdbcHandle() = default;
  ~OdbcHandle() { Reset(); }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  OdbcHandle(OdbcHandle&& other) noexcept : handle_(std::exchange(other.handle_, SQLHANDLE{})) {}
  OdbcHandle& operator=(OdbcHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, SQLHANDLE{});
    }
    return *this;
  }

  // Allocates a new handle under parent (SQL_NULL_HANDLE for an environment).
  SQLRETURN Allocate(SQLHANDLE parent) {
    Reset();
    return SQLAllocHandle(Type, parent, &handle_);
  }
  void Reset() {
    if (handle_ != SQLHANDLE{}) SQLFreeHandle(Type, std::exchange(handle_, SQLHANDLE{}));
  }
  SQLHANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != SQLHANDLE{}; }

 private:
  SQLHANDLE handle_ = SQLHANDLE{};
};

using EnvHandle = OdbcHandle<SQL_HANDLE_ENV>;
using ConnHandle = OdbcHandle<SQL_HANDLE_DBC>;
using StmtHandle = OdbcHandle<SQL_HANDLE_STMT>;

}  // namespace telvane::db
