// RFX_Date: the program's own exchange of date and time columns. The column
// is bound straight to a TIMESTAMP_STRUCT member (ODBC's C type
// SQL_C_TIMESTAMP) and a NULL column is represented in the member itself by
// the pseudo-null date, 99 in all seven fields.
#pragma once

#include "platform/db/field_exchange.h"
#include "platform/db/odbc.h"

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
