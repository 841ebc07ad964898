/*
 * Prepares a throwaway source database, DSN file and settings in one temporary folder, runs the
 * converter on them as a child process, and reads back what it left behind. The constructor must
 * have written everything before Convert runs, since the child learns of the setup only through
 * the environment that Options builds. The readers turn a store or folder into maps of plain
 * strings, so a test can compare states before and after a fault with simple equality.
 * PlayBackJournal lets a test settle an interrupted store first.
 */
#include "tests/faults/converter_run.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/ppstore.h"
#include "tests/support/child_sanitizers.h"
#include "tests/support/odbc_source.h"

namespace telvane::test::faults {
namespace {

namespace fs = std::filesystem;

// The search resumes after the inserted text, so a replacement that itself contains the pattern is
// not expanded again. The pattern must not be empty, or the loop would never end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Sanitizer settings for a child: leak checks on, with the ODBC driver's own
// leftovers suppressed (see tests/support/lsan-odbc.supp).
void SanitizerEnv(RunOptions& options) {
  for (auto& setting : telvane::test::ChildSanitizerSettings())
    options.env.push_back(std::move(setting));
}

// The length is passed explicitly, so zero bytes inside the image are kept instead of ending the
// string.
template <class Image>
std::string Bytes(const Image& image) {
  return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// Appends the count, then each record's image in index order. With a count of 2 and an unloadable
// second record, the result is "|2:", the first image, then "<missing>", so a lost record still
// shows up in a comparison.
template <class Record, class Image>
void AppendList(QORProfile& profile, std::uint32_t id, std::int16_t count, std::string& data) {
  data += "|" + std::to_string(count) + ":";
  for (int i = 0; i < count; ++i) {
    Record r;
    if (r.Load(id, static_cast<std::uint16_t>(i), &profile) != True) {
      data += "<missing>";
      continue;
    }
    Image image{};
    r.ToImage(image);
    data += Bytes(image);
  }
}

}  // namespace

ConverterSetup::ConverterSetup(const std::string& sql, const std::string& userDir) {
  BuildSqliteDatabase(DatabasePath(), sql);
  WriteDsnFile(dir_.file("odbc.ini"), kSourceDsn, DatabasePath());
  fs::create_directories(dir_.path() / "config");
  data_ = dir_.file("data");
  // Only the exact value "{data}" creates the folder. A longer value containing it is still
  // substituted below, but nothing is created for it.
  if (userDir == "{data}") fs::create_directories(data_);
  // The unnamed stream closes at the end of this statement, so the settings are flushed before a
  // child can read them.
  std::ofstream(dir_.file("config/morlex.ini"))
      << "[Calvendra]\nuser_dir=" << Replace(userDir, "{data}", data_) << "\n";
}

RunResult ConverterSetup::Convert(const std::string& fault,
                                  std::optional<unsigned long long> fileSizeLimit,
                                  const std::string& countFile) const {
  return Run(Options(fault, fileSizeLimit, countFile));
}

RunOptions ConverterSetup::Options(const std::string& fault,
                                   std::optional<unsigned long long> fileSizeLimit,
                                   const std::string& countFile) const {
  RunOptions options;
  options.args = {FAULT_TELVANE, "ignored-argument"};
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS"};
  options.env = {{"XDG_CONFIG_HOME", dir_.file("config")},
                 {"ODBCINI", dir_.file("odbc.ini")},
                 {"TELVANE_UI", "terminal"}};
  SanitizerEnv(options);
  // A count file alone also loads the shim. TELVANE_FAULT is then empty, which matches no mode, so
  // calls are counted and none fail.
  if (!fault.empty() || !countFile.empty()) {
    options.env.emplace_back("LD_PRELOAD", FAULT_SHIM);
    options.env.emplace_back("TELVANE_FAULT", fault);
    // This list replaces the shim's default name, so the store has to be named again beside the
    // report.
    if (watchReport_)
      options.env.emplace_back("TELVANE_FAULT_FILE", "profiles.qor:telvane-report.txt");
  }
  if (!countFile.empty()) options.env.emplace_back("TELVANE_FAULT_COUNT", countFile);
  options.fileSizeLimit = fileSizeLimit;
  return options;
}

RunResult Qordump(const std::vector<std::string>& args) {
  RunOptions options;
  options.args = {FAULT_QORDUMP};
  options.args.insert(options.args.end(), args.begin(), args.end());
  return Run(options);
}

std::map<std::uint32_t, std::string> PersonData(const std::string& store) {
  std::map<std::uint32_t, std::string> persons;
  QORProfile profile(store.c_str());
  // A failed expectation is recorded but does not stop the function.
  EXPECT_FALSE(profile.GetStatus().Failed()) << profile.GetStatus().message;
  for (int i = 0; i < profile.GetNumNames(); ++i) {
    const QORProfNames& entry = profile.GetAllNames()[i];
    const std::uint32_t id = entry.PersonID;
    std::string data = std::string(entry.FirstName) + "|" + entry.LastName + "|";
    QORProfPersonalInfo person;
    if (person.Load(id, 0, &profile) == True) {
      personalInfoLoadType image{};
      person.ToImage(image);
      data += Bytes(image);
    } else {
      data += "<no personal record>";
    }
    AppendList<QORProfPhoneNumbers, phoneNumberLoadType>(profile, id,
                                                         profile.GetNumPhoneNumbers(id), data);
    AppendList<QORProfConditionHistory, conditionLoadType>(profile, id,
                                                           profile.GetNumConditions(id), data);
    AppendList<QORProfMedication, medicationLoadType>(profile, id, profile.GetNumMedication(id),
                                                      data);
    AppendList<QORProfDrugAllergy, drugAllergyLoadType>(profile, id,
                                                        profile.GetNumDrugAllergies(id), data);
    AppendList<QORProfVaccination, vaccinationLoadType>(profile, id, profile.GetNumVaccinations(id),
                                                        data);
    // If an identifier occurs twice among the names, the later entry replaces the earlier one.
    persons[id] = data;
  }
  return persons;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty map instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_directory() ? "<folder>" : FileBytes(entry.path().string());
  }
  return files;
}

// Files of the same name are overwritten; others already in the folder stay. The folder must
// exist.
void PutFiles(const std::string& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  }
}

bool PlayBackJournal(const std::string& store, std::string& why) {
  sqlite3* db = nullptr;
  // Opening alone does not read the file; the query makes SQLite do so and roll back a leftover
  // journal. Without the create flag, a missing store is an error, not a new empty database.
  bool ok = sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                SQLITE_OK;
  // The message belongs to the connection, so it is copied before the close. SQLite usually
  // returns a handle even when opening fails, and it must be closed too.
  if (!ok) why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close(db);
  return ok;
}

}  // namespace telvane::test::faults
