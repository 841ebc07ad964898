/*
 * Runs one query over ODBC and delivers its rows one at a time through DoFieldExchange, which is
 * run once for each operation with a CFieldExchange that says what to do. Opening connects if need
 * be, builds the SQL text, binds parameters, executes, describes and binds the result columns, and
 * fetches the first row; Move fetches the next. Flags, lengths, buffers and facts lie in arrays
 * indexed by the field's number in the exchange order, so each pass has to count the same fields.
 * Errors travel as CDBException, and a failed open closes the statement and drops the recordset's
 * own connection.
 */
#include "db/recordset.h"

#include <strings.h>
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// True when text is already a SELECT statement rather than a table name.
bool IsSelect(const std::string& text) {
  // White space must follow the keyword: "  select a" counts as a statement, while "SELECTED" and
  // a bare "SELECT" count as table names. The test for more than 6 remaining characters also keeps
  // text[i + 6] inside the text.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return text.size() - i > 6 && strncasecmp(text.c_str() + i, "SELECT", 6) == 0 &&
         std::isspace(static_cast<unsigned char>(text[i + 6]));
}

std::string SqlTypeName(SQLSMALLINT type) {
  switch (type) {
    case SQL_CHAR: return "CHAR";
    case SQL_VARCHAR: return "VARCHAR";
    case SQL_LONGVARCHAR: return "LONGVARCHAR";
    case SQL_WCHAR: return "WCHAR";
    case SQL_WVARCHAR: return "WVARCHAR";
    case SQL_WLONGVARCHAR: return "WLONGVARCHAR";
    case SQL_NUMERIC: return "NUMERIC";
    case SQL_DECIMAL: return "DECIMAL";
    case SQL_BIT: return "BIT";
    case SQL_TINYINT: return "TINYINT";
    case SQL_SMALLINT: return "SMALLINT";
    case SQL_INTEGER: return "INTEGER";
    case SQL_BIGINT: return "BIGINT";
    case SQL_REAL: return "REAL";
    case SQL_FLOAT: return "FLOAT";
    case SQL_DOUBLE: return "DOUBLE";
    // Dates and times have two codes each, the ODBC 2 one and the ODBC 3 one, and a driver may
    // report either.
    case SQL_DATE:
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TIME:
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return "TIMESTAMP";
    case SQL_BINARY: return "BINARY";
    case SQL_VARBINARY: return "VARBINARY";
    case SQL_LONGVARBINARY: return "LONGVARBINARY";
    // A type not listed still gets a readable answer: code 99 gives "number 99".
    default: return "number " + std::to_string(type);
  }
}

// The column kinds each exchange kind takes, as a person reads them.
const char* KindName(int dataType) {
  switch (dataType) {
    case AFX_RFX_BOOL: return "yes/no (BIT)";
    case AFX_RFX_INT: return "a 16-bit integer (SMALLINT)";
    case AFX_RFX_LONG: return "a 32-bit integer (INTEGER)";
    case AFX_RFX_DATE: return "a date (DATE, TIME or TIMESTAMP)";
    // Takes AFX_RFX_TEXT and also any other code, such as the 0 a CFieldInfo starts with.
    default:
      return "text (CHAR, VARCHAR, LONGVARCHAR, WCHAR, WVARCHAR, WLONGVARCHAR, NUMERIC or DECIMAL)";
  }
}

}  // namespace

// A null pDatabase is allowed: OpenQuery then makes a connection of the recordset's own.
CRecordset::CRecordset(CDatabase* pDatabase) : m_pDatabase(pDatabase) {}

// The statement is freed here, in the destructor's body, while an own connection still exists;
// members are destroyed afterwards.
CRecordset::~CRecordset() { Close(); }

// The open type and the options have no effect. FALSE comes back only when the recordset's own
// connection answers FALSE; other failures throw.
BOOL CRecordset::Open(UINT /*nOpenType*/, const char* lpszSQL, DWORD /*dwOptions*/) {
  try {
    return OpenQuery(lpszSQL);
  } catch (CDBException& e) {
    NameTableIn(e);
    // Rethrows the same object, so the context just added reaches the caller.
    throw;
  }
}

