// CDBException: the database error every failure of the database layer is
// raised as. It carries the ODBC return code or the layer's own error code,
// and the driver's (or driver manager's) SQLSTATE and message text.
#pragma once

#include <exception>

#include "db/odbc.h"
#include "framework/cstring.h"

// The layer's own error codes, passed where an ODBC return code would go.
inline constexpr RETCODE AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH = 1004;
inline constexpr RETCODE AFX_SQL_ERROR_DATA_TRUNCATED = 1021;
inline constexpr RETCODE AFX_SQL_ERROR_NO_DATA_FOUND = 1014;

class CDBException : public std::exception {
 public:
  // A failure with the given code and the diagnostic records of handle (of
  // kind handleType), if any. Codes of the layer itself get their own text.
  CDBException(RETCODE nRetCode, SQLSMALLINT handleType, SQLHANDLE handle);
  // A failure described by the text given (no driver diagnostics).
  CDBException(RETCODE nRetCode, CString strError);

  // The whole message a person can read: the layer's or the driver's text,
  // then the SQLSTATE when there is one, then the lines of m_strContext.
  CString GetErrorMessage() const;
  // Adds a line to m_strContext.
  void AddContext(const CString& line);
  const char* what() const noexcept override { return m_strWhat.c_str(); }

  // The ODBC return code (SQL_ERROR, ...) or one of the codes above.
  RETCODE m_nRetCode;
  // The message text: the layer's text for its own codes, else the message
  // of every diagnostic record, one per line.
  CString m_strError;
  // The SQLSTATE of the first diagnostic record, empty when there is none.
  CString m_strSQLState;
  // "State:...,Native:...,Origin:..." for every diagnostic record.
  CString m_strStateNativeOrigin;
  // What the layer knows of where the failure happened (the column, the
  // table), one line each; empty when it adds nothing.
  CString m_strContext;

 private:
  CString m_strWhat;
};

namespace telvane::db {

// True for the return codes of a call that did what it was asked:
// SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
constexpr bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Raises CDBException for rc, with every diagnostic record of handle (of
// kind handleType), unless rc is a success. Calls that may answer
// SQL_NO_DATA test for it before.
inline void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
  if (!Succeeded(rc)) throw CDBException(rc, handleType, handle);
}

}  // namespace telvane::db
