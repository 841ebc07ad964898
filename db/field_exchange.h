// CFieldExchange: the context of one record-field-exchange operation. The
// recordset runs its DoFieldExchange once per operation; every exchange
// function (RFX_Text, RFX_Int, RFX_Long, RFX_Bool, and any of the program's
// own) then carries the operation out for its one field. Also the standard
// exchange functions.
#pragma once

#include <cstdint>

#include "db/odbc.h"
#include "framework/cstring.h"
#include "framework/win_types.h"

class CRecordset;

// Status flags kept per field and per field kind.
inline constexpr std::uint8_t AFX_SQL_FIELD_FLAG_DIRTY = 0x1;
inline constexpr std::uint8_t AFX_SQL_FIELD_FLAG_NULL = 0x2;

// Data type codes of the field-information record.
inline constexpr int AFX_RFX_BOOL = 1;
inline constexpr int AFX_RFX_INT = 3;
inline constexpr int AFX_RFX_LONG = 4;
inline constexpr int AFX_RFX_DATE = 8;
inline constexpr int AFX_RFX_TEXT = 10;

// What the standard exchange functions store for a NULL column.
inline constexpr short AFX_RFX_SHORT_PSEUDO_NULL = 0x7EE4;
inline constexpr std::int32_t AFX_RFX_LONG_PSEUDO_NULL = 0x4A4D4120;
inline constexpr BOOL AFX_RFX_BOOL_PSEUDO_NULL = 2;

// Answer of the field-information requests: which field, by 0-based number
// or by member address.
struct CFieldInfo {
  int nField = -1;
  CString strName;
  void* pv = nullptr;
  int nDataType = 0;
  DWORD dwSize = 0;
};

class CFieldExchange {
 public:
  enum RFX_Operation : UINT {
    BindParam = 0,          // bind a field as a statement parameter
    BindFieldToColumn = 1,  // bind a field to its result column
    Fixup = 2,              // after a fetch: NULL status and values
    MarkForAddNew = 3,
    MarkForUpdate = 4,
    Name = 5,       // append the column name (dirty fields)
    NameValue = 6,  // append "name=?" (dirty fields)
    Value = 7,      // append "?" and bind (dirty fields)
    SetFieldDirty = 8,
    SetFieldNull = 9,
    IsFieldDirty = 10,
    IsFieldNull = 11,
    IsFieldNullable = 12,
    StoreField = 13,
    LoadField = 14,
    GetFieldInfoValue = 15,
    GetFieldInfoOrdinal = 16,
  };
  enum FieldType : UINT { noFieldType = 0, outputColumn = 1, param = 2 };

  CFieldExchange(UINT nOperation, CRecordset* prs, void* pvField = nullptr);

  // Declares the kind of the exchange calls that follow.
  void SetFieldType(UINT nFieldType);
  // Counts the field of the current kind and yields its 1-based number
  // within that kind; FALSE when the operation does not concern this kind.
  BOOL IsFieldType(UINT* pnField);
  // The SQL type of result column nColumn (1-based), with its precision,
  // scale and nullability when asked for.
  int GetColumnType(int nColumn, UINT* pcbPrecision = nullptr, int* pnScale = nullptr,
                    int* pnNullable = nullptr) const;
  // The standard handling of the current operation for the current field.
  void Default(const char* szName, void* pv, SQLLEN* plLength, int nCType, UINT cbValue,
               UINT cbPrecision);
  // Whether a SetFieldNull request concerns the member at pv: it names that
  // member, or no member while the fields are result columns (all of them).
  bool IsNullTarget(const void* pv) const {
    return (m_pvField == nullptr && m_nFieldType == outputColumn) || m_pvField == pv;
  }
  // The 1-based number of the current field within the current kind.
  UINT CurrentField() const { return m_nFieldType == param ? m_nParams : m_nFields; }

  UINT m_nOperation;
  CRecordset* m_prs;
  UINT m_nFieldType = noFieldType;
  UINT m_nFields = 0;  // result columns counted so far in this pass
  UINT m_nParams = 0;  // parameters counted so far in this pass

  // Name, NameValue, Value: the SQL text under construction, the separator
  // to append after each entry, the running parameter number, and the
  // statement whose parameters are bound (also for BindParam).
  CString* m_pstr = nullptr;
  const char* m_lpszSeparator = ",";
  UINT m_nParamFields = 0;
  HSTMT m_hstmt = SQL_NULL_HSTMT;

  // SetFieldDirty, SetFieldNull and the IsField requests: the target field
  // (none: every result column), the requested state or the answer, and
  // whether a field answered.
  void* m_pvField;
  BOOL m_bField = FALSE;
  BOOL m_bFieldFound = FALSE;

  // GetFieldInfoValue, GetFieldInfoOrdinal.
  CFieldInfo* m_pfi = nullptr;
};

// Text column of SQL type SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_NUMERIC
// or SQL_DECIMAL, read as Windows-1252 text of at most nMaxLength characters
// (a NULL column: the empty text); the field's facts count the characters
// put in as "?" and note a NUL.
void RFX_Text(CFieldExchange* pFX, const char* szName, CString& value, int nMaxLength = 255,
              int nColumnType = SQL_VARCHAR);
// SQL_SMALLINT column (NULL: 32484).
void RFX_Int(CFieldExchange* pFX, const char* szName, short& value);
// SQL_INTEGER column (NULL: 1246576928).
void RFX_Long(CFieldExchange* pFX, const char* szName, std::int32_t& value);
// SQL_BIT column, read from the driver's text of it: FALSE for 0, TRUE for
// 1 and -1, and for a text export's words (true/false, yes/no, on/off) what
// they say; any other number is TRUE unless it is 0, any other text FALSE
// (NULL: 2). The field's facts say which of these the value was.
void RFX_Bool(CFieldExchange* pFX, const char* szName, BOOL& value);
