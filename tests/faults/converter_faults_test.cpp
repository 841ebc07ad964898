// The converter under faults of the files it writes in the user directory
// (the store, its journal, the report and their temporaries): killed, the
// disk full or one I/O error at every system call that changes one of them,
// file-size limits, a read-only file system, a missing folder, a folder in
// the store's place and a second converter while the first is stopped at
// each of those calls. Each is run from two starts: no store yet, and a store
// made by converting another source (one person) first, into which the demo
// source is then converted.
//
// The rule every run is held to: the run is all or nothing. Afterwards the
// store is either exactly the one before (byte for byte; none when there was
// none) or exactly the complete conversion (every person as a run without
// faults stores it). A failed run ends with status 1, names the store and
// says that nothing was converted, and leaves the user directory as it was;
// a completed one leaves the complete store and its report; a killed one
// leaves either, and nothing else beside it but the rollback journal that the
// store documents for a commit cut short in an existing file (which the next
// writer plays back: the store is judged after that) and the report's
// temporary or the earlier report under its second name. The report beside
// a complete store is always that conversion's; beside the store as before
// it may be this run's (put in place before the store's write), and then the
// next run converts and writes it again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "demo/source_tables.h"
#include "tests/faults/converter_run.h"
#include "tests/support/odbc_source.h"

