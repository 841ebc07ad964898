// CDatabase: one connection to an ODBC data source, made from a connect
// string through the driver manager without ever prompting (there is no
// window to prompt from). Owns its environment and connection handles.
#pragma once

#include "db/odbc.h"
#include "framework/cstring.h"
#include "framework/win_types.h"

class CDatabase {
 public:
  CDatabase();
  virtual ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Connects. lpszConnect is an ODBC connect string, optionally led by the
  // marker "ODBC;", which is not passed on; lpszDSN, when given, adds
  // "DSN=<name>;". Returns TRUE when connected, FALSE when the driver manager
  // reports that no connection was chosen (nothing raised). Any other
  // failure, such as a data source that does not exist, raises CDBException
  // with the driver manager's diagnostic.
  virtual BOOL Open(const char* lpszDSN, BOOL bExclusive = FALSE, BOOL bReadOnly = FALSE,
                    const char* lpszConnect = "ODBC;");
  virtual void Close();
  BOOL IsOpen() const { return m_bConnected; }

  // The system window that owns the driver manager's dialogs at the next
  // Open: with one, the driver manager may ask for what the connect string
  // leaves out (a data source, a password), and a cancelled dialog makes
  // Open return FALSE; without one (null, the default) it never asks.
  void SetDialogOwner(void* owner) { m_pDialogOwner = owner; }

  // The connect string the driver manager completed, with the "ODBC;" marker.
  const CString& GetConnect() const { return m_strConnect; }
  // The identifier quoted with the data source's quote character (doubled
  // inside), or unchanged when the source has none.
  CString QuoteName(const char* lpszName) const;
  // Whether the driver lets SQLGetData read a column bound with SQLBindCol
  // again (SQL_GETDATA_EXTENSIONS has SQL_GD_BOUND), an optional feature.
  BOOL CanGetBoundData() const { return m_bGetBoundData; }
  // The seconds a statement of this connection may run before the driver
  // ends it with a timeout (0, the default: no limit), set on every
  // statement a recordset opens from the next open on. A driver may not
  // take it (it then runs without one), which is not checked.
  void SetQueryTimeout(DWORD dwSeconds) { m_dwQueryTimeout = dwSeconds; }
  DWORD GetQueryTimeout() const { return m_dwQueryTimeout; }
  // Calls are synchronous here; kept for the checks of exchange functions.
  BOOL IsAsyncInProgress() const { return FALSE; }

  HDBC m_hdbc = SQL_NULL_HDBC;

 private:
  telvane::db::EnvHandle env_;
  telvane::db::ConnHandle conn_;
  BOOL m_bConnected = FALSE;
  CString m_strConnect;
  char m_chIDQuote = ' ';
  BOOL m_bGetBoundData = FALSE;
  void* m_pDialogOwner = nullptr;
  DWORD m_dwQueryTimeout = 0;
};
