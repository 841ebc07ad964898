/*
 * Reopens a store after a faulted run and holds its contents against the steps the writer printed.
 * ParseReport turns the output into a Report. ExpectStoreMatches then walks the directory, the
 * personal records and each kind's records, with Count and LoadKey turning a kind number into the
 * matching call and record class. The qordump check and StoreBlocks look at the same file from
 * below, as problems and as raw blocks. StoreBlocks opens for writing and may play back a journal,
 * so a check of the file as the run left it has to come first.
 */
#include "tests/faults/store_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "store/ppstore.h"
#include "tests/faults/plan.h"
#include "tests/store/store_files.h"
#include "tools/qordump.h"

namespace telvane::test::faults {
namespace {

// The kind numbers must mean the same here and in LoadKey. Whatever is not 0 to 3 counts as a
// vaccination, so a new kind needs a case in both.
std::int16_t Count(QORProfile& profile, std::uint32_t id, int kind) {
  switch (kind) {
    case 0: return profile.GetNumPhoneNumbers(id);
    case 1: return profile.GetNumConditions(id);
    case 2: return profile.GetNumMedication(id);
    case 3: return profile.GetNumDrugAllergies(id);
    default: return profile.GetNumVaccinations(id);
  }
}

// The key of record `index`, or nullopt when it does not load.
std::optional<std::string> LoadKey(QORProfile& profile, std::uint32_t id, int kind, int index) {
  // Count gives 16-bit values, so the indexes made from it fit; 65536 would wrap to 0.
  const auto i = static_cast<std::uint16_t>(index);
  switch (kind) {
    case 0: {
      QORProfPhoneNumbers r;
      if (r.Load(id, i, &profile) != True) return std::nullopt;
      return std::string(r.m_FirstName);
    }
    case 1: {
      QORProfConditionHistory r;
      if (r.Load(id, i, &profile) != True) return std::nullopt;
      return std::string(r.m_Condition);
    }
    case 2: {
      QORProfMedication r;
      if (r.Load(id, i, &profile) != True) return std::nullopt;
      return std::string(r.m_DrugName);
    }
    case 3: {
      QORProfDrugAllergy r;
      if (r.Load(id, i, &profile) != True) return std::nullopt;
      return std::string(r.m_DrugName);
    }
    default: {
      QORProfVaccination r;
      if (r.Load(id, i, &profile) != True) return std::nullopt;
      return std::string(r.m_Vaccination);
    }
  }
}

}  // namespace

Report ParseReport(const std::string& out) {
  Report report;
  std::istringstream lines(out);
  std::string word;
  // Reads word by word, so text of other forms is skipped. "record 0 2 3" stores 3 under {0, 2},
  // and a later line for the same pair replaces it: the last count stands.
  while (lines >> word) {
    if (word == "person") {
      int p = 0;
      std::uint32_t id = 0;
      lines >> p >> id;
      report.persons[p] = id;
    } else if (word == "record") {
      int p = 0, k = 0, n = 0;
      lines >> p >> k >> n;
      report.records[{p, k}] = n;
    }
  }
  return report;
}

void ExpectStoreMatches(const std::string& path, const Report& report) {
  QORProfile profile(path.c_str());
  // A fatal assertion leaves only this function; a caller that loops must look at
  // HasFatalFailure() itself.
  ASSERT_FALSE(profile.GetStatus().Failed()) << profile.GetStatus().message;

  // The directory lists exactly the reported persons.
  std::map<int, std::uint32_t> listed;
  const int names = profile.GetNumNames();
  for (int i = 0; i < names; ++i) {
    const QORProfNames& entry = profile.GetAllNames()[i];
    int plan = -1;
    for (int p = 0; p < kPlanPersons; ++p) {
      if (PlanFirstName(p) == entry.FirstName && PlanLastName(p) == entry.LastName) plan = p;
    }
    // Fatal because -1 would otherwise become a key of the map and be checked as a person.
    ASSERT_GE(plan, 0) << "an unplanned name is listed: " << entry.FirstName << " "
                       << entry.LastName;
    listed[plan] = entry.PersonID;
  }
  // Every reported person is listed; so may be the next one, whose directory
  // write reached the file (or the log) although the call did not return.
  int inFlight = 0;
  for (const auto& [plan, id] : report.persons) {
    EXPECT_EQ(listed.count(plan) ? listed.at(plan) : 0u, id)
        << "reported person " << plan << " is not listed";
  }
  for (const auto& [plan, id] : listed) {
    if (report.persons.count(plan) != 0) continue;
    // Persons are added in plan order from 0: with 0, 1 and 2 reported, only 3 can be in flight.
    EXPECT_EQ(plan, static_cast<int>(report.persons.size())) << "an unreported person is listed";
    ++inFlight;
  }

  for (const auto& [plan, id] : listed) {
    QORProfPersonalInfo person;
    ASSERT_EQ(person.Load(id, 0, &profile), True) << "person " << id << " has no personal record";
    EXPECT_EQ(PlanFirstName(plan), person.m_FirstName);
    EXPECT_EQ("SSN-" + std::to_string(plan), person.m_SSN);
    for (int k = 0; k < kPlanKinds; ++k) {
      const auto it = report.records.find({plan, k});
      const int reported = it == report.records.end() ? 0 : it->second;
      const int count = Count(profile, id, k);
      SCOPED_TRACE("person " + std::to_string(plan) + " " + kKindNames[k]);
      // With 3 reported, 3 or 4 may be counted. An unreported person has 0 reported, so a count of
      // 1 passes here but makes two steps in flight and fails at the end.
      ASSERT_TRUE(count == reported || count == reported + 1)
          << count << " counted, " << reported << " reported";
      for (int i = 0; i < reported; ++i) {
        EXPECT_EQ(LoadKey(profile, id, k, i), PlanKey(plan, k, i));
      }
      // The record in flight: its count was raised; the record itself is
      // there only when its write reached the file, and then whole.
      if (count == reported + 1) {
        ++inFlight;
        // Indexes start at 0, so `reported` is the index just past the last reported record.
        const auto key = LoadKey(profile, id, k, reported);
        if (key) {
          EXPECT_EQ(*key, PlanKey(plan, k, reported));
        }
      }
    }
  }
  EXPECT_LE(inFlight, 1) << "more than the one step in flight is in the file unreported";
}

void ExpectCheckShowsOnlyTheStepInFlight(const std::string& file, bool asLeft) {
  std::ostringstream out, err;
  const int status = qordump::Main({"qordump", "--check", file}, out, err);
  const std::string described = "status " + std::to_string(status) + "\n" + out.str() + err.str();
  // Status 2 is accepted only as the run left the file; otherwise it falls through to the
  // assertion on status 1.
  if (asLeft && status == 2) {
    EXPECT_TRUE(err.str().find("-journal") != std::string::npos ||
                err.str().find("left its log " + file + "-wal") != std::string::npos)
        << described;
    return;
  }
  if (status == 0) {
    EXPECT_EQ(out.str(), "sound\n");
    return;
  }
  ASSERT_EQ(status, 1) << described;
  int problems = 0;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("no directory: ", 0) == 0) continue;  // nothing written yet
    ++problems;
    // The two forms one unfinished step can take: blocks of a person not yet listed, or a count
    // that differs from its list.
    EXPECT_TRUE(line.rfind("blocks under identifier ", 0) == 0 ||
                line.find(", but \"") != std::string::npos)
        << line;
  }
  EXPECT_LE(problems, 1) << out.str();
}

std::string StoreBlocks(const std::string& path) {
  if (!std::filesystem::exists(path)) return "no file";
  // Without SQLITE_OPEN_CREATE the opening never makes a file.
  return BlockLines(path, SQLITE_OPEN_READWRITE);
}

}  // namespace telvane::test::faults
