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
  void WatchReport() { watchReport_ = true; }
  std::string StorePath() const { return data_ + "/profiles.qor"; }
  std::string DatabasePath() const { return dir_.file("source.db"); }

  // The run of build/telvane; `fault` is TELVANE_FAULT for the shim (none
  // when empty). The shim watches the store's calls, and with WatchReport()
  // those of the report (telvane-report.txt and its temporary) as well.
  RunOptions Options(const std::string& fault = "",
                     std::optional<unsigned long long> fileSizeLimit = {},
                     const std::string& countFile = "") const;
  RunResult Convert(const std::string& fault = "",
                    std::optional<unsigned long long> fileSizeLimit = {},
                    const std::string& countFile = "") const;

 private:
  TempDir dir_;
  std::string data_;
  bool watchReport_ = false;
};

// build/qordump with the arguments.
RunResult Qordump(const std::vector<std::string>& args);

// Every person's stored data (personal record, counts and every record's
// image) by identifier, read through the store's classes.
std::map<std::uint32_t, std::string> PersonData(const std::string& store);

// The bytes of a file; empty when it cannot be read.
std::string FileBytes(const std::string& path);

// Every file in a folder by name, with its bytes (sub-folders as "<folder>").
std::map<std::string, std::string> FolderFiles(const std::string& folder);

// Writes the files into the folder (as FolderFiles gave them).
void PutFiles(const std::string& folder, const std::map<std::string, std::string>& files);

// Opens the store with SQLite for writing and reads it, as any writer does
// first: a rollback journal that a commit cut short left beside it is played
// back. False with the reason when the file cannot be read then.
bool PlayBackJournal(const std::string& store, std::string& why);

}  // namespace telvane::test::faults
