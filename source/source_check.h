// What the conversion will read, checked before anything is written: every
// table and column the six recordsets bind, each of a kind its exchange
// takes, and person keys that fit the 16-bit key, each given to one person.
// The conversion itself then reads the source through the recordsets' own
// queries, unchanged.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "db/recordset.h"
#include "source/acc_sets.h"

// Runs the query of each recordset once so that it matches no row (its
// filter and sort are restored afterwards): a missing table or column, or a
// column of the wrong kind, raises the driver's or the layer's CDBException,
// which names the table (and where the layer knows it, the column).
void CheckSourceTables(std::initializer_list<CRecordset*> sets);

// The person keys of the source, read wider than the recordset's 16-bit
// member so that none wraps.
struct PersonKeys {
  // Empty when every key fits from -32768 to 32767 and is given once;
  // otherwise the text of what is wrong (the keys, how often, what to do).
  std::string problems;
  std::set<long long> keys;  // the keys that fit
};

// Reads every person key. A database failure raises CDBException. Uses the
// connection the person recordset keeps, made by CheckSourceTables.
PersonKeys ReadPersonKeys(CAccPISet& persons);

// Rows of a child table whose key matches no person: they are never read
// by the conversion.
struct OrphanRows {
  std::string table;
  std::string key;  // as the driver gives it; empty for rows without a key
  long rows = 0;
};
std::vector<OrphanRows> FindOrphanRows(CAccPISet& persons, const std::set<long long>& keys,
                                       std::initializer_list<CRecordset*> children);
