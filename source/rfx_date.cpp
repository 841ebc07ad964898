#include "source/rfx_date.h"

#include <cassert>

#include "platform/db/recordset.h"

namespace {

constexpr UINT kValueSize = sizeof(TIMESTAMP_STRUCT);  // 16
// The indicator of a present value (signed: it shares a slot with SQL_NULL_DATA).
constexpr SQLLEN kPresent = static_cast<SQLLEN>(kValueSize);
constexpr UINT kPrecision = 23;

}  // namespace

bool IsPseudoNullDate(const TIMESTAMP_STRUCT& value) {
  return value.year == RFX_DATE_PSEUDO_NULL && value.month == RFX_DATE_PSEUDO_NULL &&
         value.day == RFX_DATE_PSEUDO_NULL && value.hour == RFX_DATE_PSEUDO_NULL &&
         value.minute == RFX_DATE_PSEUDO_NULL && value.second == RFX_DATE_PSEUDO_NULL &&
         value.fraction == static_cast<SQLUINTEGER>(RFX_DATE_PSEUDO_NULL);
}

void SetPseudoNullDate(TIMESTAMP_STRUCT& value) {
  value.year = RFX_DATE_PSEUDO_NULL;
  value.month = RFX_DATE_PSEUDO_NULL;
  value.day = RFX_DATE_PSEUDO_NULL;
  value.hour = RFX_DATE_PSEUDO_NULL;
  value.minute = RFX_DATE_PSEUDO_NULL;
  value.second = RFX_DATE_PSEUDO_NULL;
  value.fraction = RFX_DATE_PSEUDO_NULL;
}

void RFX_Date(CFieldExchange* pFX, const char* szName, TIMESTAMP_STRUCT& value) {
  assert(pFX != nullptr && pFX->m_prs != nullptr);
  assert(szName != nullptr && *szName != '\0');

  UINT nField = 0;
  if (!pFX->IsFieldType(&nField)) return;
  CRecordset* prs = pFX->m_prs;
  SQLLEN* plLength = prs->GetFieldLength(pFX);

  auto fillFieldInfo = [&] {
    pFX->m_pfi->nDataType = AFX_RFX_DATE;
    pFX->m_pfi->strName = szName;
    pFX->m_pfi->pv = &value;
    pFX->m_pfi->dwSize = kValueSize;
    assert(!pFX->m_bFieldFound && "a field is found only once per search");
    pFX->m_bFieldFound = TRUE;
  };

  switch (pFX->m_nOperation) {
    case CFieldExchange::BindParam: {
      *plLength = prs->IsFieldFlagNull(nField, CFieldExchange::param) ? SQL_NULL_DATA : kPresent;
      assert(!prs->m_pDatabase || !prs->m_pDatabase->IsAsyncInProgress());
      RETCODE rc = SQLSetParam(pFX->m_hstmt, static_cast<SQLUSMALLINT>(nField), SQL_C_TIMESTAMP,
                               SQL_TIMESTAMP, kPrecision, 0, &value, plLength);
      if (rc != SQL_SUCCESS) prs->ThrowDBException(rc, pFX->m_hstmt);
      return;
    }

    case CFieldExchange::BindFieldToColumn: {
      int type = pFX->GetColumnType(static_cast<int>(nField));
      if (type != SQL_DATE && type != SQL_TIME && type != SQL_TIMESTAMP)
        prs->ThrowDBException(AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH);
      assert(!prs->m_pDatabase || !prs->m_pDatabase->IsAsyncInProgress());
      RETCODE rc = SQLBindCol(prs->m_hstmt, static_cast<SQLUSMALLINT>(nField), SQL_C_TIMESTAMP, &value,
                              kValueSize, plLength);
      if (!prs->Check(rc)) prs->ThrowDBException(rc);
      return;
    }

    case CFieldExchange::Fixup:
      if (*plLength == SQL_NULL_DATA) {
        prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, pFX->m_nFieldType);
        SetPseudoNullDate(value);
      }
      return;

    case CFieldExchange::MarkForAddNew:
      // A dirty field keeps its flags, so a caller can send the pseudo-null
      // itself as a value by marking the field dirty first.
      if (!prs->IsFieldFlagDirty(nField, pFX->m_nFieldType) && !IsPseudoNullDate(value)) {
        prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_DIRTY, pFX->m_nFieldType);
        prs->ClearFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, pFX->m_nFieldType);
      }
      return;

    case CFieldExchange::MarkForUpdate:
      if (IsPseudoNullDate(value)) {
        prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, pFX->m_nFieldType);
      } else {
        prs->ClearFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, pFX->m_nFieldType);
      }
      break;  // then the default handling

    case CFieldExchange::NameValue:
      if (prs->IsFieldFlagDirty(nField, pFX->m_nFieldType)) {
        *pFX->m_pstr += prs->m_pDatabase->QuoteName(szName);
        *pFX->m_pstr += "=";
      }
      [[fallthrough]];

    case CFieldExchange::Value:
      if (prs->IsFieldFlagDirty(nField, pFX->m_nFieldType)) {
        *plLength = prs->IsFieldFlagNull(nField, pFX->m_nFieldType) ? SQL_NULL_DATA : kPresent;
        *pFX->m_pstr += "?";
        *pFX->m_pstr += pFX->m_lpszSeparator;
        pFX->m_nParamFields++;
        assert(!prs->m_pDatabase || !prs->m_pDatabase->IsAsyncInProgress());
        // The outcome is not examined here: the statement's execution reports.
        SQLSetParam(pFX->m_hstmt, static_cast<SQLUSMALLINT>(pFX->m_nParamFields), SQL_C_TIMESTAMP,
                    static_cast<SQLSMALLINT>(pFX->GetColumnType(static_cast<int>(nField))), kPrecision, 0,
                    &value, plLength);
      }
      return;

    case CFieldExchange::SetFieldNull:
      if (pFX->IsNullTarget(&value)) {
        if (pFX->m_bField) {
          prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, pFX->m_nFieldType);
          SetPseudoNullDate(value);
          *plLength = SQL_NULL_DATA;
        } else {
          prs->ClearFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, pFX->m_nFieldType);
          *plLength = kPresent;
        }
        pFX->m_bFieldFound = TRUE;
      }
      return;

    case CFieldExchange::GetFieldInfoValue:
      if (pFX->m_pfi->pv == &value) {
        pFX->m_pfi->nField = static_cast<int>(nField) - 1;
        fillFieldInfo();
      }
      return;

    case CFieldExchange::GetFieldInfoOrdinal:
      if (static_cast<int>(nField) - 1 == pFX->m_pfi->nField) fillFieldInfo();
      return;

    default:
      break;  // the default handling
  }
  pFX->Default(szName, &value, plLength, SQL_C_TIMESTAMP, kValueSize, kPrecision);
}
