// CRecordset: a read-only result of one table (or SELECT), fetched forward
// row by row into the column members of a derived class. The derived class
// names the connect string (GetDefaultConnect), the table (GetDefaultSQL)
// and its bound columns (DoFieldExchange); this class connects, forms and
// runs the query, binds, fetches and keeps the per-field indicator slots and
// status flags. A recordset constructed without a database makes its own
// connection when first opened and keeps it for its later opens (Close ends
// the query only); the connection goes with the recordset, or at the failed
// open or lost connection after which the next open connects anew.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/db_exception.h"
#include "db/field_exchange.h"
#include "db/odbc.h"
#include "db/text_encoding.h"
#include "framework/cstring.h"
#include "framework/win_types.h"

class CRecordset {
 public:
  enum OpenType : UINT { dynaset = 0, snapshot = 1, forwardOnly = 2 };
  enum OpenOptions : DWORD { none = 0, readOnly = 0x4 };

  explicit CRecordset(CDatabase* pDatabase = nullptr);
  virtual ~CRecordset();
  CRecordset(const CRecordset&) = delete;
  CRecordset& operator=(const CRecordset&) = delete;

  // Runs "SELECT <bound columns> FROM <table>[ WHERE <filter>][ ORDER BY
  // <sort>]" (or the SELECT given, with filter and sort added) and fetches
  // the first row. Returns FALSE, raising nothing, when no connection was
  // chosen; raises CDBException on every other failure. The errors of Open
  // and Move keep their own text and name the table (GetDefaultSQL) in a
  // line of their context unless the text names it already.
  virtual BOOL Open(UINT nOpenType = snapshot, const char* lpszSQL = nullptr,
                    DWORD dwOptions = none);
  virtual void Close();
  BOOL IsOpen() const { return m_hstmt != SQL_NULL_HSTMT; }

  // An empty result is at once at its beginning and at its end.
  BOOL IsBOF() const { return m_bBOF; }
  BOOL IsEOF() const { return m_bEOF; }
  // Fetches the next row; at the end sets EOF and leaves the members as
  // they are. Moving on from EOF raises CDBException.
  void MoveNext() { Move(1); }
  // Only forward by one row: the recordsets are read front to back.
  virtual void Move(long nRows);

  // A text longer than its field: its column, its length in characters
  // (when the driver told it) and how many the field takes.
  struct LongText {
    std::string column;
    std::optional<std::size_t> chars;
    UINT limit = 0;
  };
  // What a fetch does with a text longer than its field: without a handler
  // it fails with "Data truncated" (AFX_SQL_ERROR_DATA_TRUNCATED), naming
  // the column and the lengths; with one, the member holds the text's first
  // characters (as many as fit), the field's facts hold the LongText, and
  // the handler is called with it once the whole row is fetched (so that it
  // can read the row's other members). An empty handler restores the failure.
  using LongTextHandler = std::function<void(const LongText&)>;
  void SetLongTextHandler(LongTextHandler handler) { longTextHandler_ = std::move(handler); }
  bool NotesLongTexts() const { return static_cast<bool>(longTextHandler_); }

  // What the driver delivered for one bound field of the current row.
  struct FieldFacts {
    int replacedChars = 0;  // text: characters Windows-1252 cannot hold, stored as '?'
    bool heldNul = false;   // text: the value held a NUL byte
    // yes/no: how the driver's value was read (kNone: NULL, or no yes/no).
    // kPlain: 0, 1 or -1 (as a number, its text, or one raw byte 0 or 1);
    // kWord: true/false, yes/no or on/off in any case, read as it says;
    // kOtherNumber: any other number, yes unless it is 0; kOtherText: any
    // other text, no.
    enum class YesNo { kNone, kPlain, kWord, kOtherNumber, kOtherText } yesNo = YesNo::kNone;
    // date: kTimeOnly is a time of day without a date (the member holds year,
    // month and day 0 and that time).
    enum class Date { kNone, kValid, kNull, kUnreadable, kTimeOnly } date = Date::kNone;
    // The driver's text (in Windows-1252) of a date that could not be read
    // or is a time of day alone, or of a yes/no value that is not plain;
    // ending in "..." when only its beginning was read.
    std::string sourceText;
    std::optional<LongText>
        longText;  // text: longer than the field (noted, see SetLongTextHandler)
  };
  // The facts of the field whose member is at pv; null for no such field.
  // Every fetch starts them anew (also the one that finds the end); the
  // field's exchange function fills them in as it fixes the member up.
  const FieldFacts* GetFieldFacts(const void* pv) const;

  // The column name of the field whose member is at pv, as the exchange
  // binds it; empty for no such field.
  std::string GetFieldName(const void* pv);

  // Status of the field whose member is at pv (nullptr: any result column).
  BOOL IsFieldNull(void* pv);
  BOOL IsFieldDirty(void* pv);
  void SetFieldNull(void* pv, BOOL bNull = TRUE);
  void SetFieldDirty(void* pv, BOOL bDirty = TRUE);

  virtual CString GetDefaultConnect() { return CString("ODBC;"); }
  virtual CString GetDefaultSQL() = 0;
  virtual void DoFieldExchange(CFieldExchange* pFX) = 0;

