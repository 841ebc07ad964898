/*
 * Turns a failed call into one readable message. The first constructor reads the diagnostic
 * records of the ODBC handle, so it has to run before that handle is freed or used for another
 * call; the second takes finished text. Both end by storing GetErrorMessage() in m_strWhat, which
 * what() returns.
 */
#include "db/db_exception.h"

#include <string>
#include <utility>

namespace {

const char* OwnText(RETCODE code) {
  switch (code) {
    case AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH:
      return "Unexpected column data types were returned from query.";
    case AFX_SQL_ERROR_DATA_TRUNCATED: return "Data truncated";
    case AFX_SQL_ERROR_NO_DATA_FOUND:
      return "Attempt to scroll past end or before beginning of data.";
    default: return nullptr;
  }
}

}  // namespace

CDBException::CDBException(RETCODE nRetCode, SQLSMALLINT handleType, SQLHANDLE handle)
    : m_nRetCode(nRetCode) {
  if (const char* own = OwnText(nRetCode)) m_strError = own;
  std::string messages;
  if (handle != SQL_NULL_HANDLE) {
    // ODBC numbers diagnostic records from 1, and the first call that does not succeed, normally
    // with SQL_NO_DATA, ends the loop.
    for (SQLSMALLINT record = 1;; ++record) {
      SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
      SQLINTEGER native = 0;
      SQLCHAR text[SQL_MAX_MESSAGE_LENGTH + 1] = {};
      SQLSMALLINT textLength = 0;
      SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, text,
                                   static_cast<SQLSMALLINT>(sizeof text), &textLength);
      if (!telvane::db::Succeeded(rc)) break;
      const char* stateText = reinterpret_cast<const char*>(state);
      const char* messageText = reinterpret_cast<const char*>(text);
      if (record == 1) m_strSQLState = stateText;
      if (!messages.empty()) messages += '\n';
      messages += messageText;
      m_strStateNativeOrigin += "State:";
      m_strStateNativeOrigin += stateText;
      m_strStateNativeOrigin += ",Native:";
      m_strStateNativeOrigin += std::to_string(native).c_str();
      m_strStateNativeOrigin += ",Origin:";
      m_strStateNativeOrigin += messageText;
      m_strStateNativeOrigin += '\n';
    }
  }
  // The layer's own text goes before the driver's messages, which then stay only in
  // m_strStateNativeOrigin. With neither, SQL_ERROR gives "ODBC call failed (return code -1)."
  if (m_strError.IsEmpty()) {
    m_strError = messages.empty()
                     ? "ODBC call failed (return code " + std::to_string(nRetCode) + ")."
                     : messages;
  }
  m_strWhat = GetErrorMessage();
}

CDBException::CDBException(RETCODE nRetCode, CString strError)
    : m_nRetCode(nRetCode), m_strError(std::move(strError)) {
  m_strWhat = GetErrorMessage();
}

CString CDBException::GetErrorMessage() const {
  CString message = m_strError;
  if (!m_strSQLState.IsEmpty()) message += " (SQLSTATE " + m_strSQLState + ")";
  if (!m_strContext.IsEmpty()) message += "\n" + m_strContext;
  return message;
}

void CDBException::AddContext(const CString& line) {
  if (!m_strContext.IsEmpty()) m_strContext += "\n";
  m_strContext += line;
  // what() hands out a pointer into m_strWhat, so a pointer taken before this call may no longer
  // be valid.
  m_strWhat = GetErrorMessage();
}
