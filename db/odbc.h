// The ODBC C API as the database layer uses it, and RAII owners for its three
// kinds of handle (environment, connection, statement).
#pragma once

// The system's ODBC declarations: the driver manager's own headers on Linux
// (posix/odbc_api.h), the program's declarations of the calls it makes on
// Windows (windows/odbc_api.h), where the system's headers would bring
// <windows.h> along, whose names the framework's own (framework/messages.h)
// must never meet. The build puts the system's folder on the include path.
#include "odbc_api.h"  // IWYU pragma: export

#include <utility>

#include "framework/win_types.h"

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
