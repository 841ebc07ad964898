#include "db/database.h"

#include <strings.h>
#include <cassert>
#include <string>

#include "db/db_exception.h"

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() { Close(); }

BOOL CDatabase::Open(const char* lpszDSN, BOOL /*bExclusive*/, BOOL bReadOnly,
                     const char* lpszConnect) {
  assert(!IsOpen());
  std::string connect = lpszConnect ? lpszConnect : "";
  if (strncasecmp(connect.c_str(), "ODBC;", 5) == 0) connect.erase(0, 5);
  if (lpszDSN && *lpszDSN) connect = std::string("DSN=") + lpszDSN + ";" + connect;

  using telvane::db::Check;
  SQLRETURN rc = env_.Allocate(SQL_NULL_HANDLE);
  // Without an environment there is no handle to hold diagnostics: the text
  // says what failed.
  if (!telvane::db::Succeeded(rc))
    throw CDBException(rc, "The ODBC driver manager could not be started.");
  // ODBC 2 behaviour: drivers then report dates as SQL_DATE, SQL_TIME and
  // SQL_TIMESTAMP (9, 10, 11), the codes the exchange functions expect.
  rc = SQLSetEnvAttr(env_.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2),
                     0);
  Check(rc, SQL_HANDLE_ENV, env_.Get());
  rc = conn_.Allocate(env_.Get());
  Check(rc, SQL_HANDLE_ENV, env_.Get());
  // Read-only access is a hint a driver may not take; the converter only
  // reads anyway, so its answer is not checked.
  if (bReadOnly) {
    SQLSetConnectAttr(conn_.Get(), SQL_ATTR_ACCESS_MODE,
                      reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  }

  SQLCHAR completed[1024] = {};
  SQLSMALLINT completedLength = 0;
  rc = SQLDriverConnect(conn_.Get(), static_cast<SQLHWND>(m_pDialogOwner),
                        reinterpret_cast<SQLCHAR*>(connect.data()),
                        static_cast<SQLSMALLINT>(connect.size()), completed,
                        static_cast<SQLSMALLINT>(sizeof completed), &completedLength,
                        m_pDialogOwner != nullptr ? SQL_DRIVER_COMPLETE : SQL_DRIVER_NOPROMPT);
  if (rc == SQL_NO_DATA) {
    conn_.Reset();
    env_.Reset();
    return FALSE;
  }
  try {
    Check(rc, SQL_HANDLE_DBC, conn_.Get());
  } catch (const CDBException&) {
    // The diagnostics are read before the handles go.
    conn_.Reset();
    env_.Reset();
    throw;
  }
  m_bConnected = TRUE;
  m_hdbc = conn_.Get();
  m_strConnect = CString("ODBC;") + reinterpret_cast<const char*>(completed);

  SQLCHAR quote[4] = {};
  SQLSMALLINT quoteLength = 0;
  if (telvane::db::Succeeded(
          SQLGetInfo(m_hdbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &quoteLength)) &&
      quoteLength == 1) {
    m_chIDQuote = static_cast<char>(quote[0]);
  }
  SQLUINTEGER getData = 0;
  m_bGetBoundData = telvane::db::Succeeded(SQLGetInfo(m_hdbc, SQL_GETDATA_EXTENSIONS, &getData,
                                                      sizeof getData, nullptr)) &&
                    (getData & SQL_GD_BOUND) != 0;
  return TRUE;
}

void CDatabase::Close() {
  if (m_bConnected) SQLDisconnect(conn_.Get());
  m_bConnected = FALSE;
  m_bGetBoundData = FALSE;
  m_hdbc = SQL_NULL_HDBC;
  conn_.Reset();
  env_.Reset();
}

CString CDatabase::QuoteName(const char* lpszName) const {
  if (m_chIDQuote == ' ') return CString(lpszName);
  std::string quoted(1, m_chIDQuote);
  for (const char* p = lpszName; *p; ++p) {
    if (*p == m_chIDQuote) quoted += m_chIDQuote;
    quoted += *p;
  }
  quoted += m_chIDQuote;
  return CString(std::move(quoted));
}
