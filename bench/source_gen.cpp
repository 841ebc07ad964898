// The benchmark's source databases, written with SQLite directly.
#include "bench/source_gen.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "demo/source_tables.h"
#include "source/data_source.h"
#include "store/sqlite_handles.h"

namespace telvane::bench {
namespace {

// Builds SQLite databases full of invented patient rows for the benchmark, and the DSN file that
// points a driver at one. GenerateSource opens a fresh file through Db, runs the schema, prepares
// one insert statement per table and then writes each person followed by that person's child rows
// in one transaction. Rows supplies the values from a single seeded generator, so each draw
// affects the ones after it, and adding, removing or reordering a draw changes the data made from
// a given seed.
constexpr const char* kDsn = kDataSourceName;

const char* const kWords[] = {
    "Acute",   "Benign",  "Chronic", "Dermal", "Enteric", "Febrile", "Gastric", "Hepatic",
    "Iliac",   "Jugular", "Kinetic", "Lumbar", "Mitral",  "Nasal",   "Ocular",  "Pleural",
    "Quartan", "Renal",   "Spinal",  "Tibial", "Ulnar",   "Venous",  "Wheezy",  "Xiphoid",
    "Yellow",  "Zonal",   "alpha",   "beta",   "gamma",   "delta",   "sigma",   "omega"};
const char* const kFirst[] = {"Ann", "Carl", "Dana", "Emil", "Fay",  "Gus",  "Hana", "Ivo",
                              "Jo",  "Kai",  "Lea",  "Max",  "Nina", "Otto", "Pia",  "Rui"};
const char* const kLast[] = {"Adams", "Brown", "Chen",  "Diaz",  "Evans", "Fox",
                             "Gray",  "Hill",  "Ito",   "Jones", "Khan",  "Lee",
                             "Moore", "Novak", "Olsen", "Price", "Quinn", "Ross"};

using Value = std::variant<std::nullptr_t, long long, std::string>;

// Owns the connection and its prepared statements, and turns SQLite errors into exceptions.
// Closing it without a COMMIT rolls the open transaction back.
class Db {
 public:
  explicit Db(const std::string& path) {
    // The schema must run on an empty file, so an old database goes first. The result is ignored
    // because usually there may be nothing to remove.
    std::remove(path.c_str());
    if (store::OpenConnection(path.c_str(), connection_,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK) {
      Fail("open " + path);
    }
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(const char* sql) {
    if (sqlite3_exec(db(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  // A statement the database keeps until it is closed.
  sqlite3_stmt* Prepare(const std::string& sql) {
    // The handle stays in the vector while callers get the raw statement pointer. That pointer
    // stays good when the vector grows, since only the handles move, not SQLite's statement
    // objects.
    store::SqliteStatement& s = statements_.emplace_back();
    if (store::PrepareStatement(db(), sql.c_str(), s) != SQLITE_OK) Fail(sql);
    return s.get();
  }
  // Binds one value per column, runs the statement and resets it for the next row. The row needs
  // as many values as the statement has parameters: a reset keeps old bindings, so a short row
  // would repeat values of the row before.
  void Insert(sqlite3_stmt* s, const std::vector<Value>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // SQLite numbers parameters from 1, so row[0] goes to parameter 1.
      const int col = static_cast<int>(i) + 1;
      if (const auto* n = std::get_if<long long>(&row[i])) {
        sqlite3_bind_int64(s, col, *n);
      } else if (const auto* t = std::get_if<std::string>(&row[i])) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
        // depend on the lifetime of the caller's row.
        sqlite3_bind_text(s, col, t->c_str(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(s, col);
      }
    }
    if (sqlite3_step(s) != SQLITE_DONE) Fail("insert");
    sqlite3_reset(s);
    ++rows_;
  }
  std::int64_t rows() const { return rows_; }

 private:
  // Call this directly after the failing call: sqlite3_errmsg describes the connection's latest
  // error, and another call in between could replace it.
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("source database: " + what + ": " + sqlite3_errmsg(db()));
  }
  sqlite3* db() const { return connection_.get(); }

  store::SqliteConnection connection_;
  std::vector<store::SqliteStatement>
      statements_;  // after the connection: finalized before it is closed
  std::int64_t rows_ = 0;
};

// Builds the statement with one placeholder per column; 3 columns give "VALUES (?,?,?)". The table
// must exist already, and the count must equal its column count because no column names are
// listed.
sqlite3_stmt* InsertInto(Db& db, const char* table, int columns) {
  std::string sql = std::string("INSERT INTO ") + table + " VALUES (";
  for (int i = 0; i < columns; ++i) sql += i ? ",?" : "?";
  return db.Prepare(sql + ")");
}

class Rows {
 public:
  explicit Rows(std::uint32_t seed) : rng_(seed) {}

  // Both ends are included, which is why callers picking from an array pass its size minus 1.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string Word() { return kWords[Int(0, std::size(kWords) - 1)]; }
  // A record name: sorted by `index` unless shuffled.
  std::string Name(int index, bool shuffled) {
    char tail[16];
    // Zero padding makes text order match number order up to 9999: index 7 gives "Item 0007". A
    // shuffled name has two random words and a random number, such as "Renal Spinal 0042", and may
    // occur twice.
    std::snprintf(tail, sizeof tail, " %04d", shuffled ? Int(0, 9999) : index);
    return (shuffled ? Word() + " " + Word() : std::string("Item")) + tail;
  }
  Value Comment(bool shuffled) {
    if (!shuffled) return std::string("Seen at the yearly check-up.");
    const int length = Int(0, 255);
    // A drawn length of 0 becomes NULL, not an empty string.
    if (length == 0) return nullptr;
    std::string text;
    while (static_cast<int>(text.size()) < length) text += Word() + " ";
    // The loop adds whole words until the length is reached or passed, so the excess is cut here.
    // For length 10, "Renal Spinal " becomes "Renal Spin".
    text.resize(static_cast<std::size_t>(length));
    return text;
  }
  Value Date() {
    // About one date in ten is NULL. The others stop at day 28, which exists in every month.
    if (Int(0, 9) == 0) return nullptr;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", Int(1950, 1999), Int(1, 12), Int(1, 28));
    return std::string(text);
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

// The numbers follow SourceShape's field order. Rows in total are persons times one plus the child
// counts: "typical" gives 6 * (1 + 25) = 156 and "full" 24 * 668 = 16032.
std::vector<SourceShape> StandardShapes() {
  return {
      {"typical", 6, 3, 8, 3, 6, 5, false},
      // The most records every list can hold.
      {"full", 24, 46, 198, 128, 127, 168, true},
      {"many500", 500, 3, 3, 3, 3, 3, false},
      {"many1000", 1000, 3, 3, 3, 3, 3, false},
      {"many2000", 2000, 3, 3, 3, 3, 3, false},
  };
}

std::int64_t GenerateSource(const std::string& dbPath, const SourceShape& shape,
                            std::uint32_t seed) {
  Db db(dbPath);
  db.Exec(telvane::kSourceSchemaSql);
  // A single transaction spares a separate commit for each insert.
  db.Exec("BEGIN");
  // Prepared after the schema has run, since SQLite resolves table names when it prepares. Each
  // count has to match the length of the rows inserted below.
  sqlite3_stmt* pi = InsertInto(db, "PPCorePITable", 17);
  sqlite3_stmt* ph = InsertInto(db, "PPCorePHTable", 14);
  sqlite3_stmt* ch = InsertInto(db, "PPCoreCHTable", 7);
  sqlite3_stmt* da = InsertInto(db, "PPCoreDATable", 5);
  sqlite3_stmt* mh = InsertInto(db, "PPCoreMHTable", 8);
  sqlite3_stmt* vh = InsertInto(db, "PPCoreVHTable", 5);
  static const char* const kContactTypes[] = {"Medical Practitioner", "Emergency Contact",
                                              "Insurance Info"};
  Rows r(seed);
  // One counter runs through all child tables and persons, so no row number repeats. In "typical",
  // person 1 uses 1 to 25 and person 2 starts at 26.
  long long row = 0;
  for (int p = 1; p <= shape.persons; ++p) {
    const long long key = p;
    const bool female = r.Int(0, 1) == 1;
    // The person's number ends the last name ("Adams1", "Brown2"), so no two persons of a source
    // share a full name. The braced list is evaluated left to right, which fixes the order of the
    // draws.
    db.Insert(
        pi, {key, std::string(kFirst[r.Int(0, std::size(kFirst) - 1)]),
             std::string(kLast[r.Int(0, std::size(kLast) - 1)]) + std::to_string(p),
             female ? 1LL : 0LL, static_cast<long long>(r.Int(1, 90)), std::string("123-45-6789"),
             std::string("123456789A"), std::string("14 Birch Lane"), std::string("Springfield"),
             std::string("IL"), std::string("62704"), std::string("217-555-0142"),
             std::string("217-555-0199"), 0LL, 0LL, std::string("1996-03-02 10:15:00"), r.Date()});
    for (int i = 0; i < shape.contacts; ++i) {
      // Types cycle 0, 1, 2, 0 and so on, and the same index picks the matching label.
      const int type = i % 3;
      db.Insert(ph, {key, ++row, static_cast<long long>(type), std::string(kContactTypes[type]),
                     r.Name(i, shape.shuffled), std::string("Lakeside Clinic"),
                     std::string("200 Main St"), std::string("Springfield"), std::string("IL"),
                     std::string("62701"), std::string("217-555-0100"), std::string("217-555-0101"),
                     std::string("Cardiology"), std::string("PM-448812")});
    }
    for (int i = 0; i < shape.conditions; ++i) {
      db.Insert(ch, {key, ++row, r.Name(i, shape.shuffled), r.Comment(shape.shuffled), r.Date(),
                     r.Date(), r.Date()});
    }
    for (int i = 0; i < shape.allergies; ++i) {
      db.Insert(da, {key, ++row, std::string("PCN"), r.Name(i, shape.shuffled),
                     r.Comment(shape.shuffled)});
    }
    for (int i = 0; i < shape.medications; ++i) {
      // Here the comment comes before the name, unlike in the condition and allergy rows.
      db.Insert(mh, {key, ++row, std::string("ATN50"), static_cast<long long>(r.Int(0, 1)),
                     r.Comment(shape.shuffled), r.Name(i, shape.shuffled), r.Date(), r.Date()});
    }
    for (int i = 0; i < shape.vaccinations; ++i) {
      db.Insert(vh, {key, ++row, r.Name(i, shape.shuffled), r.Date(), r.Date()});
    }
  }
  db.Exec("COMMIT");
  return db.rows();
}

void WriteDsnFile(const std::string& iniPath, const std::string& dbPath) {
  std::ofstream out(iniPath, std::ios::trunc);
  // NoCreat: a missing database is an error, not a new empty file. NoWCHAR:
  // character columns never come as the wide-character kinds.
  out << "[" << kDsn << "]\nDriver=SQLite3\nDatabase=" << dbPath << "\nNoCreat=1\nNoWCHAR=1\n";
  // Output is buffered, so a write error may only show at the flush. A file that could not be
  // opened is caught here too, as the stream stays failed.
  if (!out.flush()) throw std::runtime_error("cannot write " + iniPath);
}

}  // namespace telvane::bench