void CRecordset::NameTableIn(CDBException& error) {
  const std::string table = GetDefaultSQL().str();
  // A message that already holds the table's name, such as the one from DescribeKindMismatch, is
  // left as it is.
  if (table.empty() || error.GetErrorMessage().str().find(table) != std::string::npos) return;
  const char* lead = IsSelect(table) ? "While running \"" : "While reading the table \"";
  error.AddContext(CString(lead + table + "\"."));
}

BOOL CRecordset::OpenQuery(const char* lpszSQL) {
  assert(!IsOpen());
  if (m_pDatabase == nullptr) {
    // The recordset's own connection, made once and kept for its later opens.
    ownDatabase_ = std::make_unique<CDatabase>();
    try {
      if (!ownDatabase_->Open(nullptr, FALSE, FALSE, GetDefaultConnect())) {
        // m_pDatabase is still null here, so the next open tries to connect afresh.
        ownDatabase_.reset();
        return FALSE;
      }
    } catch (...) {
      ownDatabase_.reset();
      throw;
    }
    // Only borrowed from ownDatabase_; ReleaseOwnDatabase has to clear both together.
    m_pDatabase = ownDatabase_.get();
  }
  try {
    if (!m_pDatabase->IsOpen())
      throw CDBException(SQL_ERROR, CString("The database connection is not open."));
    try {
      converter_ = std::make_unique<telvane::db::Windows1252Converter>(sourceEncoding_);
    } catch (const std::runtime_error& e) {
      // An encoding the converter refuses is turned into the exception type that Open catches and
      // adds the table to.
      throw CDBException(SQL_ERROR, CString(e.what()));
    }
    // No statement exists yet to hold diagnostics, so a failure is read from the connection
    // handle.
    telvane::db::Check(statement_.Allocate(m_pDatabase->m_hdbc), SQL_HANDLE_DBC,
                       m_pDatabase->m_hdbc);
    m_hstmt = statement_.Get();
    // A timeout of 0 leaves the driver's default. The number itself travels in the pointer
    // argument, and the result is not checked, so a driver without this attribute does not stop
    // the open.
    if (const DWORD seconds = m_pDatabase->GetQueryTimeout(); seconds > 0) {
      SQLSetStmtAttr(m_hstmt, SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(seconds)), 0);
    }
    // Parameter flags set before opening (a NULL parameter) are kept.
    if (fieldFlags_.size() != m_nFields || paramFlags_.size() != m_nParams) AllocateFieldState();
    std::fill(fieldFlags_.begin(), fieldFlags_.end(), std::uint8_t{0});

    // The statement: the SELECT given, or the bound columns of the table in
    // exchange order (every field marked dirty, then their names). Read-only
    // recordsets see only these operations, BindFieldToColumn, Fixup after
    // each fetch, and SetFieldNull when the result has no row.
    std::string base = lpszSQL ? lpszSQL : GetDefaultSQL().str();
    if (IsSelect(base)) {
      m_strSQL = base;
    } else {
      // Without a target member the request concerns every result column. This pass has to come
      // before the Name pass, which appends dirty fields only.
      CFieldExchange dirty(CFieldExchange::SetFieldDirty, this);
      dirty.m_bField = TRUE;
      Exchange(dirty);
      CString columns;
      CFieldExchange names(CFieldExchange::Name, this);
      names.m_pstr = &columns;
      names.m_lpszSeparator = ",";
      Exchange(names);
      std::string& list = columns.str();
      // A separator follows each name, the last one too: "ID,NAME," becomes "ID,NAME".
      if (!list.empty() && list.back() == ',') list.pop_back();
      m_strSQL = CString("SELECT ") + columns + " FROM " + base.c_str();
    }
    // For table T with a filter and a sort the text ends up as "SELECT ID,NAME FROM T WHERE ID=?
    // ORDER BY NAME"; SQL wants the two clauses in this order.
    if (!m_strFilter.IsEmpty()) m_strSQL += CString(" WHERE ") + m_strFilter;
    if (!m_strSort.IsEmpty()) m_strSQL += CString(" ORDER BY ") + m_strSort;

    // Has to precede the execution, which reads the parameter values from the bound addresses.
    if (m_nParams > 0) {
      CFieldExchange bind(CFieldExchange::BindParam, this);
      bind.m_hstmt = m_hstmt;
      Exchange(bind);
    }
    SQLRETURN rc =
        SQLExecDirect(m_hstmt, reinterpret_cast<SQLCHAR*>(m_strSQL.str().data()), SQL_NTS);
    // A statement that touches no row answers SQL_NO_DATA; what it lacks in
    // result columns is found out below.
    if (rc != SQL_NO_DATA) CheckStmt(rc);

    SQLSMALLINT count = 0;
    rc = SQLNumResultCols(m_hstmt, &count);
    CheckStmt(rc);
    // Fields are bound by position, so each needs a column; further columns are allowed and stay
    // unbound. A statement without a result has 0 columns and fails here as soon as one field is
    // expected.
    if (static_cast<UINT>(count) < m_nFields) ThrowDBException(AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH);
    // Filled before the binding pass because DescribeKindMismatch looks up the column's type here.
    // Column 1 goes to index 0.
    columns_.assign(static_cast<std::size_t>(count), ColumnInfo{});
    for (SQLSMALLINT i = 1; i <= count; ++i)
      DescribeColumn(static_cast<SQLUSMALLINT>(i), columns_[static_cast<std::size_t>(i - 1)]);

    CFieldExchange bind(CFieldExchange::BindFieldToColumn, this);
    try {
      Exchange(bind);
    } catch (const CDBException& e) {
      // The layer's text alone does not say which column is wrong.
      if (e.m_nRetCode != AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH || bind.m_nFields == 0) throw;
      // The exception broke off the pass at the offending field, so the count reached is its
      // number: 3 when the third column does not fit.
      throw CDBException(e.m_nRetCode,
                         e.m_strError + "\n" + DescribeKindMismatch(bind.m_nFields).c_str());
    }

    m_bBOF = m_bEOF = FALSE;
    // The first row is fetched as part of opening, so a caller reads it before the first Move.
    // Both flags TRUE mean an empty result.
    if (!FetchRow()) {
      m_bBOF = m_bEOF = TRUE;
      CFieldExchange null(CFieldExchange::SetFieldNull, this);
      null.m_bField = TRUE;
      Exchange(null);
    }
  } catch (...) {
    // A failed open leaves no own connection behind: whatever went wrong,
    // the next open starts from a new one.
    Close();
    // Comes after Close, since the statement has to be freed before the connection it was
    // allocated on.
    ReleaseOwnDatabase();
    throw;
  }
  return TRUE;
}

