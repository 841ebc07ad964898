// The standard exchange functions for text, short, long and yes/no columns.
#include <cassert>
#include <cstring>
#include <optional>
#include <string>

#include "platform/db/field_exchange.h"
#include "platform/db/recordset.h"

namespace {

// Most bytes one character can take in the driver's encoding.
constexpr UINT kMaxBytesPerChar = 4;

// The wide-character types are what a Unicode driver may report for the
// same text columns; the text still arrives as SQL_C_CHAR, in the driver's
// encoding.
bool IsTextType(int type) {
  return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR || type == SQL_WCHAR ||
         type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR || type == SQL_NUMERIC || type == SQL_DECIMAL;
}

// Most bytes asked of the driver for a text too long for its field, only to
// count its characters.
constexpr std::size_t kMaxWholeText = std::size_t{1} << 24;

// The whole text of result column nField of the current row, when the bound
// buffer could not hold it: asked of the driver again with SQLGetData. A
// driver need not allow that for a bound column, and one that does not say
// so (SQL_GETDATA_EXTENSIONS) is not asked; then nothing.
std::optional<std::string> WholeText(CRecordset* prs, UINT nField) {
  if (prs->m_pDatabase == nullptr || !prs->m_pDatabase->CanGetBoundData()) return std::nullopt;
  std::string whole;
  char chunk[4096];
  while (whole.size() < kMaxWholeText) {
    SQLLEN length = 0;
    SQLRETURN rc = SQLGetData(prs->m_hstmt, static_cast<SQLUSMALLINT>(nField), SQL_C_CHAR, chunk, sizeof chunk,
                              &length);
    if (rc == SQL_NO_DATA && !whole.empty()) return whole;
    if (!telvane::db::Succeeded(rc) || length == SQL_NULL_DATA) return std::nullopt;
    // A piece that filled the chunk ends with the NUL the driver added.
    const bool more = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof chunk);
    const std::size_t piece = more ? sizeof chunk - 1 : static_cast<std::size_t>(length < 0 ? 0 : length);
    whole.append(chunk, piece);
    if (!more) return whole;
  }
  return std::nullopt;
}

// Raises "Data truncated" for the text of column szName, with a line saying
// how many characters it has (when known) and how many fit.
[[noreturn]] void ThrowTextTooLong(CRecordset* prs, const char* szName, std::optional<std::size_t> chars,
                                   UINT maxChars) {
  CDBException error(AFX_SQL_ERROR_DATA_TRUNCATED, SQL_HANDLE_STMT, SQL_NULL_HANDLE);
  const std::string length = chars ? "has " + std::to_string(*chars) : "has more than " + std::to_string(maxChars);
  error.AddContext(CString("The text in the column \"") + szName + "\" of \"" + prs->GetDefaultSQL() + "\" " +
                   length.c_str() + " characters; at most " + std::to_string(maxChars).c_str() + " fit.");
  throw error;
}

}  // namespace

