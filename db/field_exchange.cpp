/*
 * Carries out one operation on the members of a recordset, one member at a time. SetFieldType says
 * whether the members that follow are result columns or parameters, IsFieldType counts the member
 * and tells whether the operation concerns it, and Default does the work under the member's
 * number. Columns are matched by that number and not by name, so the order of the members has to
 * follow the order of the columns. Searches and flag requests report through m_bFieldFound that a
 * member matched.
 */
#include "db/field_exchange.h"

#include <cassert>

#include "db/recordset.h"

namespace {

// The SQL type a parameter is declared with, chosen from the C type of its buffer alone; a type
// not listed, SQL_C_CHAR included, goes out as SQL_VARCHAR.
int SqlTypeOfCType(int nCType) {
  switch (nCType) {
    case SQL_C_BIT: return SQL_BIT;
    case SQL_C_SHORT: return SQL_SMALLINT;
    case SQL_C_LONG: return SQL_INTEGER;
    case SQL_C_TIMESTAMP: return SQL_TIMESTAMP;
    default: return SQL_VARCHAR;
  }
}

int DataTypeOfCType(int nCType) {
  switch (nCType) {
    case SQL_C_BIT: return AFX_RFX_BOOL;
    case SQL_C_SHORT: return AFX_RFX_INT;
    case SQL_C_LONG: return AFX_RFX_LONG;
    case SQL_C_TIMESTAMP: return AFX_RFX_DATE;
    default: return AFX_RFX_TEXT;
  }
}

}  // namespace

CFieldExchange::CFieldExchange(UINT nOperation, CRecordset* prs, void* pvField)
    : m_nOperation(nOperation), m_prs(prs), m_pvField(pvField) {
  assert(prs != nullptr);
}

void CFieldExchange::SetFieldType(UINT nFieldType) {
  assert(nFieldType == outputColumn || nFieldType == param);
  m_nFieldType = nFieldType;
}

// The count advances before the operation is looked at, even when the answer is FALSE, so a
// skipped member still takes its number. Columns and parameters count apart: from zero, the
// sequence column, parameter, column gets 1, 1, 2.
BOOL CFieldExchange::IsFieldType(UINT* pnField) {
  assert(m_nFieldType == outputColumn || m_nFieldType == param);
  *pnField = m_nFieldType == param ? ++m_nParams : ++m_nFields;
  switch (m_nOperation) {
    case BindParam: return m_nFieldType == param;
    case SetFieldDirty:
    case SetFieldNull:
    case IsFieldDirty:
    case IsFieldNull:
    case IsFieldNullable: return TRUE;
    default: return m_nFieldType == outputColumn;
  }
}

// Each out pointer may be null. Without information on the column the nullability is unknown,
// which IsFieldNullable below counts as nullable.
int CFieldExchange::GetColumnType(int nColumn, UINT* pcbPrecision, int* pnScale,
                                  int* pnNullable) const {
  const CRecordset::ColumnInfo* info = m_prs->GetColumnInfo(nColumn);
  if (info == nullptr) {
    if (pcbPrecision) *pcbPrecision = 0;
    if (pnScale) *pnScale = 0;
    if (pnNullable) *pnNullable = SQL_NULLABLE_UNKNOWN;
    return SQL_UNKNOWN_TYPE;
  }
  if (pcbPrecision) *pcbPrecision = static_cast<UINT>(info->nPrecision);
  if (pnScale) *pnScale = info->nScale;
  if (pnNullable) *pnNullable = info->nNullable;
  return info->nSQLType;
}

