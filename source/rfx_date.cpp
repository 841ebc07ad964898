#include "source/rfx_date.h"

#include <cassert>
#include <cstring>
#include <string_view>

#include "db/recordset.h"

namespace {

constexpr UINT kValueSize = sizeof(TIMESTAMP_STRUCT);  // 16
// The indicator of a present value (signed: it shares a slot with SQL_NULL_DATA).
constexpr SQLLEN kPresent = static_cast<SQLLEN>(kValueSize);
constexpr UINT kPrecision = 23;
// Room for the driver's text of a date column: a date and time with nine
// digits of fraction take 29 characters; a longer text is no date anyway.
constexpr std::size_t kTextRoom = 64;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads from minDigits to maxDigits decimal digits at text[pos].
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t minDigits,
                std::size_t maxDigits, int& number, std::size_t* digits = nullptr) {
  std::size_t n = 0;
  number = 0;
  while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
    number = number * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (digits != nullptr) *digits = n;
  return n >= minDigits;
}

bool ReadChar(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// Reads the driver's text of a date: "YYYY-MM-DD", optionally followed by
// " hh:mm", ":ss" and ".fraction" (up to nine digits; "T" may stand for the
// space), which is how ODBC gives dates and timestamps as characters; month,
// day and the time parts may have one digit. Only a day of the calendar
// counts: 2001-02-30 or an hour 25 is no date, whatever a driver would make
// of it.
bool ParseDateText(std::string_view text, TIMESTAMP_STRUCT& out) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
  if (!ReadNumber(text, pos, 4, 4, year) || !ReadChar(text, pos, '-') ||
      !ReadNumber(text, pos, 1, 2, month) || !ReadChar(text, pos, '-') ||
      !ReadNumber(text, pos, 1, 2, day))
    return false;
  if (pos < text.size()) {
    if (!ReadChar(text, pos, ' ') && !ReadChar(text, pos, 'T')) return false;
    if (!ReadNumber(text, pos, 1, 2, hour) || !ReadChar(text, pos, ':') ||
        !ReadNumber(text, pos, 1, 2, minute))
      return false;
    if (ReadChar(text, pos, ':')) {
      if (!ReadNumber(text, pos, 1, 2, second)) return false;
      if (ReadChar(text, pos, '.')) {
        std::size_t digits = 0;
        if (!ReadNumber(text, pos, 1, 9, fraction, &digits)) return false;
        for (; digits < 9; ++digits) fraction *= 10;
      }
    }
    if (pos != text.size()) return false;
  }
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return false;
  out.year = static_cast<SQLSMALLINT>(year);
  out.month = static_cast<SQLUSMALLINT>(month);
  out.day = static_cast<SQLUSMALLINT>(day);
  out.hour = static_cast<SQLUSMALLINT>(hour);
  out.minute = static_cast<SQLUSMALLINT>(minute);
  out.second = static_cast<SQLUSMALLINT>(second);
  out.fraction = static_cast<SQLUINTEGER>(fraction);
  return true;
}

// Reads the driver's text of a time of day alone: "hh:mm", optionally
// followed by ":ss" and ".fraction" (up to nine digits); the hour may have
// one digit. The date fields stay as they are.
bool ParseTimeText(std::string_view text, TIMESTAMP_STRUCT& out) {
  std::size_t pos = 0;
  int hour = 0, minute = 0, second = 0, fraction = 0;
  if (!ReadNumber(text, pos, 1, 2, hour) || !ReadChar(text, pos, ':') ||
      !ReadNumber(text, pos, 2, 2, minute))
    return false;
  if (ReadChar(text, pos, ':')) {
    if (!ReadNumber(text, pos, 2, 2, second)) return false;
    if (ReadChar(text, pos, '.')) {
      std::size_t digits = 0;
      if (!ReadNumber(text, pos, 1, 9, fraction, &digits)) return false;
      for (; digits < 9; ++digits) fraction *= 10;
    }
  }
  if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return false;
  out.hour = static_cast<SQLUSMALLINT>(hour);
  out.minute = static_cast<SQLUSMALLINT>(minute);
  out.second = static_cast<SQLUSMALLINT>(second);
  out.fraction = static_cast<SQLUINTEGER>(fraction);
  return true;
}

// The date kinds by their ODBC 2 codes, and by the ODBC 3 codes a driver may
// report all the same.
bool IsDateType(int type) {
  return type == SQL_DATE || type == SQL_TIME || type == SQL_TIMESTAMP || type == SQL_TYPE_DATE ||
         type == SQL_TYPE_TIME || type == SQL_TYPE_TIMESTAMP;
}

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
      prs->CheckBinding(rc, pFX->m_hstmt);
      return;
    }

    case CFieldExchange::BindFieldToColumn: {
      int type = pFX->GetColumnType(static_cast<int>(nField));
      if (!IsDateType(type)) prs->ThrowDBException(AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH);
      assert(!prs->m_pDatabase || !prs->m_pDatabase->IsAsyncInProgress());
      // Dates come as the driver's text and are read here: converted to
      // SQL_C_TIMESTAMP, a driver may give zeros for a text it cannot read
      // and keep an impossible day such as February 30, without a word, and
      // gives a time of day alone the current date.
      CRecordset::FieldBuffer& buffer = prs->GetFieldBuffer(pFX);
      buffer.bytes.assign(kTextRoom + 1, '\0');
      prs->BindFieldColumn(pFX, &value, SQL_C_CHAR, buffer.bytes.data(),
                           static_cast<SQLLEN>(buffer.bytes.size()), plLength);
      return;
    }

    case CFieldExchange::Fixup: {
      CRecordset::FieldFacts& facts = prs->GetCurrentFieldFacts(pFX);
      // An empty text is no date, as NULL is: a table imported from a text
      // export holds its empty date fields so.
      if (*plLength == SQL_NULL_DATA || *plLength == 0) {
        prs->SetFieldFlags(nField, AFX_SQL_FIELD_FLAG_NULL, pFX->m_nFieldType);
        SetPseudoNullDate(value);
        facts.date = CRecordset::FieldFacts::Date::kNull;
        return;
      }
      const std::vector<char>& bytes = prs->GetFieldBuffer(pFX).bytes;
      // The whole text when the driver's length fits the room, else what
      // arrived of it (the driver ends it with a NUL).
      const bool whole = *plLength >= 0 && static_cast<std::size_t>(*plLength) <= kTextRoom;
      const std::size_t size =
          whole ? static_cast<std::size_t>(*plLength) : ::strnlen(bytes.data(), kTextRoom);
      const std::string_view text(bytes.data(), size);
      if (whole && ParseDateText(text, value)) {
        facts.date = CRecordset::FieldFacts::Date::kValid;
        return;
      }
      // No date: year, month and day 0, as the field is before any fetch;
      // a time of day alone keeps its time.
      value = TIMESTAMP_STRUCT{};
      facts.date = whole && ParseTimeText(text, value) ? CRecordset::FieldFacts::Date::kTimeOnly
                                                       : CRecordset::FieldFacts::Date::kUnreadable;
      prs->GetTextConverter().Convert(bytes.data(), size, facts.sourceText);
      if (!whole) facts.sourceText += "...";
      return;
    }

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
                    static_cast<SQLSMALLINT>(pFX->GetColumnType(static_cast<int>(nField))),
                    kPrecision, 0, &value, plLength);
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

    default: break;  // the default handling
  }
  pFX->Default(szName, &value, plLength, SQL_C_TIMESTAMP, kValueSize, kPrecision);
}