void RFX_Text(CFieldExchange* pFX, const char* szName, CString& value, int nMaxLength, int nColumnType) {
  assert(pFX != nullptr && szName != nullptr && nMaxLength > 0);
  UINT nField = 0;
  if (!pFX->IsFieldType(&nField)) return;
  CRecordset* prs = pFX->m_prs;
  SQLLEN* plLength = prs->GetFieldLength(pFX);
  const UINT maxLength = static_cast<UINT>(nMaxLength);
  switch (pFX->m_nOperation) {
    case CFieldExchange::BindParam:
    case CFieldExchange::NameValue:
    case CFieldExchange::Value: {
      // Parameters go out as the member's bytes; nothing here sends them yet.
      if (pFX->m_nOperation == CFieldExchange::BindParam) {
        *plLength = prs->IsFieldFlagNull(nField, CFieldExchange::param) ? SQL_NULL_DATA : SQL_NTS;
        SQLRETURN rc = SQLBindParameter(pFX->m_hstmt, static_cast<SQLUSMALLINT>(nField), SQL_PARAM_INPUT,
                                        SQL_C_CHAR, static_cast<SQLSMALLINT>(nColumnType), maxLength, 0,
                                        value.str().data(), 0, plLength);
        prs->CheckBinding(rc, pFX->m_hstmt);
        return;
      }
      pFX->Default(szName, value.str().data(), plLength, SQL_C_CHAR, maxLength, maxLength);
      return;
    }
    case CFieldExchange::BindFieldToColumn: {
      UINT precision = 0;
      int type = pFX->GetColumnType(static_cast<int>(nField), &precision);
      if (!IsTextType(type)) prs->ThrowDBException(AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH);
      if (type == SQL_NUMERIC || type == SQL_DECIMAL) precision += 2;
      UINT chars = precision == 0 || precision > maxLength ? maxLength : precision;
      // Room for the driver's bytes of chars characters, and the NUL.
      CRecordset::FieldBuffer& buffer = prs->GetFieldBuffer(pFX);
      buffer.nMaxChars = chars;
      buffer.bytes.assign(static_cast<std::size_t>(chars) * kMaxBytesPerChar + 1, '\0');
      prs->BindFieldColumn(pFX, &value, SQL_C_CHAR, buffer.bytes.data(), static_cast<SQLLEN>(buffer.bytes.size()),
                           plLength);
      return;
    }
    case CFieldExchange::Fixup: {
      if (*plLength == SQL_NULL_DATA) {
        value.Empty();
        prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, CFieldExchange::outputColumn);
        return;
      }
      CRecordset::FieldBuffer& buffer = prs->GetFieldBuffer(pFX);
      const SQLLEN room = static_cast<SQLLEN>(buffer.bytes.size()) - 1;
      telvane::db::Windows1252Converter& converter = prs->GetTextConverter();
      // The buffer holds chars characters of any width: bytes beyond it mean
      // more characters than the field takes. The whole text, if the driver
      // gives it again, tells how many.
      if (*plLength == SQL_NO_TOTAL || *plLength > room || *plLength < 0) {
        std::optional<std::size_t> chars;
        if (std::optional<std::string> whole = WholeText(prs, nField)) {
          std::string converted;
          converter.Convert(whole->data(), whole->size(), converted);
          chars = converted.size();
        }
        ThrowTextTooLong(prs, szName, chars, buffer.nMaxChars);
      }
      const telvane::db::Windows1252Converter::Result converted =
          converter.Convert(buffer.bytes.data(), static_cast<std::size_t>(*plLength), value.str());
      CRecordset::FieldFacts& facts = prs->GetCurrentFieldFacts(pFX);
      facts.replacedChars = converted.replaced;
      facts.heldNul = converted.heldNul;
      // Windows-1252 has one byte per character.
      if (static_cast<UINT>(value.GetLength()) > buffer.nMaxChars)
        ThrowTextTooLong(prs, szName, static_cast<std::size_t>(value.GetLength()), buffer.nMaxChars);
      return;
    }
    case CFieldExchange::SetFieldNull:
      if (pFX->IsNullTarget(&value)) {
        if (pFX->m_bField) value.Empty();
      }
      pFX->Default(szName, &value, plLength, SQL_C_CHAR, static_cast<UINT>(value.GetLength()), maxLength);
      return;
    case CFieldExchange::GetFieldInfoValue:
    case CFieldExchange::GetFieldInfoOrdinal:
      pFX->Default(szName, &value, plLength, SQL_C_CHAR, maxLength, maxLength);
      return;
    default:
      pFX->Default(szName, &value, plLength, SQL_C_CHAR, static_cast<UINT>(value.GetLength()), maxLength);
      return;
  }
}

namespace {

// The shared shape of the fixed-size exchange functions: bound straight to
// the member, checked against the one SQL type the kind accepts.
template <typename T>
void ExchangeFixed(CFieldExchange* pFX, const char* szName, T& value, int nCType, int nSQLType,
                   T nullValue, UINT cbPrecision) {
  assert(pFX != nullptr && szName != nullptr);
  UINT nField = 0;
  if (!pFX->IsFieldType(&nField)) return;
  CRecordset* prs = pFX->m_prs;
  SQLLEN* plLength = prs->GetFieldLength(pFX);
  switch (pFX->m_nOperation) {
    case CFieldExchange::BindFieldToColumn:
      if (pFX->GetColumnType(static_cast<int>(nField)) != nSQLType)
        prs->ThrowDBException(AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH);
      break;
    case CFieldExchange::Fixup:
      if (*plLength == SQL_NULL_DATA) value = nullValue;
      break;
    case CFieldExchange::SetFieldNull:
      if (pFX->IsNullTarget(&value) && pFX->m_bField)
        value = nullValue;
      break;
    default:
      break;
  }
  pFX->Default(szName, &value, plLength, nCType, sizeof(T), cbPrecision);
}

}  // namespace

