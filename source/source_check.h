// What the conversion will read, checked before anything is written: every
// table and column the six recordsets bind, each of a kind its exchange
// takes, and person keys that fit the 16-bit key, each given to one person.
// The conversion itself then reads the source through the recordsets' own
// queries, unchanged.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/db/recordset.h"
#include "source/acc_sets.h"

// Runs the query of each recordset once so that it matches no row (its
// filter and sort are restored afterwards): a missing table or column, or a
// column of the wrong kind, raises the driver's or the layer's CDBException
// with the table (and where the layer knows it, the column) named beneath.
void CheckSourceTables(std::initializer_list<CRecordset*> sets);

// Reads every person key, wider than the recordset's 16-bit member so that
// none wraps. Empty when every key fits from -32768 to 32767 and is given
// once; otherwise the text of what is wrong (the keys, how often, and what
// to do). A database failure raises CDBException. Uses the connection the
// person recordset keeps, made by CheckSourceTables.
std::string CheckPersonKeys(CAccPISet& persons);