void CRecordset::DescribeColumn(SQLUSMALLINT nColumn, ColumnInfo& info) {
  SQLCHAR name[256];
  SQLSMALLINT nameLength = 0;
  CheckStmt(SQLDescribeCol(m_hstmt, nColumn, name, sizeof name, &nameLength, &info.nSQLType,
                           &info.nPrecision, &info.nScale, &info.nNullable));
  info.name = reinterpret_cast<const char*>(name);
}

// Runs a fresh pass to learn the field's name and data type. nField is 1-based while CFieldInfo
// counts from 0, so field 3 is asked for as 2.
std::string CRecordset::DescribeKindMismatch(UINT nField) {
  CFieldInfo info;
  info.nField = static_cast<int>(nField) - 1;
  CFieldExchange fx(CFieldExchange::GetFieldInfoOrdinal, this);
  fx.m_pfi = &info;
  Exchange(fx);
  const ColumnInfo* column = GetColumnInfo(static_cast<int>(nField));
  // The column as the program asks for it: a driver may report it otherwise
  // (PostgreSQL folds unquoted names to lower case).
  const std::string name = !info.strName.str().empty() ? info.strName.str()
                           : column != nullptr         ? column->name
                                                       : std::string();
  // Reads, for example: The column "AGE" of "PERSON" is of the SQL type VARCHAR; it is read as a
  // 16-bit integer (SMALLINT).
  std::string text = "The column \"" + name + "\" of \"" + GetDefaultSQL().str() +
                     "\" is of the SQL type " +
                     (column != nullptr ? SqlTypeName(column->nSQLType) : std::string("unknown")) +
                     "; it is read as " + KindName(info.nDataType) + ".";
  return text;
}

