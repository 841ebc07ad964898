// telvane_store_replay [--hold] SOURCE.db STORE.qor: makes the profile store
// calls a conversion of SOURCE makes (AddPerson, the personal record, then
// every contact, condition, drug allergy, medication and vaccination in table
// order), reading the source with SQLite directly instead of over ODBC. It
// times the store alone, for profiling it apart from the source database.
// With --hold the store holds every change until one Commit() at the end,
// which is timed with the rest. Prints "<seconds> <records>".
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "store/ppstore.h"
#include "store/sqlite_handles.h"

namespace {

// Copies a source database into a new profile store, person by person, and measures how long that
// takes. The persons query drives the outer loop; for each person the store accepts, five prepared
// child queries are restarted with that person's key and read to their end, each row becoming one
// stored record. Text passes column values to the setters with NULL turned into "". Its pointer
// belongs to SQLite and lasts only until the statement is stepped or reset, so a row must be used
// before the next one is fetched.
const char* Text(sqlite3_stmt* s, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return t ? t : "";
}

// A child table's query, prepared once and run again for each person: Start sets the key, then
// Next is called before each row is read through get().
class Rows {
 public:
  Rows(sqlite3* db, const char* table) {
    // With SELECT *, the column numbers used in main depend on the column order of the table.
    const std::string sql = std::string("SELECT * FROM ") + table + " WHERE PPNum = ?1";
    telvane::store::PrepareStatement(db, sql.c_str(), stmt_);
  }
  void Start(int key) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
    // comes first.
    sqlite3_reset(stmt_.get());
    sqlite3_bind_int(stmt_.get(), 1, key);
  }
  bool Next() { return sqlite3_step(stmt_.get()) == SQLITE_ROW; }
  sqlite3_stmt* get() const { return stmt_.get(); }

 private:
  telvane::store::SqliteStatement stmt_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool hold = argc == 4 && std::string(argv[1]) == "--hold";
  // Skips the option, so argv[1] is the source and argv[2] the store in both forms. argc stays 4,
  // which is why the next test also looks at hold.
  if (hold) ++argv;
  if (argc != 3 && !hold) {
    std::fprintf(stderr, "usage: telvane_store_replay [--hold] SOURCE.db STORE.qor\n");
    return 2;
  }
  telvane::store::SqliteConnection connection;
  // Opened read-only, a missing source is an error and no empty file is created.
  if (telvane::store::OpenConnection(argv[1], connection, SQLITE_OPEN_READONLY) != SQLITE_OK) {
    std::fprintf(stderr, "telvane_store_replay: %s: %s\n", argv[1],
                 sqlite3_errmsg(connection.get()));
    return 1;
  }
  sqlite3* const db = connection.get();
  // Starts from no store, so records of an earlier run neither fill its lists nor affect the time.
  // This happens before the clock starts.
  std::remove(argv[2]);
  long records = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    QORProfile profile(argv[2], hold);
    telvane::store::SqliteStatement statement;
    telvane::store::PrepareStatement(db,
                                     "SELECT PPNum, PPPIFirstName, PPPILastName FROM PPCorePITable"
                                     " ORDER BY PPNum",
                                     statement);
    sqlite3_stmt* const persons = statement.get();
    Rows ph(db, "PPCorePHTable"), ch(db, "PPCoreCHTable"), da(db, "PPCoreDATable"),
        mh(db, "PPCoreMHTable"), vh(db, "PPCoreVHTable");
    while (sqlite3_step(persons) == SQLITE_ROW) {
      const int key = sqlite3_column_int(persons, 0);
      QORProfPersonalInfo person;
      person.SetFirstName(Text(persons, 1));
      person.SetLastName(Text(persons, 2));
      const std::uint32_t id = profile.AddPerson(&person);
      // An id of 0 means the person was not added, so there is nothing to attach child rows to;
      // they are neither read nor counted.
      if (id == 0) continue;
      person.Store(id, &profile);
      // The count rises after each stored child row and leaves out the persons themselves.
      for (ph.Start(key); ph.Next(); ++records) {
        QORProfPhoneNumbers contact;
        // The mask keeps the value within 0 to 3 before the cast; 0, 1 and 2 pass unchanged.
        contact.SetType(static_cast<ePhoneNumberType>(sqlite3_column_int(ph.get(), 2) & 3));
        contact.SetLastName(Text(ph.get(), 4));
        contact.SetClinicName(Text(ph.get(), 5));
        contact.Store(id, &profile);
      }
      for (ch.Start(key); ch.Next(); ++records) {
        QORProfConditionHistory condition;
        condition.SetCondition(Text(ch.get(), 2));
        condition.SetComment(Text(ch.get(), 3));
        condition.Store(id, &profile);
      }
      for (da.Start(key); da.Next(); ++records) {
        QORProfDrugAllergy allergy;
        // Columns count from 0: the name is column 3, after the key, the row number and a code.
        allergy.SetDrugName(Text(da.get(), 3));
        allergy.SetComment(Text(da.get(), 4));
        allergy.Store(id, &profile);
      }
      for (mh.Start(key); mh.Next(); ++records) {
        QORProfMedication medication;
        // In this table the comment (4) stands before the name (5).
        medication.SetDrugName(Text(mh.get(), 5));
        medication.SetComment(Text(mh.get(), 4));
        medication.Store(id, &profile);
      }
      for (vh.Start(key); vh.Next(); ++records) {
        QORProfVaccination vaccination;
        vaccination.SetVaccination(Text(vh.get(), 2));
        vaccination.Store(id, &profile);
      }
    }
    // Without this call a held store would not be written. It precedes the status check so that a
    // failed commit is reported as well.
    if (hold) profile.Commit();
    // A failed run ends with status 1 and prints no timing.
    if (profile.GetStatus().Failed()) {
      std::fprintf(stderr, "telvane_store_replay: %s\n", profile.GetStatus().message.c_str());
      return 1;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %ld\n", seconds, records);
  return 0;
}
