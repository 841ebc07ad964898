// A store file read with SQLite directly, one block at a time, without
// changing the file or anything beside it.
//
// Nothing is ever created, written or removed: every file SQLite opens is
// opened read-only, through a file layer that refuses to create, write or
// remove a file. A file with nothing beside it is read as immutable (no locks,
// no side files). Beside a log (-wal) or a rollback journal the file is read
// through them as a writer left them; where that would need a change (a
// journal a cut-short write left to roll back, a log nobody has open any more
// whose index SQLite would rebuild or create), Open or the first read says
// so and what to do instead of showing a half-written store.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "store/sqlite_handles.h"
#include "tools/qordump.h"

namespace telvane::qordump {

class StoreReader final : public BlockSource {
 public:
  StoreReader() = default;
  ~StoreReader() override;
  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;

  // Opens the file and makes sure it is a store that can be read as it is:
  // kOk; kProblems for a readable file that is no store; kUnreadable, also
  // when reading would need a change to the file. `why` names the file and
  // the cause when the result is not kOk.
  Status Open(const std::string& path, std::string& why);

  std::uint64_t Count() override;
  void Visit(bool lengths, const std::function<void(const StoredBlock&)>& visit) override;
  std::optional<StoredBlock> Read(const std::string& name, std::uint32_t id,
                                  std::size_t prefix) override;
  bool HasBlocks(std::uint32_t id) override;

 private:
  // The statements, prepared once.
  enum Query { kCount, kVisitLengths, kVisitKeys, kFind, kHas, kValue, kQueries };

  sqlite3_stmt* Start(Query query);
  // Steps a statement: true for a row, false when done; throws on a failure.
  bool Step(sqlite3_stmt* statement);
  [[noreturn]] void Fail(int rc);
  // The byte length of the value in column 2 (typeof) and 3 (length) of a
  // row whose rowid is in column `rowidColumn`.
  std::uint64_t LengthOf(sqlite3_stmt* statement, int typeColumn, int lengthColumn,
                         int rowidColumn);
  void Close();

  sqlite3* db() const { return connection_.get(); }

  std::string path_;
  store::SqliteConnection connection_;
  store::SqliteStatement statements_[kQueries];  // after connection_: finalized before it closes
};

}  // namespace telvane::qordump