// May be called repeatedly or without an open statement. m_hstmt is a copy of the owned handle and
// has to be cleared along with it. An own connection is kept for the next open unless it was noted
// as lost.
void CRecordset::Close() {
  statement_.Reset();
  m_hstmt = SQL_NULL_HSTMT;
  converter_.reset();
  m_bBOF = m_bEOF = TRUE;
  if (connectionLost_) ReleaseOwnDatabase();
}

// Call it only once the statement is freed. A connection passed in by the caller is left alone;
// for an own one, the null m_pDatabase makes the next open connect again.
void CRecordset::ReleaseOwnDatabase() {
  connectionLost_ = false;
  if (ownDatabase_) {
    ownDatabase_.reset();
    m_pDatabase = nullptr;
  }
}

void CRecordset::Move(long nRows) {
  assert(IsOpen());
  assert(nRows == 1);
  (void)nRows;
  try {
    // Stepping past the last row only sets m_bEOF; the Move after that throws. On an empty result
    // the first Move already throws.
    if (m_bEOF) ThrowDBException(AFX_SQL_ERROR_NO_DATA_FOUND);
    if (FetchRow()) {
      m_bBOF = FALSE;
    } else {
      m_bEOF = TRUE;
    }
  } catch (CDBException& e) {
    NameTableIn(e);
    throw;
  }
}

bool CRecordset::FetchRow() {
  // Cleared before the fetch, so no facts of the previous row remain when there is no further row
  // or the fetch fails.
  std::fill(fieldFacts_.begin(), fieldFacts_.end(), FieldFacts{});
  SQLRETURN rc = SQLFetch(m_hstmt);
  if (rc == SQL_NO_DATA) return false;
  CheckStmt(rc);
  // Fixup sets the null flag of each NULL column; start the row with none.
  for (auto& flags : fieldFlags_)
    flags = static_cast<std::uint8_t>(flags & ~AFX_SQL_FIELD_FLAG_NULL);
  CFieldExchange fixup(CFieldExchange::Fixup, this);
  Exchange(fixup);
  // Waits until the Fixup pass is complete, so the handler runs when all fields of the row are
  // done.
  if (longTextHandler_) {
    for (const FieldFacts& facts : fieldFacts_)
      if (facts.longText) longTextHandler_(*facts.longText);
  }
  return true;
}

// Wipes all flags, including NULL marks on parameters, so it runs only when the counts have
// changed. Pointers from GetFieldLength can go stale here.
void CRecordset::AllocateFieldState() {
  fieldLengths_.assign(m_nFields, 0);
  paramLengths_.assign(m_nParams, 0);
  fieldFlags_.assign(m_nFields, 0);
  paramFlags_.assign(m_nParams, 0);
  fieldBuffers_.resize(m_nFields);
  paramBuffers_.resize(m_nParams);
  fieldFacts_.assign(m_nFields, FieldFacts{});
  fieldMembers_.assign(m_nFields, nullptr);
}

void CRecordset::Exchange(CFieldExchange& fx) {
  // Allocating on demand lets SetFieldNull mark a parameter before the recordset is opened.
  if (fieldFlags_.size() != m_nFields || paramFlags_.size() != m_nParams) AllocateFieldState();
  DoFieldExchange(&fx);
  assert(fx.m_nFields == m_nFields && "m_nFields must count the exchange calls for result columns");
  assert(fx.m_nParams == m_nParams && "m_nParams must count the exchange calls for parameters");
}

std::string CRecordset::GetFieldName(const void* pv) {
  CFieldInfo info;
  info.pv = const_cast<void*>(pv);
  CFieldExchange fx(CFieldExchange::GetFieldInfoValue, this);
  fx.m_pfi = &info;
  Exchange(fx);
  // A member that no exchange call names gives the empty text.
  return info.pv == pv && fx.m_bFieldFound ? info.strName.str() : std::string();
}

