// The data source the converter reads the six tables from, by the name the
// earlier edition gave it, and the connect string of the source recordsets.
// The name is a macro as well, so that a text can hold it as one literal
// ("... \"" TELVANE_DATA_SOURCE "\" ..."); code uses kDataSourceName.
#pragma once

#define TELVANE_DATA_SOURCE "MS Access 2.0 Databases"

inline constexpr const char kDataSourceName[] = TELVANE_DATA_SOURCE;

// The connect string every source recordset connects with: that data source.
inline constexpr const char kSourceConnect[] = "ODBC;DSN=" TELVANE_DATA_SOURCE ";";
