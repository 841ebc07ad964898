#include "tests/faults/converter_run.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/ppstore.h"
#include "tests/support/odbc_source.h"

namespace telvane::test::faults {
namespace {

namespace fs = std::filesystem;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Sanitizer settings for a child: leak checks on, with the ODBC driver's own
// leftovers suppressed (see tests/support/lsan-odbc.supp).
void SanitizerEnv(RunOptions& options) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env.emplace_back("ASAN_OPTIONS", (asan != nullptr && *asan ? std::string(asan) + ":" : "") +
                                               "fast_unwind_on_malloc=0");
  options.env.emplace_back("LSAN_OPTIONS",
                           std::string("print_suppressions=0:suppressions=") + FAULT_LSAN_SUPPRESSIONS);
}

template <class Image>
std::string Bytes(const Image& image) {
  return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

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

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

ConverterSetup::ConverterSetup(const std::string& sql, const std::string& userDir) {
  BuildSqliteDatabase(DatabasePath(), sql);
  WriteDsnFile(dir_.file("odbc.ini"), kSourceDsn, DatabasePath());
  fs::create_directories(dir_.path() / "config");
  data_ = dir_.file("data");
  if (userDir == "{data}") fs::create_directories(data_);
  std::ofstream(dir_.file("config/morlex.ini")) << "[Calvendra]\nuser_dir="
                                                << Replace(userDir, "{data}", data_) << "\n";
}

RunResult ConverterSetup::Convert(const std::string& fault, std::optional<unsigned long long> fileSizeLimit,
                                  const std::string& countFile) const {
  return Run(Options(fault, fileSizeLimit, countFile));
}

RunOptions ConverterSetup::Options(const std::string& fault, std::optional<unsigned long long> fileSizeLimit,
                                   const std::string& countFile) const {
  RunOptions options;
  options.args = {FAULT_TELVANE, "ignored-argument"};
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS"};
  options.env = {{"XDG_CONFIG_HOME", dir_.file("config")},
                 {"ODBCINI", dir_.file("odbc.ini")},
                 {"TELVANE_UI", "terminal"}};
  SanitizerEnv(options);
  if (!fault.empty() || !countFile.empty()) {
    options.env.emplace_back("LD_PRELOAD", FAULT_SHIM);
    options.env.emplace_back("TELVANE_FAULT", fault);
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
    AppendList<QORProfPhoneNumbers, phoneNumberLoadType>(profile, id, profile.GetNumPhoneNumbers(id), data);
    AppendList<QORProfConditionHistory, conditionLoadType>(profile, id, profile.GetNumConditions(id), data);
    AppendList<QORProfMedication, medicationLoadType>(profile, id, profile.GetNumMedication(id), data);
    AppendList<QORProfDrugAllergy, drugAllergyLoadType>(profile, id, profile.GetNumDrugAllergies(id), data);
    AppendList<QORProfVaccination, vaccinationLoadType>(profile, id, profile.GetNumVaccinations(id), data);
    persons[id] = data;
  }
  return persons;
}

std::vector<int> SourceKeys(const std::string& database) {
  std::vector<int> keys;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "SELECT PPNum FROM PPCorePITable ORDER BY PPNum",
        [](void* out, int, char** values, char**) {
          static_cast<std::vector<int>*>(out)->push_back(std::atoi(values[0]));
          return 0;
        },
        &keys, nullptr);
  }
  sqlite3_close(db);
  return keys;
}

int hotJournals = 0;

int ExpectConsistent(const std::string& store, const std::map<std::uint32_t, std::string>& reference) {
  std::error_code ec;
  const bool journal = fs::exists(store + "-journal");
  if (!fs::exists(store) || fs::file_size(store, ec) == 0) {
    // Cut short before the store had its tables (a journal beside an empty
    // file undoes nothing): the next run starts it anew.
    QORProfile profile(store.c_str());
    EXPECT_FALSE(profile.GetStatus().Failed()) << profile.GetStatus().message;
    return 0;
  }
  // qordump looks at the store as the run left it. A rollback journal that
  // holds a change to undo (left while the store was being made) makes the
  // file unreadable for it until a writer has opened the file; a log of
  // completed calls is read with the file.
  RunResult check = Qordump({"--check", store});
  if (journal && check.exited && check.exitCode == 2) {
    EXPECT_NE(check.err.find("-journal"), std::string::npos) << check.err;
    ++hotJournals;
    // What the next converter or Calvendra does on opening: undo the write.
    {
      TResourceFile writer(store.c_str(), nullptr, nullptr, fo_open, 0, nullptr);
      EXPECT_EQ(writer.IsOpen(), True) << writer.GetStatusText();
    }
    check = Qordump({"--check", store});
  }

  const std::map<std::uint32_t, std::string> listed = PersonData(store);
  const int k = static_cast<int>(listed.size());
  std::uint32_t expectedId = 1;
  for (const auto& [id, data] : listed) {
    EXPECT_EQ(id, expectedId++) << "the directory lists persons out of the run's order";
    const auto ref = reference.find(id);
    if (ref == reference.end()) {
      ADD_FAILURE() << "person " << id << " was never converted";
    } else {
      EXPECT_TRUE(data == ref->second) << "person " << id << " does not read back as converted";
    }
  }

  if (check.exited && check.exitCode == 0) {
    EXPECT_EQ(check.out, "sound\n");
  } else {
    EXPECT_TRUE(check.exited && check.exitCode == 1) << check.Describe();
    // Only the person in flight: blocks under the next identifier, unlisted.
    const std::string inFlight = "blocks under identifier " + std::to_string(k + 1) +
                                 ", which the directory does not list: ";
    std::istringstream lines(check.out);
    for (std::string line; std::getline(lines, line);) {
      // Before the first person is complete the new store has no directory yet.
      if (k == 0 && StartsWith(line, "no directory: ")) continue;
      EXPECT_TRUE(StartsWith(line, inFlight)) << line;
    }
  }
  return k;
}

std::optional<int> ReportedPersons(const std::string& message, const std::vector<int>& keys) {
  if (message.find("No person was converted") != std::string::npos) return 0;
  if (message.find("stopped after the last person") != std::string::npos) {
    return static_cast<int>(keys.size());
  }
  const std::string at = "stopped at person ";
  const std::size_t pos = message.find(at);
  if (pos == std::string::npos) return std::nullopt;
  const int key = std::atoi(message.c_str() + pos + at.size());
  int before = 0;
  while (before < static_cast<int>(keys.size()) && keys[before] < key) ++before;
  return before;
}

}  // namespace telvane::test::faults