BOOL CRecordset::IsFieldNull(void* pv) {
  // The answer in m_bField starts as FALSE and stays so when no field matches pv.
  CFieldExchange fx(CFieldExchange::IsFieldNull, this, pv);
  Exchange(fx);
  return fx.m_bField;
}

BOOL CRecordset::IsFieldDirty(void* pv) {
  CFieldExchange fx(CFieldExchange::IsFieldDirty, this, pv);
  Exchange(fx);
  return fx.m_bField;
}

// A null pv concerns all result columns but no parameters.
void CRecordset::SetFieldNull(void* pv, BOOL bNull) {
  CFieldExchange fx(CFieldExchange::SetFieldNull, this, pv);
  fx.m_bField = bNull;
  Exchange(fx);
}

void CRecordset::SetFieldDirty(void* pv, BOOL bDirty) {
  CFieldExchange fx(CFieldExchange::SetFieldDirty, this, pv);
  fx.m_bField = bDirty;
  Exchange(fx);
}

void CRecordset::CheckStmt(RETCODE nRetCode, HSTMT hstmt) {
  if (!telvane::db::Succeeded(nRetCode)) ThrowDBException(nRetCode, hstmt);
}

void CRecordset::CheckBinding(RETCODE nRetCode, HSTMT hstmt) {
  // Stricter than CheckStmt: anything but SQL_SUCCESS throws, so SQL_SUCCESS_WITH_INFO does too.
  if (nRetCode != SQL_SUCCESS) ThrowDBException(nRetCode, hstmt);
}

void CRecordset::ThrowDBException(RETCODE nRetCode, HSTMT hstmt) {
  // Codes from 1000 up are the database layer's own (ODBC's are far smaller, SQL_NO_DATA being
  // 100), so no handle holds diagnostics for them.
  if (nRetCode >= 1000) throw CDBException(nRetCode, SQL_HANDLE_STMT, SQL_NULL_HANDLE);
  if (hstmt == SQL_NULL_HSTMT) hstmt = m_hstmt;
  if (hstmt != SQL_NULL_HSTMT) {
    CDBException error(nRetCode, SQL_HANDLE_STMT, hstmt);
    // An empty SQLSTATE means the statement had nothing to report; the connection is then asked
    // instead, if there is one.
    if (!error.m_strSQLState.IsEmpty() || m_pDatabase == nullptr) {
      NoteConnectionError(error);
      throw error;
    }
  }
  if (m_pDatabase != nullptr && m_pDatabase->m_hdbc != SQL_NULL_HDBC) {
    CDBException error(nRetCode, SQL_HANDLE_DBC, m_pDatabase->m_hdbc);
    NoteConnectionError(error);
    throw error;
  }
  throw CDBException(nRetCode, SQL_HANDLE_STMT, SQL_NULL_HANDLE);
}

void CRecordset::NoteConnectionError(const CDBException& error) {
  if (!ownDatabase_) return;
  // SQLSTATE class 08 is a connection exception. (The connection attribute
  // that tells a dead connection is no option an ODBC 2 driver knows.)
  if (error.m_strSQLState.str().rfind("08", 0) == 0) connectionLost_ = true;
}

SQLLEN* CRecordset::GetFieldLength(CFieldExchange* pFX) {
  UINT n = pFX->CurrentField();
  assert(n >= 1);
  if (pFX->m_nFieldType == CFieldExchange::param) {
    assert(n <= paramLengths_.size());
    // Numbers count from 1, separately for parameters and columns, so number 1 of either kind is
    // at index 0 of its own array.
    return &paramLengths_[n - 1];
  }
  assert(n <= fieldLengths_.size());
  return &fieldLengths_[n - 1];
}

CRecordset::FieldBuffer& CRecordset::GetFieldBuffer(CFieldExchange* pFX) {
  UINT n = pFX->CurrentField();
  assert(n >= 1);
  if (pFX->m_nFieldType == CFieldExchange::param) return paramBuffers_.at(n - 1);
  return fieldBuffers_.at(n - 1);
}