namespace telvane::test::faults {
namespace {

namespace fs = std::filesystem;

// A sanitized converter with full leak stacks takes several times as long a
// run: there every third point of the sweeps is tried, spread over the whole
// run (the normal build tries them all).
constexpr long kStride = kSanitized ? 3 : 1;

constexpr char kStore[] = "profiles.qor";
constexpr char kJournal[] = "profiles.qor-journal";
constexpr char kReport[] = "telvane-report.txt";
constexpr char kNothingConverted[] = "Nothing was converted: the profile store was left as it was.";

// The source converted first to make the existing store: one person the
// demo source does not have.
std::string OtherSql() {
  return std::string(kSourceSchemaSql) +
         "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, 'Bob', 'Lee');\n"
         "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition) VALUES (1, 1, 'Asthma');\n";
}

// A report with its data folder written as {data} and without its first
// line (which holds the time of the run).
std::string ReportBody(std::string text, const std::string& dataFolder) {
  for (std::size_t at = text.find(dataFolder); at != std::string::npos;
       at = text.find(dataFolder, at)) {
    text.replace(at, dataFolder.size(), "{data}");
  }
  const std::size_t eol = text.find('\n');
  return eol == std::string::npos ? "" : text.substr(eol + 1);
}

// What the demo source does from a start without faults.
struct Baseline {
  std::map<std::string, std::string> before;        // the user directory before the run
  std::map<std::uint32_t, std::string> newPersons;  // every person of the complete store
  std::string newReport;                            // its report (ReportBody)
  int status = -1;                                  // the run's exit status
  long points = 0;                                  // watched calls of the run
  unsigned long long newSize = 0;                   // the complete store's size
};

const Baseline& GetBaseline(bool existing) {
  static const auto make = [](bool existing) {
    Baseline b;
    if (existing) {
      ConverterSetup other(OtherSql());
      const RunResult made = other.Convert();
      EXPECT_TRUE(made.exited && made.exitCode == 0) << made.Describe();
      b.before = FolderFiles(other.DataFolder());
      EXPECT_EQ(b.before.count(kStore), 1u);
    }
    ConverterSetup setup(DemoSourceSql());
    setup.WatchReport();
    PutFiles(setup.DataFolder(), b.before);
    const RunResult run = setup.Convert("", {}, setup.dir().file("count"));
    EXPECT_TRUE(run.exited) << run.Describe();
    b.status = run.exitCode;
    std::ifstream(setup.dir().file("count")) >> b.points;
    b.newPersons = PersonData(setup.StorePath());
    b.newReport = ReportBody(FileBytes(setup.DataFolder() + "/" + kReport), setup.DataFolder());
    b.newSize = fs::file_size(setup.StorePath());
    return b;
  };
  static const Baseline fresh = make(false), existingStore = make(true);
  const Baseline& b = existing ? existingStore : fresh;
  return b;
}

// A run's setup from a start: the demo source, and the start's files in the
// user directory.
struct StartedRun {
  explicit StartedRun(const Baseline& base) : setup(DemoSourceSql()) {
    setup.WatchReport();
    PutFiles(setup.DataFolder(), base.before);
  }
  ConverterSetup setup;
};

enum class Ending { kKilled, kFailed, kCompleted };

// What a run left, judged by the rule; the problems are worded alike at
// every point, so that a sweep can list the points of each.
struct Verdict {
  Ending ending = Ending::kFailed;
  bool journal = false;   // a rollback journal was left beside the store
  bool storeNew = false;  // the store is the complete conversion
  std::vector<std::string> problems;
};

// A leftover's name with the random part of a temporary written as XXXXXX.
std::string LeftoverName(const std::string& name) {
  const std::string reportTemporary = std::string(kReport) + ".";
  if (name.rfind(reportTemporary, 0) == 0)
    return reportTemporary + "XXXXXX (the report's temporary)";
  return name;
}

Verdict Judge(const Baseline& base, const ConverterSetup& setup, const RunResult& run,
              bool killAsked) {
  Verdict v;
  auto problem = [&](const std::string& text) { v.problems.push_back(text); };
  const std::string said = run.out + run.err;
  if (killAsked && run.signal == SIGKILL) {
    v.ending = Ending::kKilled;
  } else if (run.exited && run.exitCode == 1) {
    v.ending = Ending::kFailed;
  } else if (run.exited && (run.exitCode == 0 || run.exitCode == 2)) {
    v.ending = Ending::kCompleted;
  } else {
    problem("the run ended neither killed nor with status 0, 1 or 2: " + run.Describe());
    return v;
  }

  // What the user directory holds.
  const std::string& data = setup.DataFolder();
  const std::map<std::string, std::string> after = FolderFiles(data);
  v.journal = after.count(kJournal) != 0;
  std::vector<std::string> leftovers;
  for (const auto& [name, bytes] : after) {
    if (name != kStore && name != kReport && name != kJournal) leftovers.push_back(name);
  }
  if (v.journal) {
    // The store documents a journal only beside an existing file whose
    // commit was cut short, or whose rollback failed too (it says so then).
    const bool documented =
        base.before.count(kStore) != 0 &&
        (v.ending == Ending::kKilled ||
         (v.ending == Ending::kFailed && said.find(kJournal) != std::string::npos));
    if (!documented) problem("left profiles.qor-journal");
    std::string why;
    if (!PlayBackJournal(setup.StorePath(), why))
      problem("the journal cannot be played back: " + why);
  }

  // The store: exactly the old one, or exactly the complete conversion.
  const std::string store = setup.StorePath();
  const bool exists = fs::exists(store);
  const auto old = base.before.find(kStore);
  const bool storeOld =
      old == base.before.end() ? !exists : exists && FileBytes(store) == old->second;
  if (!storeOld) {
    if (!exists) {
      problem("the store is gone");
    } else if (const RunResult check = Qordump({"--check", store}); check.out != "sound\n") {
      problem("the store is neither as before nor complete; qordump --check: " + check.out +
              check.err);
    } else if (PersonData(store) != base.newPersons) {
      problem("the store is neither as before nor complete (its persons differ from both)");
    } else {
      v.storeNew = true;
    }
  }

  // The report's file is named only to be renamed over telvane-report.txt,
  // and the earlier report keeps a second name until the store is written:
  // a kill while either has it leaves that name. Nothing else may stay.
  const std::string reportTemporary = std::string(kReport) + ".";
  for (const std::string& name : leftovers) {
    const bool documented =
        name.rfind(reportTemporary, 0) == 0 &&
        (v.ending == Ending::kKilled ||
         (v.ending == Ending::kCompleted &&
          said.find("is still there as " + data + "/" + name) != std::string::npos));
    if (!documented) problem("left " + LeftoverName(name));
  }

  // The report: the one before, or this run's, and this run's only beside
  // the complete store.
  const auto reportBefore = base.before.find(kReport);
  const auto reportAfter = after.find(kReport);
  const bool reportOld =
      reportBefore == base.before.end()
          ? reportAfter == after.end()
          : reportAfter != after.end() && reportAfter->second == reportBefore->second;
  const bool reportNew = reportAfter != after.end() && !reportOld &&
                         ReportBody(reportAfter->second, data) == base.newReport;
  if (!reportOld && !reportNew)
    problem("telvane-report.txt is neither the one before nor this run's");
  if (v.storeNew && !reportNew) problem("the complete store is without this conversion's report");
  if (reportNew && !v.storeNew && v.ending != Ending::kKilled) {
    problem("telvane-report.txt is this run's, but the store is as before");
  }

  switch (v.ending) {
    case Ending::kKilled: break;
    case Ending::kFailed:
      if (!storeOld) problem("a failed run changed the store");
      if (!reportOld) problem("a failed run wrote telvane-report.txt");
      if (said.find(store) == std::string::npos)
        problem("the message does not name the store file");
      if (said.find(kNothingConverted) == std::string::npos) {
        problem("the message does not say that nothing was converted");
      }
      break;
    case Ending::kCompleted: {
      if (!v.storeNew) problem("a completed run left the store incomplete");
      if (run.exitCode != base.status)
        problem("a completed run ended with status " + std::to_string(run.exitCode));
      if (said.find("The conversion is complete") == std::string::npos)
        problem("no closing summary");
      if (v.journal) problem("a completed run left profiles.qor-journal");
      break;
    }
  }
  return v;
}

// The points of each problem a sweep found, and how its runs ended.
struct Sweep {
  long tried = 0, failed = 0, completed = 0, killedOld = 0, killedNew = 0, journals = 0;
  std::map<std::string, std::vector<long>> problems;

