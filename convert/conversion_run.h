// One conversion run as a unit of its own: it finds the store, checks the
// source before anything is written, converts every person through the
// per-table conversions it is given, and then commits every change to the
// store in one step or abandons them all. It reaches the user only through
// the RunPresenter it is given and ends in one RunOutcome, from which the
// caller takes the exit status and what to show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/report.h"
#include "convert/source_wait.h"
#include "convert/verify.h"
#include "source/acc_sets.h"

class QORProfile;

namespace telvane::convert {

// The current row of a child table as the report names it (SourceRowName):
// its row number member `number` and its name text `name`.
std::string CurrentRowName(CRecordset& set, std::int32_t& number, const CString& name);

// The six source recordsets, and the one connection they share (made by the
// run before its checks; null: each recordset makes its own); not owned.
struct SourceSets {
  CDatabase* database = nullptr;
  CAccPISet* persons = nullptr;
  CAccPHSet* contacts = nullptr;
  CAccCHSet* conditions = nullptr;
  CAccDASet* allergies = nullptr;
  CAccMHSet* medications = nullptr;
  CAccVHSet* vaccinations = nullptr;
};

// The per-table conversions the run hands each person to. UpdatePersonInfo
// converts the current row of the person recordset and adds the person
// (*id is 0 when the store had no room); the others store the rows of
// their table with the key nPerson under id, and the three with a counter
// raise it for every comment the new edition cannot show. A recordset
// that cannot be opened ends the run by raising RunStopped.
class PersonSteps {
 public:
  virtual ~PersonSteps() = default;
  // Where the conversions note what they store differently from the source
  // (null: nowhere).
  void SetReport(ConversionReport* report) { m_pReport = report; }
  virtual void UpdatePersonInfo(QORProfile* Profile, std::uint32_t* id) = 0;
  virtual void UpdatePhone(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) = 0;
  virtual void UpdateCondition(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                               std::int16_t* nStrCount) = 0;
  virtual void UpdateDrugAllergy(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                 std::int16_t* nStrCount) = 0;
  virtual void UpdateMedicalHist(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                 std::int16_t* nStrCount) = 0;
  virtual void UpdateVaccinations(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) = 0;
  // The five child tables of the person, in the run's order: contacts,
  // conditions, drug allergies, medications, vaccinations.
  void UpdateLists(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                   std::int16_t* nStrCount) {
    UpdatePhone(Profile, nPerson, id);
    UpdateCondition(Profile, nPerson, id, nStrCount);
    UpdateDrugAllergy(Profile, nPerson, id, nStrCount);
    UpdateMedicalHist(Profile, nPerson, id, nStrCount);
    UpdateVaccinations(Profile, nPerson, id);
  }

 protected:
  ConversionReport* m_pReport = nullptr;
};

// What the run shows while it works.
class RunPresenter {
 public:
  virtual ~RunPresenter() = default;
  // The progress window, from the first person to the last.
  virtual void ShowProgress() = 0;
  virtual void Progress(long converted) = 0;
  virtual void RemoveProgress() = 0;
  // The hourglass, while the persons are read.
  virtual void BeginWait() = 0;
  virtual void EndWait() = 0;
  // A line said at once while the run waits on the source (another program
  // holds it): the run goes on waiting after it.
  virtual void Waiting(const std::string& text) = 0;
};

// How a run converts.
struct RunOptions {
  // Everything a conversion does, checks and report included, but nothing
  // is stored: the store is only looked at, no file is written.
  bool dryRun = false;
  // No conversion: the store is compared with what converting the source
  // into a new, empty store gives, person by person, and nothing is written.
  bool verify = false;
  // The ODBC connection string of the source; empty: the data source
  // kDataSourceName. It may hold a password, which is never shown.
  std::string connect;
};

// Raised by a per-table conversion to end the run with a message.
class RunStopped : public std::exception {
 public:
  explicit RunStopped(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

struct RunOutcome {
  enum class Kind {
    kConverted,  // every person and record is in the store (status 0)
    kLeftOut,    // committed, but something was left out (status 2)
    kFailed,     // nothing was changed (status 1)
  };
  Kind kind = Kind::kConverted;
  // The long-comment notice, shown before the message; empty when not owed.
  std::string notice;
  // The closing message; empty when there is nothing to say.
  std::string message;
  // The message is shown beneath "Internal application error." (a database
  // or store failure), not on its own.
  bool internalError = false;
  // The outcome of a dry run: the kind and message are what a conversion
  // would give, and nothing was stored.
  bool dryRun = false;

  int ExitStatus() const { return kind == Kind::kConverted ? 0 : kind == Kind::kLeftOut ? 2 : 1; }
};

class ConversionRun {
 public:
  ConversionRun(const SourceSets& sets, PersonSteps& steps, RunPresenter& presenter,
                RunOptions options = {})
      : sets_(sets), steps_(steps), presenter_(presenter), options_(std::move(options)) {}

  RunOutcome Run();

 private:
  // Where the run writes: the store as the settings name it and as it is
  // shown, and the report beside it.
  struct Places {
    explicit Places(const std::string& storePath);
    std::string store, shown, report;
  };
  // What the persons' conversion counted.
  struct Converted {
    long persons = 0;            // read from the source
    long listed = 0;             // of those, listed in the store already
    std::int16_t nStrCount = 0;  // comments longer than the new edition shows
  };

  // The settings, then Convert, tried again while another program holds the
  // source.
  RunOutcome Prepare();
  void NoteHeld(const CDBException& e);
  // The run's steps: find and check (CheckPlaces, CheckSource), open the
  // store, convert the persons (ConvertPersons), finish (Finish).
  RunOutcome Convert(const std::string& storePath);
  std::optional<RunOutcome> CheckPlaces(const Places& places);
  // A verification's steps: the same checks, the store opened as a dry
  // run opens it, each person converted in memory and compared
  // (ComparePersons, ConvertInMemory), the outcome.
  struct Compared {
    struct Entry {
      std::pair<std::string, std::string> names;  // as stored
      std::uint32_t id;
      bool matched = false;  // to a person of the source
    };
    std::vector<Entry> entries;  // the store's directory
    std::vector<std::string> differences;
    // The entries of these names not matched yet, lowest identifier first.
    std::vector<Entry*> Unmatched(const std::pair<std::string, std::string>& names) {
      std::vector<Entry*> found;
      for (Entry& e : entries) {
        if (!e.matched && e.names == names) found.push_back(&e);
      }
      std::sort(found.begin(), found.end(),
                [](const Entry* a, const Entry* b) { return a->id < b->id; });
      return found;
    }
  };
  RunOutcome Verify(const std::string& storePath);
  std::optional<RunOutcome> ComparePersons(QORProfile& stored, ConversionReport& report,
                                           Compared& compared);
  std::optional<RunOutcome> ConvertInMemory(std::int16_t nPerson, PersonRecords& converted,
                                            std::pair<std::string, std::string>& names);
  std::optional<RunOutcome> CheckSource(ConversionReport& report);
  std::optional<RunOutcome> ConvertPersons(QORProfile& Profile, ConversionReport& report,
                                           const std::string& shownPath, Converted& converted);
  RunOutcome Finish(QORProfile& Profile, const ConversionReport& report, const Places& places,
                    const Converted& converted);

  SourceSets sets_;
  PersonSteps& steps_;
  RunPresenter& presenter_;
  RunOptions options_;
  // The driver's text when the last try met a source another program holds.
  std::string held_;
  // The statement timeout of the next try, in seconds.
  int queryTimeout_ = kSourceWaitSeconds;
};

}  // namespace telvane::convert