  // Raises CDBException for nRetCode as ThrowDBException does unless it is
  // a success (telvane::db::Succeeded). SQL_NO_DATA is tested for before
  // where a call may answer it.
  void CheckStmt(RETCODE nRetCode, HSTMT hstmt = SQL_NULL_HSTMT);
  // The same for binding a parameter, where SQL_SUCCESS_WITH_INFO fails
  // too: a driver answers so when it changed the binding asked for (its type,
  // size or precision), and the value would not go out as the member holds it.
  void CheckBinding(RETCODE nRetCode, HSTMT hstmt);
  // Raises CDBException for nRetCode (ODBC return code or the layer's own
  // code) with the diagnostics of hstmt, else of this recordset's statement
  // and connection.
  [[noreturn]] void ThrowDBException(RETCODE nRetCode, HSTMT hstmt = SQL_NULL_HSTMT);

  // The text of the query last run.
  const CString& GetSQL() const { return m_strSQL; }

  // Per-field state for the exchange functions: the indicator slot and a
  // byte buffer of the current field of pFX, and its status flags (1-based
  // field number within the kind).
  SQLLEN* GetFieldLength(CFieldExchange* pFX);
  struct FieldBuffer {
    std::vector<char> bytes;
    UINT nMaxChars = 0;
  };
  FieldBuffer& GetFieldBuffer(CFieldExchange* pFX);
  // The facts of the current field of pFX (a result column), for its
  // exchange function to fill in at Fixup.
  FieldFacts& GetCurrentFieldFacts(CFieldExchange* pFX);
  // Binds the current field of pFX (a result column) to cbTarget bytes at
  // target as C type nCType, with the indicator at plLength, and records pv
  // as the field's member for GetFieldFacts. Raises CDBException on failure.
  void BindFieldColumn(CFieldExchange* pFX, const void* pv, SQLSMALLINT nCType, void* target,
                       SQLLEN cbTarget, SQLLEN* plLength);
  BOOL IsFieldFlagNull(UINT nField, UINT nFieldType) const;
  BOOL IsFieldFlagDirty(UINT nField, UINT nFieldType) const;
  void SetFieldFlags(UINT nField, std::uint8_t bFlags, UINT nFieldType);
  void ClearFieldFlags(UINT nField, std::uint8_t bFlags, UINT nFieldType);
  // Names the encoding (an iconv name) the driver delivers this recordset's
  // text in, for the opens that follow; telvane::db::IsKnownTextEncoding
  // tells the names that work. An unknown one makes Open raise CDBException.
  void SetSourceTextEncoding(std::string iconvName) { sourceEncoding_ = std::move(iconvName); }
  // Converts the driver's text into Windows-1252 (set up by Open).
  telvane::db::Windows1252Converter& GetTextConverter();

  // Result column facts from the driver (1-based column number).
  struct ColumnInfo {
    std::string name;  // as the driver names the result column
    SQLSMALLINT nSQLType = 0;
    SQLULEN nPrecision = 0;
    SQLSMALLINT nScale = 0;
    SQLSMALLINT nNullable = SQL_NULLABLE_UNKNOWN;
  };
  const ColumnInfo* GetColumnInfo(int nColumn) const;
  // Asks the driver for the facts of result column nColumn of the query just
  // run (SQLDescribeCol); the exchange functions judge the column's kind by
  // them. Raises CDBException on failure.
  virtual void DescribeColumn(SQLUSMALLINT nColumn, ColumnInfo& info);

  CString m_strFilter;
  CString m_strSort;
  UINT m_nFields = 0;
  UINT m_nParams = 0;
  HSTMT m_hstmt = SQL_NULL_HSTMT;
  CDatabase* m_pDatabase;

 private:
  BOOL OpenQuery(const char* lpszSQL);
  // Adds the line naming GetDefaultSQL() to error unless its text has it.
  void NameTableIn(CDBException& error);
  void AllocateFieldState();
  // Runs one exchange operation over every field.
  void Exchange(CFieldExchange& fx);
  // Fetches a row; false at the end of the result.
  bool FetchRow();
  // What a result column's kind does not match: the column, its SQL type
  // and the kind the field's exchange reads (1-based field number).
  std::string DescribeKindMismatch(UINT nField);
  // Drops the recordset's own connection (if it has one).
  void ReleaseOwnDatabase();
  // Marks the own connection for release at Close when error says it is gone.
  void NoteConnectionError(const CDBException& error);

  LongTextHandler longTextHandler_;
  std::unique_ptr<CDatabase> ownDatabase_;
  bool connectionLost_ = false;  // the own connection failed; released at Close
  telvane::db::StmtHandle statement_;
  std::string sourceEncoding_ = telvane::db::kDefaultSourceTextEncoding;
  std::unique_ptr<telvane::db::Windows1252Converter> converter_;
  std::vector<ColumnInfo> columns_;
  std::vector<SQLLEN> fieldLengths_;
  std::vector<SQLLEN> paramLengths_;
  std::vector<std::uint8_t> fieldFlags_;
  std::vector<std::uint8_t> paramFlags_;
  std::vector<FieldBuffer> fieldBuffers_;
  std::vector<FieldBuffer> paramBuffers_;
  std::vector<FieldFacts> fieldFacts_;
  std::vector<const void*> fieldMembers_;  // each result field's member, from its binding
  CString m_strSQL;
  BOOL m_bBOF = TRUE;
  BOOL m_bEOF = TRUE;
};

namespace telvane::db {

// Closes a recordset that is still open when its user is left, whether by a
// return or by an error, so that a later open can run.
class CloseOnExit {
 public:
  explicit CloseOnExit(CRecordset* set) : set_(set) {}
  ~CloseOnExit() {
    if (set_->IsOpen()) set_->Close();
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  CRecordset* set_;
};

}  // namespace telvane::db