  void Add(long point, const Verdict& v) {
    ++tried;
    if (v.ending == Ending::kFailed) ++failed;
    if (v.ending == Ending::kCompleted) ++completed;
    if (v.ending == Ending::kKilled) ++(v.storeNew ? killedNew : killedOld);
    if (v.journal) ++journals;
    for (const std::string& p : v.problems) problems[p].push_back(point);
  }
  void Add(long point, const std::string& problem) { problems[problem].push_back(point); }

  // One failure per problem, with the points where it showed ("3-28").
  void Expect(const std::string& what) const {
    for (const auto& [problem, points] : problems) {
      std::string list;
      for (std::size_t i = 0; i < points.size();) {
        std::size_t j = i;
        while (j + 1 < points.size() && points[j + 1] == points[j] + kStride) ++j;
        if (!list.empty()) list += ", ";
        list += std::to_string(points[i]) + (j > i ? "-" + std::to_string(points[j]) : "");
        i = j + 1;
      }
      ADD_FAILURE() << what << " at " << (points.size() == 1 ? "point " : "points ") << list << ": "
                    << problem;
    }
  }
};

struct StartCase {
  const char* name;
  bool existing;
};

struct FaultCase {
  const char* name;
  const char* fault;  // TELVANE_FAULT before the point number
  bool existing;      // converted into an existing store; otherwise none is there
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ConverterSweepTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ConverterSweepTest, EveryPointLeavesTheStoreAsBeforeOrComplete) {
  const FaultCase& c = GetParam();
  const Baseline& base = GetBaseline(c.existing);
  ASSERT_EQ(base.status, 0);
  ASSERT_GE(base.points, c.existing ? 20 : 8) << "the shim saw too few calls";
  const bool kill = std::string(c.fault) == "kill:";
  Sweep sweep;
  long rerun = 0;
  for (long n = 1; n <= base.points; n += kStride) {
    SCOPED_TRACE(c.fault + std::to_string(n));
    StartedRun r(base);
    const RunResult run = r.setup.Convert(c.fault + std::to_string(n));
    if (kill && run.signal != SIGKILL) sweep.Add(n, "the run was not killed there");
    // The next converter on what a kill left (the journal with it): it
    // completes the conversion, or finds it done already and changes nothing.
    if (kill) {
      StartedRun next(base);
      for (const auto& entry : fs::directory_iterator(next.setup.DataFolder()))
        fs::remove_all(entry.path());
      PutFiles(next.setup.DataFolder(), FolderFiles(r.setup.DataFolder()));
      const std::string left = FileBytes(next.setup.StorePath());
      const bool journal = fs::exists(next.setup.StorePath() + "-journal");
      const RunResult again = next.setup.Convert();
      const std::string said = again.out + again.err;
      const bool unchanged = FileBytes(next.setup.StorePath()) == left;
      if (!(again.exited && again.exitCode == 0) &&
          !(again.exited && again.exitCode == 1 &&
            said.find("looks converted already") != std::string::npos && !journal && unchanged)) {
        sweep.Add(
            n, "the next run neither converts nor finds the store converted (" +
                   (again.exited ? "status " + std::to_string(again.exitCode) : again.Describe()) +
                   ")");
      }
      // (Read through the store's classes only now: a writer's opening changes the file's header.)
      if (PersonData(next.setup.StorePath()) != base.newPersons) {
        sweep.Add(n, "the next run does not leave the complete store");
      }
      // The report beside it is the conversion's: the one the killed run
      // put in place, or the next run's.
      const std::string report = FileBytes(next.setup.DataFolder() + "/" + kReport);
      if (ReportBody(ReportBody("\n" + report, r.setup.DataFolder()), next.setup.DataFolder()) !=
          base.newReport) {
        sweep.Add(
            n, "after the next run the report beside the complete store is not the conversion's");
      }
      ++rerun;
    }
    sweep.Add(n, Judge(base, r.setup, run, kill));
  }
  sweep.Expect(c.fault);
  EXPECT_GT(sweep.failed + sweep.killedOld, 0) << "no point stopped the conversion";
  if (kill) {
    EXPECT_GT(sweep.killedNew, 0) << "no kill came after the commit";
  }
  std::printf(
      "%s: %ld of %ld points; %ld failed, %ld completed, killed: %ld as before, %ld complete; "
      "%ld left a journal; %ld next runs\n",
      c.name, sweep.tried, base.points, sweep.failed, sweep.completed, sweep.killedOld,
      sweep.killedNew, sweep.journals, rerun);
}

INSTANTIATE_TEST_SUITE_P(Faults, ConverterSweepTest,
                         ::testing::Values(FaultCase{"killed_new", "kill:", false},
                                           FaultCase{"killed_existing", "kill:", true},
                                           FaultCase{"disk_full_new", "full:", false},
                                           FaultCase{"disk_full_existing", "full:", true},
                                           FaultCase{"one_io_error_new", "eio:", false},
                                           FaultCase{"one_io_error_existing", "eio:", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class ConverterStartTest : public ::testing::TestWithParam<StartCase> {};

// Limits from none at all to just below the complete store's size: the run
// cannot complete, and stops as any failed run does.
TEST_P(ConverterStartTest, AFileSizeLimitBelowTheStoresSizeStopsTheRunAndChangesNothing) {
  const Baseline& base = GetBaseline(GetParam().existing);
  Sweep sweep;
  std::vector<unsigned long long> limits = {0, 256};
  for (unsigned long long limit = 2048; limit < base.newSize; limit += 2048)
    limits.push_back(limit);
  for (const unsigned long long limit : limits) {
    StartedRun r(base);
    const RunResult run = r.setup.Convert("", limit);
    const Verdict v = Judge(base, r.setup, run, false);
    if (v.ending != Ending::kFailed) sweep.Add(static_cast<long>(limit), "the run did not fail");
    sweep.Add(static_cast<long>(limit), v);
  }
  // (Points here are limits in bytes.)
  for (const auto& [problem, points] : sweep.problems) {
    std::string list;
    for (const long p : points) list += (list.empty() ? "" : ", ") + std::to_string(p);
    ADD_FAILURE() << "RLIMIT_FSIZE " << list << ": " << problem;
  }
  std::printf("file-size limits (%s): %zu, up to %llu bytes\n", GetParam().name, limits.size(),
              base.newSize);
}

TEST_P(ConverterStartTest, AReadOnlyFileSystemStopsTheRunAndChangesNothing) {
  const Baseline& base = GetBaseline(GetParam().existing);
  StartedRun r(base);
  const RunResult run = r.setup.Convert("readonly");
  const Verdict v = Judge(base, r.setup, run, false);
  EXPECT_EQ(v.ending, Ending::kFailed) << run.Describe();
  for (const std::string& p : v.problems) ADD_FAILURE() << p;
  const std::string said = run.out + run.err;
  EXPECT_NE(said.find("Read-only file system"), std::string::npos) << said;
}

// Whether a process holds a lock taken with flock (the store's, or its
// folder's while the file does not exist).
bool HoldsFlock(int pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access;
    int holder = 0;
    if (fields >> number >> kind >> advisory >> access >> holder && kind == "FLOCK" &&
        holder == pid)
      return true;
  }
  return false;
}

// The first converter stops itself at each point; a second one meanwhile is
// refused ("in use") and changes nothing, and the first then completes as a
// run on its own does. Where the first does not hold the store yet (an
// existing store's opening comes before its lock) the second converts, and
// the first then finds the store converted already.
TEST_P(ConverterStartTest, ASecondConverterIsRefusedWhileTheFirstHoldsTheStore) {
  const Baseline& base = GetBaseline(GetParam().existing);
  Sweep sweep;
  long held = 0;
  for (long n = 1; n <= base.points; n += kStride) {
    SCOPED_TRACE("stop:" + std::to_string(n));
    StartedRun r(base);
    Child first = Start(r.setup.Options("stop:" + std::to_string(n)));
    int status = 0;
    ASSERT_EQ(waitpid(first.pid, &status, WUNTRACED), first.pid);
    if (!WIFSTOPPED(status)) {
      sweep.Add(n, "the first converter did not reach the point");
      Finish(first);
      continue;
    }
    const bool holds = HoldsFlock(first.pid);
    // qordump meanwhile reads the store as it is, or says that it is being
    // written: it never calls it damaged or another program's file. (Where
    // the first holds the file's lock, qordump waits its while for it: every
    // third point is looked at.)
    if (GetParam().existing && (n - 1) % (3 * kStride) == 0) {
      const RunResult look = Qordump({"--check", r.setup.StorePath()});
      const std::string said = look.out + look.err;
      const bool sound = look.exited && look.exitCode == 0 && look.out == "sound\n";
      const bool waits =
          look.exited && look.exitCode == 2 &&
          said.find("another program is writing it; run qordump again") != std::string::npos;
      if (!sound && !waits)
        sweep.Add(n, "qordump meanwhile says neither \"sound\" nor that it is being written");
      for (const char* harm : {"move it away", "not a profile store", "malformed", "damaged"}) {
        if (said.find(harm) != std::string::npos)
          sweep.Add(n, std::string("qordump meanwhile says \"") + harm + "\"");
      }
    }
    const RunResult second = r.setup.Convert();
    kill(first.pid, SIGCONT);
    const RunResult firstRun = Finish(first);

    const RunResult& refused = holds ? second : firstRun;
    const std::string said = refused.out + refused.err;
    if (!(refused.exited && refused.exitCode == 1)) sweep.Add(n, "neither converter was refused");
    if (said.find(holds ? "in use" : "looks converted already") == std::string::npos) {
      sweep.Add(n, std::string("the refused converter does not say \"") +
                       (holds ? "in use" : "looks converted already") + "\"");
    }
    if (said.find(kNothingConverted) == std::string::npos &&
        said.find("nothing was converted") == std::string::npos) {
      sweep.Add(n, "the refused converter does not say that nothing was converted");
    }
    if (said.find(r.setup.StorePath()) == std::string::npos)
      sweep.Add(n, "the refused converter does not name the store");
    const Verdict v = Judge(base, r.setup, holds ? firstRun : second, false);
    if (v.ending != Ending::kCompleted)
      sweep.Add(n, "the converter that holds the store did not complete");
    sweep.Add(n, v);
    if (holds) ++held;
  }
  sweep.Expect("stop:");
  EXPECT_GE(held, sweep.tried - 1) << "the first converter held the store at too few points";
  std::printf("second converter (%s): %ld of %ld points, the first holding the store at %ld\n",
              GetParam().name, sweep.tried, base.points, held);
}

INSTANTIATE_TEST_SUITE_P(Starts, ConverterStartTest,
                         ::testing::Values(StartCase{"new", false}, StartCase{"existing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the store cannot be: its folder missing, or a folder of that name.
TEST(ConverterFaults, AMissingFolderOrAFolderInTheStoresPlaceStopsTheRun) {
  struct Case {
    const char* name;
    const char* userDir;
    bool folderInPlace;
    const char* says;
  };
  for (const Case& c : {Case{"missing folder", "{data}/not-there", false, "not-there/profiles.qor"},
                        Case{"a folder named profiles.qor", "{data}", true, "is not a file"}}) {
    SCOPED_TRACE(c.name);
    ConverterSetup setup(DemoSourceSql(), c.userDir);
    if (c.folderInPlace) fs::create_directories(setup.StorePath());
    const std::map<std::string, std::string> before = FolderFiles(setup.DataFolder());
    const RunResult run = setup.Convert();
    ASSERT_TRUE(run.exited && run.exitCode == 1) << run.Describe();
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find(kNothingConverted), std::string::npos) << said;
    EXPECT_EQ(FolderFiles(setup.DataFolder()), before) << "the user directory changed";
    if (c.folderInPlace) {
      EXPECT_TRUE(fs::is_empty(setup.StorePath()));
    } else {
      EXPECT_FALSE(fs::exists(setup.DataFolder())) << "the missing folder was made";
    }
  }
}

}  // namespace
}  // namespace telvane::test::faults
