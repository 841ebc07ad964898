// Source databases for the benchmark: the six tables of the earlier edition
// filled to a chosen shape, as a SQLite file behind a DSN file that names it
// as "MS Access 2.0 Databases" (the converter's own data source).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace telvane::bench {

// How many rows a source holds: person rows, and rows per person in each
// child table.
struct SourceShape {
  std::string name;
  int persons = 0;
  int contacts = 0;
  int conditions = 0;
  int allergies = 0;
  int medications = 0;
  int vaccinations = 0;
  // Record names in random order (the lists sort them) and comments of 0 to
  // 255 characters; otherwise names come sorted and comments are short.
  bool shuffled = false;
};

// "typical", "full", "many500", "many1000", "many2000".
std::vector<SourceShape> StandardShapes();

// Writes the database at dbPath (replacing what was there) in one
// transaction. The same shape and seed give the same rows. Returns the number
// of rows written over all six tables; throws std::runtime_error on failure.
std::int64_t GenerateSource(const std::string& dbPath, const SourceShape& shape,
                            std::uint32_t seed = 1);

// A DSN file (odbc.ini form) naming dbPath as "MS Access 2.0 Databases" on
// the SQLite3 driver, as the converter's tests do.
void WriteDsnFile(const std::string& iniPath, const std::string& dbPath);

}  // namespace telvane::bench