void CFieldExchange::Default(const char* szName, void* pv, SQLLEN* plLength, int nCType,
                             UINT cbValue, UINT cbPrecision) {
  UINT nField = CurrentField();
  // The targeted requests concern one member, or every result column.
  bool targeted = IsNullTarget(pv);
  switch (m_nOperation) {
    case BindParam: {
      *plLength =
          m_prs->IsFieldFlagNull(nField, param) ? SQL_NULL_DATA : static_cast<SQLLEN>(cbValue);
      // The driver keeps the addresses pv and plLength and reads them when the statement runs, so
      // both have to stay in place until then.
      SQLRETURN rc = SQLBindParameter(m_hstmt, static_cast<SQLUSMALLINT>(nField), SQL_PARAM_INPUT,
                                      static_cast<SQLSMALLINT>(nCType),
                                      static_cast<SQLSMALLINT>(SqlTypeOfCType(nCType)), cbPrecision,
                                      0, pv, static_cast<SQLLEN>(cbValue), plLength);
      m_prs->CheckBinding(rc, m_hstmt);
      break;
    }
    case BindFieldToColumn:
      m_prs->BindFieldColumn(this, pv, static_cast<SQLSMALLINT>(nCType), pv,
                             static_cast<SQLLEN>(cbValue), plLength);
      break;
    case Fixup:
      if (*plLength == SQL_NULL_DATA)
        m_prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, m_nFieldType);
      break;
    case Name:
      if (m_prs->IsFieldFlagDirty(nField, m_nFieldType)) {
        *m_pstr += szName;
        *m_pstr += m_lpszSeparator;
      }
      break;
    // A dirty field gives its quoted name and "=" here and the "?" with the separator in the next
    // case; both test the same flag, so a clean field adds nothing.
    case NameValue:
      if (m_prs->IsFieldFlagDirty(nField, m_nFieldType)) {
        *m_pstr += m_prs->m_pDatabase->QuoteName(szName);
        *m_pstr += "=";
      }
      [[fallthrough]];
    case Value:
      if (m_prs->IsFieldFlagDirty(nField, m_nFieldType)) {
        // Text goes out up to its NUL; other values by their size.
        if (m_prs->IsFieldFlagNull(nField, m_nFieldType)) {
          *plLength = SQL_NULL_DATA;
        } else {
          *plLength = nCType == SQL_C_CHAR ? SQL_NTS : static_cast<SQLLEN>(cbValue);
        }
        *m_pstr += "?";
        *m_pstr += m_lpszSeparator;
        // Markers are numbered by the "?" written, not by field: with only fields 1 and 3 dirty,
        // field 3 is marker 2, while its type is still looked up as column 3.
        ++m_nParamFields;
        // The outcome is not examined here: the statement's execution reports.
        SQLSetParam(m_hstmt, static_cast<SQLUSMALLINT>(m_nParamFields),
                    static_cast<SQLSMALLINT>(nCType),
                    static_cast<SQLSMALLINT>(GetColumnType(static_cast<int>(nField))), cbPrecision,
                    0, pv, plLength);
      }
      break;
    // For the two Set requests m_bField is an input, the state the flag is to take.
    case SetFieldDirty:
      if (targeted) {
        if (m_bField) {
          m_prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_DIRTY, m_nFieldType);
        } else {
          m_prs->ClearFieldFlags(nField, AFX_SQL_FIELD_FLAG_DIRTY, m_nFieldType);
        }
        m_bFieldFound = TRUE;
      }
      break;
    case SetFieldNull:
      if (targeted) {
        if (m_bField) {
          m_prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, m_nFieldType);
          *plLength = SQL_NULL_DATA;
        } else {
          m_prs->ClearFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, m_nFieldType);
          *plLength = static_cast<SQLLEN>(cbValue);
        }
        m_bFieldFound = TRUE;
      }
      break;
    // For the Is requests m_bField is the answer. It is only raised here, never lowered, so over
    // several columns TRUE means at least one of them.
    case IsFieldDirty:
      if (targeted) {
        if (m_prs->IsFieldFlagDirty(nField, m_nFieldType)) m_bField = TRUE;
        m_bFieldFound = TRUE;
      }
      break;
    case IsFieldNull:
      if (targeted) {
        if (m_prs->IsFieldFlagNull(nField, m_nFieldType)) m_bField = TRUE;
        m_bFieldFound = TRUE;
      }
      break;
    case IsFieldNullable:
      if (targeted) {
        int nullable = SQL_NULLABLE_UNKNOWN;
        // A parameter has no result column to ask about, so it stays unknown and counts as
        // nullable.
        if (m_nFieldType == outputColumn)
          GetColumnType(static_cast<int>(nField), nullptr, nullptr, &nullable);
        if (nullable != SQL_NO_NULLS) m_bField = TRUE;
        m_bFieldFound = TRUE;
      }
      break;
    // A search by address sets the index of the matching member and falls through, where the index
    // test then holds. The index counts from 0 and nField from 1, so column 3 has index 2.
    case GetFieldInfoValue:
      if (m_pfi->pv != pv) break;
      m_pfi->nField = static_cast<int>(nField) - 1;
      [[fallthrough]];
    case GetFieldInfoOrdinal:
      if (m_pfi->nField != static_cast<int>(nField) - 1) break;
      assert(!m_bFieldFound && "a field is found only once per search");
      m_pfi->nDataType = DataTypeOfCType(nCType);
      m_pfi->strName = szName;
      m_pfi->pv = pv;
      m_pfi->dwSize = cbValue;
      m_bFieldFound = TRUE;
      break;
    case MarkForAddNew:
    case MarkForUpdate:
    case StoreField:
    case LoadField:
    default:
      // Nothing to do on a read-only recordset: no edit buffer is kept.
      break;
  }
}