void RFX_Int(CFieldExchange* pFX, const char* szName, short& value) {
  ExchangeFixed<short>(pFX, szName, value, SQL_C_SHORT, SQL_SMALLINT, AFX_RFX_SHORT_PSEUDO_NULL, 5);
}

void RFX_Long(CFieldExchange* pFX, const char* szName, std::int32_t& value) {
  static_assert(sizeof(SQLINTEGER) == sizeof(std::int32_t), "SQL_C_LONG is 32 bits");
  ExchangeFixed<std::int32_t>(pFX, szName, value, SQL_C_LONG, SQL_INTEGER, AFX_RFX_LONG_PSEUDO_NULL, 10);
}

void RFX_Bool(CFieldExchange* pFX, const char* szName, BOOL& value) {
  assert(pFX != nullptr && szName != nullptr);
  UINT nField = 0;
  if (!pFX->IsFieldType(&nField)) return;
  CRecordset* prs = pFX->m_prs;
  SQLLEN* plLength = prs->GetFieldLength(pFX);
  switch (pFX->m_nOperation) {
    case CFieldExchange::BindFieldToColumn: {
      if (pFX->GetColumnType(static_cast<int>(nField)) != SQL_BIT)
        prs->ThrowDBException(AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH);
      // Read as a signed 64-bit number rather than as SQL_C_BIT, which
      // gives only 0 or 1 (and by which the SQLite driver makes a yes stored
      // as -1 a 0). Fixup turns the number into FALSE or TRUE.
      CRecordset::FieldBuffer& buffer = prs->GetFieldBuffer(pFX);
      buffer.bytes.assign(sizeof(SQLBIGINT), '\0');
      prs->BindFieldColumn(pFX, &value, SQL_C_SBIGINT, buffer.bytes.data(), sizeof(SQLBIGINT), plLength);
      return;
    }
    case CFieldExchange::Fixup:
      if (*plLength == SQL_NULL_DATA) {
        value = AFX_RFX_BOOL_PSEUDO_NULL;
        prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, CFieldExchange::outputColumn);
      } else {
        SQLBIGINT whole = 0;
        std::memcpy(&whole, prs->GetFieldBuffer(pFX).bytes.data(), sizeof whole);
        value = whole != 0 ? TRUE : FALSE;
        CRecordset::FieldFacts& facts = prs->GetCurrentFieldFacts(pFX);
        facts.hasWhole = true;
        facts.wholeValue = whole;
      }
      return;
    case CFieldExchange::SetFieldNull:
      if (pFX->IsNullTarget(&value) && pFX->m_bField)
        value = AFX_RFX_BOOL_PSEUDO_NULL;
      break;
    default:
      break;
  }
  // Sent as parameters, the member goes out as a 32-bit number of type bit.
  static_assert(sizeof(BOOL) == sizeof(SQLINTEGER), "BOOL is sent as SQL_C_LONG");
  if (pFX->m_nOperation == CFieldExchange::BindParam) {
    *plLength = prs->IsFieldFlagNull(nField, CFieldExchange::param) ? SQL_NULL_DATA : 0;
    SQLRETURN rc = SQLBindParameter(pFX->m_hstmt, static_cast<SQLUSMALLINT>(nField), SQL_PARAM_INPUT,
                                    SQL_C_LONG, SQL_BIT, 1, 0, &value, 0, plLength);
    prs->CheckBinding(rc, pFX->m_hstmt);
    return;
  }
  pFX->Default(szName, &value, plLength, pFX->m_nOperation == CFieldExchange::Value ||
                                                 pFX->m_nOperation == CFieldExchange::NameValue
                                             ? SQL_C_LONG
                                             : SQL_C_BIT,
               sizeof(BOOL), 1);
}