BOOL CRecordset::IsFieldFlagNull(UINT nField, UINT nFieldType) const {
  const auto& flags = nFieldType == CFieldExchange::param ? paramFlags_ : fieldFlags_;
  assert(nField >= 1 && nField <= flags.size());
  return (flags[nField - 1] & AFX_SQL_FIELD_FLAG_NULL) != 0;
}

BOOL CRecordset::IsFieldFlagDirty(UINT nField, UINT nFieldType) const {
  const auto& flags = nFieldType == CFieldExchange::param ? paramFlags_ : fieldFlags_;
  assert(nField >= 1 && nField <= flags.size());
  return (flags[nField - 1] & AFX_SQL_FIELD_FLAG_DIRTY) != 0;
}

void CRecordset::SetFieldFlags(UINT nField, std::uint8_t bFlags, UINT nFieldType) {
  auto& flags = nFieldType == CFieldExchange::param ? paramFlags_ : fieldFlags_;
  assert(nField >= 1 && nField <= flags.size());
  // Adds to what is set: NULL (0x2) on a dirty field (0x1) gives 0x3, and ClearFieldFlags with 0x2
  // brings back 0x1.
  flags[nField - 1] = static_cast<std::uint8_t>(flags[nField - 1] | bFlags);
}

void CRecordset::ClearFieldFlags(UINT nField, std::uint8_t bFlags, UINT nFieldType) {
  auto& flags = nFieldType == CFieldExchange::param ? paramFlags_ : fieldFlags_;
  assert(nField >= 1 && nField <= flags.size());
  flags[nField - 1] = static_cast<std::uint8_t>(flags[nField - 1] & ~bFlags);
}

CRecordset::FieldFacts& CRecordset::GetCurrentFieldFacts(CFieldExchange* pFX) {
  assert(pFX->m_nFieldType == CFieldExchange::outputColumn);
  return fieldFacts_.at(pFX->CurrentField() - 1);
}

const CRecordset::FieldFacts* CRecordset::GetFieldFacts(const void* pv) const {
  // Entries of fields not yet bound are null, so a null pv would match one of them. The facts
  // found are those of the current row and change with the next fetch.
  if (pv == nullptr) return nullptr;
  for (std::size_t i = 0; i < fieldMembers_.size() && i < fieldFacts_.size(); ++i)
    if (fieldMembers_[i] == pv) return &fieldFacts_[i];
  return nullptr;
}

// ODBC keeps both addresses and writes through them at each SQLFetch, so target and plLength have
// to stay in place while the column is bound. The member's address is recorded for GetFieldFacts.
void CRecordset::BindFieldColumn(CFieldExchange* pFX, const void* pv, SQLSMALLINT nCType,
                                 void* target, SQLLEN cbTarget, SQLLEN* plLength) {
  assert(pFX->m_nFieldType == CFieldExchange::outputColumn);
  const UINT nField = pFX->CurrentField();
  SQLRETURN rc =
      SQLBindCol(m_hstmt, static_cast<SQLUSMALLINT>(nField), nCType, target, cbTarget, plLength);
  CheckStmt(rc);
  fieldMembers_.at(nField - 1) = pv;
}

// Makes a converter when there is none, as before an open or after Close; OpenQuery replaces it
// with a new one.
telvane::db::Windows1252Converter& CRecordset::GetTextConverter() {
  if (!converter_)
    converter_ = std::make_unique<telvane::db::Windows1252Converter>(sourceEncoding_);
  return *converter_;
}

const CRecordset::ColumnInfo* CRecordset::GetColumnInfo(int nColumn) const {
  // Column numbers start at 1; 0 and numbers beyond the result give null. Close leaves the
  // descriptions, so they last until the next open replaces them.
  if (nColumn < 1 || static_cast<std::size_t>(nColumn) > columns_.size()) return nullptr;
  return &columns_[static_cast<std::size_t>(nColumn - 1)];
}
