// RFX_Date: the program's own exchange of date and time columns into a
// TIMESTAMP_STRUCT member (ODBC's SQL_C_TIMESTAMP). Every date, time or
// timestamp column is fetched as the driver's text and read here, so that
// only a day of the calendar becomes a date, and a time of day alone never
// gets a date the source did not hold. A NULL column is represented in the
// member itself by the pseudo-null date, 99 in all seven fields. The
// field's facts tell which of the four the row held: a date (with its time
// of day, if any), NULL, a time of day alone (the member then holds year,
// month and day 0 and that time), or a text that is no date (year, month
// and day 0); for the last two the facts hold the text, in Windows-1252, cut
// at 64 bytes and marked "..." when longer.
#pragma once

#include "db/field_exchange.h"
#include "db/odbc.h"

// ODBC's TIMESTAMP_STRUCT (tag tagTIMESTAMP_STRUCT): year, month, day, hour,
// minute, second, fraction in billionths of a second.
static_assert(sizeof(TIMESTAMP_STRUCT) == 16, "TIMESTAMP_STRUCT is bound and reported as 16 bytes");

inline constexpr int RFX_DATE_PSEUDO_NULL = 99;

// True when every field of value holds the pseudo-null.
bool IsPseudoNullDate(const TIMESTAMP_STRUCT& value);
// Writes the pseudo-null into every field of value.
void SetPseudoNullDate(TIMESTAMP_STRUCT& value);

// Carries out pFX's operation for the date column szName held in value.
void RFX_Date(CFieldExchange* pFX, const char* szName, TIMESTAMP_STRUCT& value);
