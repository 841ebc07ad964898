// A converter run for the fault tests: a source made from SQL, a DSN file, a
// morlex.ini and a data folder in a folder of the run's own; the converter
// and qordump run as child processes (terminal presentation, leak checks on in
// sanitizer builds), the converter optionally under the fault shim.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/faults/process.h"
#include "tests/support/temp_dir.h"

namespace telvane::test::faults {

class ConverterSetup {
 public:
  // sql: the whole source (tables and rows). userDir: the value of user_dir,
  // "{data}" for the data folder (which is made).
  explicit ConverterSetup(const std::string& sql, const std::string& userDir = "{data}");

  const TempDir& dir() const { return dir_; }
  const std::string& DataFolder() const { return data_; }
  std::string StorePath() const { return data_ + "/profiles.qor"; }
  std::string DatabasePath() const { return dir_.file("source.db"); }

  // The run of build/telvane; `fault` is TELVANE_FAULT for the shim (none
  // when empty).
  RunOptions Options(const std::string& fault = "", std::optional<unsigned long long> fileSizeLimit = {},
                     const std::string& countFile = "") const;
  RunResult Convert(const std::string& fault = "", std::optional<unsigned long long> fileSizeLimit = {},
                    const std::string& countFile = "") const;

 private:
  TempDir dir_;
  std::string data_;
};

// build/qordump with the arguments.
RunResult Qordump(const std::vector<std::string>& args);

// Every person's stored data (personal record, counts and every record's
// image) by identifier, read through the store's classes.
std::map<std::uint32_t, std::string> PersonData(const std::string& store);

// The person keys of the source, ascending (the order of conversion).
std::vector<int> SourceKeys(const std::string& database);

// Checks a store that a faulted run left and returns the number of persons it
// lists: a store that never got its tables (nothing converted); otherwise
// qordump --check on the store as left (after a writer has undone a change a
// rollback journal holds, which qordump reports as unreadable) finds it sound
// or only the blocks of the one person in flight, and the directory lists
// persons 1 to k, each exactly as in `reference`.
int ExpectConsistent(const std::string& store, const std::map<std::uint32_t, std::string>& reference);

// How many stores ExpectConsistent found beside a journal to undo.
extern int hotJournals;

// The number of persons a failed run says are in the store: from "at person
// N" the persons before N, none when nothing was converted, all after the last.
std::optional<int> ReportedPersons(const std::string& message, const std::vector<int>& keys);

}  // namespace telvane::test::faults
