#include "convert/conversion_run.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "convert/data_source_advice.h"
#include "convert/private_copy.h"
#include "convert/source_wait.h"
#include "convert/verify.h"
#include "db/connect_string.h"
#include "db/data_source_places.h"
#include "db/text_encoding.h"
#include "framework/presentation.h"
#include "platform/ansi_text.h"
#include "platform/file_system.h"
#include "platform/folder_separators.h"
#include "platform/ini.h"
#include "platform/interrupt.h"
#include "platform/local_time.h"
#include "platform/replacing_file.h"
#include "platform/shown_text.h"
#include "platform/text_file.h"
#include "source/data_source.h"
#include "source/source_check.h"
#include "store/blockfile.h"
#include "store/ppstore.h"

namespace telvane::convert {
namespace {

constexpr const char kUserIni[] = "morlex.ini";
constexpr const char kUserSection[] = "Calvendra";
constexpr const char kUserKey[] = "user_dir";
constexpr const char kOwnIni[] = "telvane.ini";
constexpr const char kEncodingSection[] = "Source";
constexpr const char kEncodingKey[] = "Encoding";
constexpr const char kStoreName[] = "profiles.qor";
constexpr const char kReportName[] = "telvane-report.txt";
// The notice owed when comments are longer than the new edition shows.
constexpr const char kLongCommentNotice[] =
    "Your profile contains some comments that are too long to display\n"
    "in the new Calvendra.  To view your comments, choose\n"
    "\"Print\" in the Personal Profile section.";

// Said of the store whenever a run ends without committing.
constexpr const char kStoreUnchanged[] =
    "Nothing was converted: the profile store was left as it was.";

}  // namespace

std::string CurrentRowName(CRecordset& set, std::int32_t& number, const CString& name) {
  std::optional<long long> shown;
  if (!set.IsFieldNull(&number)) shown = number;
  const Windows1252ToUtf8 toUtf8;
  return SourceRowName(set.GetFieldName(&number), shown, toUtf8(name.str()));
}

namespace {

// True for the empty string too, as nothing is found in it.
bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Whether anything is at the path (a link followed), asked of the file
// system the store uses, which on every system takes the path as the
// program holds it (UTF-8).
bool Exists(const std::string& path) {
  telvane::platform::PathFacts facts;
  return !telvane::platform::DefaultFileSystem().Examine(path, true, facts);
}

// Callers set internalError for database exceptions and store failures, and leave it false for
// settings, interrupts, bad person keys and an unwritable report.
RunOutcome Failed(std::string message, bool internalError) {
  RunOutcome outcome;
  outcome.kind = RunOutcome::Kind::kFailed;
  outcome.message = std::move(message);
  outcome.internalError = internalError;
  return outcome;
}

std::string UserDirMissingText() {
  const std::string file = IniFilePath(kUserIni);
  if (!Exists(file)) {
    return std::string("The folder of your Calvendra data is not known: the file ") + file +
           " does not exist; it names the folder with the key \"" + kUserKey +
           "\" in the section \"" + kUserSection + "\".\nMake that file with the line [" +
           kUserSection + "] followed by the line " + kUserKey +
           "=<folder>, then start the conversion again. Nothing was converted.";
  }
  return std::string("The folder of your Calvendra data is not known: the file ") + file +
         " gives no value for the key \"" + kUserKey + "\" in the section \"" + kUserSection +
         "\".\nAdd the line " + kUserKey + "=<folder> under [" + kUserSection +
         "] in that file, then start the conversion again. Nothing was converted.";
}

std::string UnknownEncodingText(const std::string& encoding) {
  return std::string("The setting ") + kEncodingKey + " in the section \"" + kEncodingSection +
         "\" of " + IniFilePath(kOwnIni) + " names \"" + encoding +
         "\", an encoding this system does not know.\nName the encoding in which the ODBC "
         "driver delivers text (for instance UTF-8 or WINDOWS-1252), or remove the setting to "
         "read it in " +
         telvane::db::DefaultSourceTextEncodingDescription() + ". Nothing was converted.";
}

std::string InterruptedText(int signal, const std::string& storePath) {
  return std::string("The conversion was interrupted (") +
         telvane::platform::InterruptName(signal) +
         ") before anything was written, so the profile store " + storePath +
         " was left as it was. Start the conversion again to convert.";
}

// A person's name as the report and every message show it. Names are
// Windows-1252; the report is UTF-8. What cannot be seen or could start a
// line of its own is written out.
std::string PersonName(const CString& first, const CString& last) {
  const Windows1252ToUtf8 toUtf8;
  return ShownText(toUtf8(first.str())) + " " + ShownText(toUtf8(last.str()));
}

std::string ConvertedAlreadyText(const std::string& storePath, const ConversionReport& report) {
  std::string text = "Every person of the data source is listed in the profile store " + storePath +
                     " already (same first and last name): the source looks converted already, so "
                     "nothing was converted and the store was left as it was:";
  for (const ReportItem& item : report.Items()) {
    // The filter is needed because the report can also hold items of other kinds, such as orphan
    // rows added before the first person.
    if (item.kind == ReportItem::Kind::kListedAlready) {
      text += "\n  person " + std::to_string(item.key.value_or(0)) + " " + item.name;
    }
  }
  text += "\nTo convert again, move " + std::string(kStoreName) +
          " out of its folder and start the conversion again: it then makes a new store.";
  return text;
}

// How the messages and the report name the source, never with its password.
std::string SourceName(const RunOptions& options) {
  if (options.connect.empty()) return std::string("the data source \"") + kDataSourceName + "\"";
  return "the data source of the connection string \"" +
         telvane::db::MaskPasswords(options.connect) + "\"";
}

// The report's file could not be written or put in place (`what`): the
// file, the system's words and what to do, room only for a full disk.
std::string ReportFileFailure(const std::string& path, const char* what,
                              const telvane::platform::FileError& error) {
  using telvane::platform::FileFault;
  const char* advice =
      error.fault == FileFault::kNoRoom || error.fault == FileFault::kQuota
          ? "make room on the disk and run again"
      : error.fault == FileFault::kReadOnly
          ? "the disk is read-only: convert into a folder on a disk that can be written"
      : error.fault == FileFault::kDenied
          ? "you may not write in its folder: make the folder writable for you and run again"
          : "check the disk and that its folder can be written, and run again";
  return path + ": " + what + ": " + error.text + "; " + advice;
}

// What to check when the source cannot be read.
std::string CheckSourceText(const RunOptions& options) {
  if (!options.connect.empty()) {
    return "Check that the connection string names the ODBC driver and the database that holds the six "
           "tables of the earlier edition with their columns, then start the conversion again.";
  }
  return std::string(
      "Check that the data source is defined and holds the six tables of the earlier edition "
      "with their columns (or name the database with --connect \"<connection string>\", "
      "without a data source), then start the conversion again.");
}

// The connection made of the source was not chosen (a completion dialog
// cancelled).
std::string NotOpenedText(const RunOptions& options) {
  std::string text = SourceName(options) + " could not be opened.\n";
  text[0] = 'T';
  text +=
      options.connect.empty()
          ? "Define an ODBC data source of that name for the earlier edition's database (or name "
            "the database with --connect \"<connection string>\"), then start the conversion "
            "again. "
          : "Check the connection string, then start the conversion again. ";
  return text + kStoreUnchanged;
}

// The report file's whole text.
std::string ReportFileText(const ConversionReport& report, const std::string& storePath,
                           const RunOptions& options) {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (telvane::platform::LocalTime(now, local))
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  const std::string source =
      options.connect.empty()
          ? std::string("\"") + kDataSourceName + "\""
          : "the connection string \"" + telvane::db::MaskPasswords(options.connect) + "\"";
  std::string text = std::string("Personal Profile Conversion, ") + when +
                     "\nData source: " + source + "\nProfile store: " + storePath + "\n\n" +
                     report.CountsText() + "\n";
  if (!report.ChangesData()) text += "Everything was stored as it was read.\n";
  text += report.ItemsText();
  return text;
}

// The closing summary of a completed run: the rows an item names up to
// kRowsShown each, the report file names them all (`rowsShown`: how many
// when there is no report file to name the rest).
std::string SummaryText(const ConversionReport& report, const std::string& reportPath,
                        std::size_t rowsShown = kRowsShown) {
  std::string text =
      report.ChangesData()
          ? "The conversion is complete, but not everything was stored as it was read: "
          : "The conversion is complete: ";
  text += report.CountsText() + "\n";
  text += report.ItemsText(false, rowsShown);
  bool makeRoom = false;
  for (const ReportItem& item : report.Items()) {
    makeRoom = makeRoom || item.kind == ReportItem::Kind::kNoRoom ||
               item.kind == ReportItem::Kind::kListFull;
  }
  if (makeRoom) {
    text +=
        "Make room in the profile store (delete what is no longer needed in Calvendra), "
        "then enter the missing data there.\n";
  }
  text += "The report is in " + reportPath + ".";
  return text;
}

// What a dry run shows: the report a conversion would give, between lines
// that say nothing was stored.
std::string DryRunText(const ConversionReport& report, const std::string& storePath) {
  std::string text =
      "Dry run: nothing was stored. A conversion into " + storePath + " would give this:\n";
  text += report.CountsText(true) + "\n";
  if (!report.ChangesData()) text += "Everything would be stored as it was read.\n";
  text += report.ItemsText(true);
  return text + "Dry run: nothing was stored, and no file was written.";
}

// The first and last name of the current person row as the directory would
// hold them (cut and converted as the setters do).
std::pair<std::string, std::string> StoredNames(const CAccPISet& row) {
  // Uses a throwaway record so that names are compared in their stored form. Comparing the source
  // text itself would miss a person whose name was cut or converted on the way into the store.
  QORProfPersonalInfo person;
  person.SetFirstName(row.m_PPPIFirstName);
  person.SetLastName(row.m_PPPILastName);
  return {person.GetFirstName(), person.GetLastName()};
}

// The names the store's directory lists when it is opened.
std::set<std::pair<std::string, std::string>> ListedNames(QORProfile& profile) {
  std::set<std::pair<std::string, std::string>> names;
  const QORProfNames* entries = profile.GetAllNames();
  for (int i = 0; i < profile.GetNumNames(); ++i) {
    const QORProfNames& e = entries[i];
    // The name fields are fixed arrays. strnlen stops at the field's end, so a name that fills it
    // without a terminating zero is still read correctly.
    names.emplace(std::string(e.FirstName, strnlen(e.FirstName, sizeof e.FirstName)),
                  std::string(e.LastName, strnlen(e.LastName, sizeof e.LastName)));
  }
  return names;
}

// Noting interrupt requests for the length of the run.
class InterruptsArmed {
 public:
  InterruptsArmed() { telvane::platform::ArmInterrupts(); }
  ~InterruptsArmed() { telvane::platform::DisarmInterrupts(); }
  // A copy would disarm the interrupts when it was destroyed, while the run still needs them.
  InterruptsArmed(const InterruptsArmed&) = delete;
  InterruptsArmed& operator=(const InterruptsArmed&) = delete;
};

// The presenter's progress window and hourglass, removed on every way out.
class Showing {
 public:
  explicit Showing(RunPresenter& presenter) : presenter_(presenter) { presenter_.BeginWait(); }
  // The order undoes the constructor's and ShowProgress's calls in reverse: the window goes first,
  // then the hourglass.
  ~Showing() {
    RemoveProgress();
    presenter_.EndWait();
  }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;
  void ShowProgress() {
    presenter_.ShowProgress();
    progress_ = true;
  }
  void RemoveProgress() {
    // The flag makes a second call harmless: Convert removes the window itself after the last
    // person, and the destructor calls this again.
    if (progress_) presenter_.RemoveProgress();
    progress_ = false;
  }

 private:
  RunPresenter& presenter_;
  bool progress_ = false;
};

// Texts of the source longer than the conversion reads, each named by its
// row's person and its column as the run meets them; while it lives, the
// six recordsets note such texts here instead of failing the fetch, so that
// the run reads on to the end and names every one of them.
class LongTexts {
 public:
  LongTexts(const SourceSets& sets, const std::string& currentName) : sets_(sets) {
    CAccPISet* persons = sets.persons;
    persons->SetLongTextHandler([this, persons](const CRecordset::LongText& text) {
      // A person row: its own key and names (as far as they were read).
      Note(persons->m_PPNum, PersonName(persons->m_PPPIFirstName, persons->m_PPPILastName),
           *persons, text);
    });
    Watch(sets.contacts, &CAccPHSet::m_PPPHNum, &CAccPHSet::m_PPPHName, currentName);
    Watch(sets.conditions, &CAccCHSet::m_PPCHNum, &CAccCHSet::m_PPCHCondition, currentName);
    Watch(sets.allergies, &CAccDASet::m_PPDANum, &CAccDASet::m_PPDADrugName, currentName);
    Watch(sets.medications, &CAccMHSet::m_PPMHNum, &CAccMHSet::m_PPMHDrugName, currentName);
    Watch(sets.vaccinations, &CAccVHSet::m_PPVHNum, &CAccVHSet::m_PPVHType, currentName);
  }
  ~LongTexts() {
    for (CRecordset* set :
         std::initializer_list<CRecordset*>{sets_.persons, sets_.contacts, sets_.conditions,
                                            sets_.allergies, sets_.medications, sets_.vaccinations})
      set->SetLongTextHandler(nullptr);
  }
  LongTexts(const LongTexts&) = delete;
  LongTexts& operator=(const LongTexts&) = delete;

  bool Empty() const { return lines_.empty(); }

  // The message of a run that met such texts in the source (SourceName).
  std::string Text(const std::string& source) const {
    std::string text =
        "Data truncated\n" +
        (count_ == 1 ? std::string("1 text of the data source is")
                     : std::to_string(count_) + " texts of the data source are") +
        " longer than the " + std::to_string(limit_) + " characters the conversion reads:\n" +
        lines_ + "Such a text would lose its end, so nothing was stored; " + source +
        " was read to its end to name every one. " + kStoreUnchanged + "\nShorten " +
        (count_ == 1 ? "that text" : "those texts") + " in the data source to at most " +
        std::to_string(limit_) + " characters, then start the conversion again.";
    return text;
  }

 private:
  // A child row's person is the one being converted, whose rows are read;
  // the row itself is named by its row number and name text, as the report
  // names rows.
  template <class Set>
  void Watch(Set* set, std::int32_t Set::*number, CString Set::*name,
             const std::string& currentName) {
    set->SetLongTextHandler([this, set, number, name,
                             &currentName](const CRecordset::LongText& text) {
      Note(set->m_PPNum, currentName, *set, text, CurrentRowName(*set, set->*number, set->*name));
    });
  }
  void Note(std::int16_t key, const std::string& name, CRecordset& set,
            const CRecordset::LongText& text, const std::string& row = "") {
    ++count_;
    limit_ = text.limit;
    lines_ +=
        "  person " + std::to_string(key) + " " + name + ", " + set.GetDefaultSQL().str() + "." +
        text.column + (row.empty() ? "" : " in " + row) + ": the text has " +
        (text.chars ? std::to_string(*text.chars) : "more than " + std::to_string(text.limit)) +
        " characters; at most " + std::to_string(text.limit) + " fit\n";
  }

  SourceSets sets_;
  std::string lines_;
  long count_ = 0;
  UINT limit_ = 0;
};

std::string StoreFailureText(const QORProfile& profile, bool opening,
                             const std::string& storePath = {}) {
  std::string text = profile.GetStatus().message;
  // Most of the store's messages say what to do themselves; the general
  // advice is for those that name only what the system said.
  bool ownAdvice = false;
  for (const char* advice :
       {"run again", "end that program first", "use the edition", "Keep the journal"}) {
    ownAdvice = ownAdvice || text.find(advice) != std::string::npos;
  }
  if (opening && !ownAdvice) {
    const std::string folder = TPath(storePath.c_str()).GetDirectory();
    telvane::platform::PathFacts facts;
    if (telvane::platform::DefaultFileSystem().Examine(folder, true, facts).fault ==
        telvane::platform::FileFault::kMissing) {
      text +=
          "\nThe folder " + folder + ", which user_dir in " + IniFilePath(kUserIni) +
          " names, does not exist: make it, or correct user_dir, then start the conversion again.";
    } else {
      text += "\nMake sure the folder " + folder + " (user_dir in " + IniFilePath(kUserIni) +
              ") can be written and that no other program has the store open, then start the "
              "conversion again.";
    }
  }
  return text + "\n" + kStoreUnchanged;
}

// When the source's definition (the data source's, or the connection
// string) names a database file that is not there: what to do; otherwise
// empty. Access names the file by DBQ, file drivers such as SQLite's by
// Database, which server drivers use for a database's name: that is taken
// as a file only when it holds a folder or a file name's extension.
std::string MissingDatabaseText(const RunOptions& options) {
  for (const char* key : {"DBQ", "Database"}) {
    const std::string file = options.connect.empty()
                                 ? telvane::db::DataSourceValue(kDataSourceName, key)
                                 : telvane::db::ConnectValue(options.connect, key);
    if (file.empty() || Exists(file)) continue;
    if (std::string(key) != "DBQ" && file.find_first_of("/\\.") == std::string::npos) continue;
    return "The database file " + file + ", which " +
           (options.connect.empty() ? std::string("the data source \"") + kDataSourceName + "\""
                                    : "the connection string") +
           " names, does not exist. Put the earlier edition's database file there, or " +
           (options.connect.empty() ? "define the data source again with the file where it is"
                                    : "name the file where it is in the connection string") +
           ", then start the conversion again.";
  }
  return "";
}

// What stops the run at the first look at the store's place and the
// report's, before the source is read; empty when nothing does. A symbolic
// link to nothing would make the store wherever it points; a folder or
// another kind of file in the report's place could not take the report once
// the store is written.
std::string PlaceProblem(const std::string& storePath, const std::string& reportPath) {
  using telvane::platform::PathFacts;
  using telvane::platform::PathKind;
  telvane::platform::FileSystem& files = telvane::platform::DefaultFileSystem();
  PathFacts store;
  if (!files.Examine(storePath, false, store) && store.kind == PathKind::kLink) {
    PathFacts target;
    if (files.Examine(storePath, true, target)) {
      std::string to;
      const bool known = !files.LinkTarget(storePath, to);
      return "The profile store " + storePath + " is a symbolic link" +
             (known ? " to " + to : std::string()) +
             ", and nothing is there.\n"
             "Remove the link (a new store is then made in its place), or put the profile store "
             "where it points, then start the conversion again. " +
             kStoreUnchanged;
    }
  }
  PathFacts report;
  if (!files.Examine(reportPath, false, report) && report.kind != PathKind::kFile &&
      report.kind != PathKind::kLink) {
    const char* what = report.kind == PathKind::kFolder ? "a folder"
                       : report.kind == PathKind::kPipe ? "a named pipe"
                                                        : "not a regular file";
    return std::string("The conversion report goes to ") + reportPath + ", but that is " + what +
           ", which cannot take it.\nMove " + reportPath +
           " away (or rename it), then start the conversion again. " + kStoreUnchanged;
  }
  return {};
}

// Said of every verification that ends without comparing, where a
// conversion says the store was left as it was.
constexpr const char kNothingCompared[] = "Nothing was compared, and no file was written.";

// A failed run's outcome in a verification's words: the checks and
// failures it shares with a conversion say what a conversion left.
RunOutcome AsVerification(RunOutcome outcome) {
  const std::pair<const char*, const char*> words[] = {
      {kStoreUnchanged, kNothingCompared},
      {"Nothing was converted.", kNothingCompared},
      {"start the conversion again", "start the verification again"},
      {"then convert again", "then verify again"},
  };
  for (const auto& [from, to] : words) {
    const std::string said = from;
    for (std::size_t at = outcome.message.find(said); at != std::string::npos;
         at = outcome.message.find(said, at + std::strlen(to))) {
      outcome.message.replace(at, said.size(), to);
    }
  }
  return outcome;
}

RunOutcome VerificationInterrupted(int signal) {
  return Failed(std::string("The verification was interrupted (") +
                    telvane::platform::InterruptName(signal) + "). " + kNothingCompared,
                false);
}

std::string NoStoreText(const std::string& storePath) {
  return "There is no profile store at " + storePath + " to verify (user_dir in " +
         IniFilePath(kUserIni) +
         " names its folder).\nConvert first, or correct user_dir, then verify again. " +
         kNothingCompared;
}

// The source row of the record of list kind `kind` (ListOfBlock) being
// stored: the current row of its recordset.
std::string RowOfList(const SourceSets& sets, int kind) {
  switch (kind) {
    case 0:
      return CurrentRowName(*sets.contacts, sets.contacts->m_PPPHNum, sets.contacts->m_PPPHName);
    case 1:
      return CurrentRowName(*sets.conditions, sets.conditions->m_PPCHNum,
                            sets.conditions->m_PPCHCondition);
    case 2:
      return CurrentRowName(*sets.allergies, sets.allergies->m_PPDANum,
                            sets.allergies->m_PPDADrugName);
    case 3:
      return CurrentRowName(*sets.medications, sets.medications->m_PPMHNum,
                            sets.medications->m_PPMHDrugName);
    default:
      return CurrentRowName(*sets.vaccinations, sets.vaccinations->m_PPVHNum,
                            sets.vaccinations->m_PPVHType);
  }
}

// While it lives: the source row of every record the conversion puts into
// a list of `profile`, kept in the list's order in `records`.
class RecordRows {
 public:
  RecordRows(QORProfile& profile, const SourceSets& sets, PersonRecords& records)
      : profile_(profile) {
    profile.SetStoredHook([sets, &records](const char* block, std::uint32_t, int index) {
      const int kind = ListOfBlock(block);
      if (kind < 0) return;
      std::vector<std::string>& rows = records.rows[kind];
      const auto at = std::min(static_cast<std::size_t>(index), rows.size());
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), RowOfList(sets, kind));
    });
  }
  ~RecordRows() { profile_.SetStoredHook({}); }
  RecordRows(const RecordRows&) = delete;
  RecordRows& operator=(const RecordRows&) = delete;

 private:
  QORProfile& profile_;
};

// A directory entry's name as stored.
std::pair<std::string, std::string> EntryNames(const QORProfNames& e) {
  return {std::string(e.FirstName, strnlen(e.FirstName, sizeof e.FirstName)),
          std::string(e.LastName, strnlen(e.LastName, sizeof e.LastName))};
}

// What a verification shows: what was compared, the store's persons the
// source does not have, and one line that says whether the store holds
// every person as converting gives it, or how many differences there are,
// with each of them.
std::string VerificationText(const ConversionReport& report, const std::string& storePath,
                             const std::string& source, const std::vector<std::string>& storeOnly,
                             const std::vector<std::string>& differences) {
  std::string text = "Verification of the profile store " + storePath + " against " + source +
                     ", converted in memory; nothing was written.\n" +
                     report.CountsTextAs("compared") + "\n";
  if (!storeOnly.empty()) {
    text += "For information:\n";
    for (const std::string& name : storeOnly) {
      text += "  the profile store holds " + name +
              ", whom the source does not have (a person added in "
              "Calvendra, say)\n";
    }
  }
  if (differences.empty()) return text + "The store holds every person of the source as converted.";
  text += differences.size() == 1 ? std::string("1 difference:")
                                  : std::to_string(differences.size()) + " differences:";
  for (const std::string& line : differences) text += "\n  " + line;
  return text;
}

// Where reading the persons stopped, for the message of a failed read: at
// the person being read, after the last one read whole, or nothing before
// the first.
std::string WherePersonsStopped(bool inPerson, std::int16_t atPerson, const std::string& atName,
                                const std::optional<std::int16_t>& lastPerson,
                                const std::string& lastName) {
  if (inPerson) return " at person " + std::to_string(atPerson) + " " + atName;
  if (lastPerson) return " after person " + std::to_string(*lastPerson) + " " + lastName;
  return {};
}

}  // namespace

RunOutcome ConversionRun::Verify(const std::string& storePath) {
  using telvane::platform::TakeInterrupt;
  const std::string shownPath = TPath(storePath.c_str()).GetFullPath();
  if (const int signal = TakeInterrupt()) return VerificationInterrupted(signal);
  if (!Exists(shownPath)) return Failed(NoStoreText(shownPath), false);

  struct Disconnect {
    CDatabase* database;
    ~Disconnect() {
      if (database != nullptr) database->Close();
    }
  } disconnect{sets_.database};

  ConversionReport report;
  steps_.SetReport(&report);
  struct Unset {
    PersonSteps& steps;
    ~Unset() { steps.SetReport(nullptr); }
  } unset{steps_};

  // The same checks of the source as a conversion's, before the store is read.
  if (std::optional<RunOutcome> failed = CheckSource(report)) return std::move(*failed);

  // Opened as a dry run opens it: read only, from a private copy where
  // reading it would change the files beside it.
  std::string copyFailure;
  PrivateCopy copy(shownPath, copyFailure);
  if (!copyFailure.empty()) return Failed(copyFailure + "\n" + kNothingCompared, false);
  QORProfile stored(copy.Made() ? copy.Path().c_str() : storePath.c_str(), true, true);
  const auto storeFailed = [&] {
    return Failed(copy.Shown(stored.GetStatus().message) +
                      "\nThe profile store could not be read. " + kNothingCompared,
                  false);
  };
  if (stored.GetStatus().Failed()) return storeFailed();

  Compared compared;
  for (int i = 0; i < kNumDirectoryEntries; ++i) {
    const QORProfNames& e = stored.GetAllNames()[i];
    if (e.PersonID != 0) compared.entries.push_back({EntryNames(e), e.PersonID});
  }
  if (std::optional<RunOutcome> failed = ComparePersons(stored, report, compared))
    return std::move(*failed);
  if (stored.GetStatus().Failed()) return storeFailed();
  if (const int signal = TakeInterrupt()) return VerificationInterrupted(signal);

  std::vector<std::string> storeOnly;
  const Windows1252ToUtf8 toUtf8;
  for (const Compared::Entry& e : compared.entries) {
    if (!e.matched)
      storeOnly.push_back(ShownText(toUtf8(e.names.first)) + " " +
                          ShownText(toUtf8(e.names.second)));
  }
  RunOutcome outcome;
  if (!compared.differences.empty()) outcome.kind = RunOutcome::Kind::kLeftOut;
  outcome.message =
      VerificationText(report, shownPath, SourceName(options_), storeOnly, compared.differences);
  return outcome;
}

// Every person of the source in key order, converted in memory and compared
// with the person of the same names in `stored`. The failed run's outcome,
// or nothing when every person was compared.
std::optional<RunOutcome> ConversionRun::ComparePersons(QORProfile& stored,
                                                        ConversionReport& report,
                                                        Compared& compared) {
  bool inPerson = false;
  std::int16_t atPerson = 0;
  std::optional<std::int16_t> lastPerson;
  std::string atName, lastName;
  LongTexts longTexts(sets_, atName);
  try {
    CAccPISet* rows = sets_.persons;
    rows->m_strSort = "PPNum";
    rows->m_strFilter = "";
    telvane::db::CloseOnExit closePersons(rows);
    if (!rows->Open(CRecordset::snapshot, nullptr, CRecordset::none))
      return Failed(NotOpenedText(options_), false);
    Showing showing(presenter_);
    if (!(rows->IsBOF() && rows->IsEOF())) showing.ShowProgress();
    while (!rows->IsEOF()) {
      if (const int signal = telvane::platform::TakeInterrupt())
        return VerificationInterrupted(signal);
      const std::int16_t nPerson = rows->m_PPNum;
      atPerson = nPerson;
      inPerson = true;
      atName = PersonName(rows->m_PPPIFirstName, rows->m_PPPILastName);
      report.BeginPerson(nPerson, atName);
      PersonRecords converted;
      std::pair<std::string, std::string> names;
      if (std::optional<RunOutcome> failed = ConvertInMemory(nPerson, converted, names))
        return failed;
      presenter_.Progress(++report.Counts().persons);
      const std::string person = "person " + std::to_string(nPerson) + " " + atName;
      // Of the store's persons of the same names not matched yet: the first
      // that agrees, else the first converted (the lowest identifier).
      Compared::Entry* entry = nullptr;
      std::vector<std::string> lines;
      for (Compared::Entry* candidate : compared.Unmatched(names)) {
        std::vector<std::string> found =
            PersonDifferences(person, converted, ReadPersonRecords(stored, candidate->id));
        if (stored.GetStatus().Failed()) return std::nullopt;  // said by the caller
        if (entry == nullptr || found.empty()) {
          entry = candidate;
          lines = std::move(found);
        }
        if (lines.empty()) break;
      }
      if (entry == nullptr) {
        // A full directory is why a conversion left persons out.
        compared.differences.push_back(
            person + ": not in the profile store" +
            (compared.entries.size() >= static_cast<std::size_t>(kNumDirectoryEntries)
                 ? " (it holds at most 24 persons, and is full)"
                 : ""));
      } else {
        entry->matched = true;
        for (std::string& line : lines) compared.differences.push_back(std::move(line));
      }
      report.EndPerson();
      lastPerson = nPerson;
      lastName = atName;
      inPerson = false;
      rows->MoveNext();
    }
    showing.RemoveProgress();
    rows->Close();
  } catch (const RunStopped& stop) {
    return Failed(std::string(stop.what()) + " " + kNothingCompared, false);
  } catch (const CDBException& e) {
    std::string text = std::string(e.what()) + "\nReading " + SourceName(options_) + " failed" +
                       WherePersonsStopped(inPerson, atPerson, atName, lastPerson, lastName);
    text += ", so the verification stopped there. " + std::string(kNothingCompared);
    text += "\n" + CheckSourceText(options_);
    // Held by another program: Prepare verifies again from the start.
    if (HeldByAnotherProgram(e)) NoteHeld(e);
    return Failed(text, true);
  }
  if (!longTexts.Empty()) return Failed(longTexts.Text(SourceName(options_)), true);
  return std::nullopt;
}

// The current person row as into a new, empty store of its own (so every
// person of the source has room, and none is refused as listed already):
// its records with the source row of each, and its names as stored.
std::optional<RunOutcome> ConversionRun::ConvertInMemory(
    std::int16_t nPerson, PersonRecords& converted, std::pair<std::string, std::string>& names) {
  QORProfile memory("the conversion in memory", QORProfile::InMemory{});
  PersonRecords rows;
  const RecordRows rowsOfRecords(memory, sets_, rows);
  std::uint32_t id = 0;
  std::int16_t nStrCount = 0;
  steps_.UpdatePersonInfo(&memory, &id);
  if (memory.GetStatus().Failed() || id == 0) return Failed(StoreFailureText(memory, false), true);
  steps_.UpdateLists(&memory, nPerson, id, &nStrCount);
  if (memory.GetStatus().Failed()) return Failed(StoreFailureText(memory, false), true);
  converted = ReadPersonRecords(memory, id);
  converted.rows = std::move(rows.rows);
  names = EntryNames(memory.GetAllNames()[0]);
  return std::nullopt;
}

// A try that ended held by another program: what the driver said, and the
// next try's statement timeout (longer when the statement only ran out of
// time, as a slow one does).
void ConversionRun::NoteHeld(const CDBException& e) {
  held_ = e.what();
  queryTimeout_ = NextQueryTimeout(e, queryTimeout_);
}

RunOutcome ConversionRun::Run() {
  const InterruptsArmed interrupts;
  RunOutcome outcome = Prepare();
  if (options_.verify && outcome.kind == RunOutcome::Kind::kFailed)
    outcome = AsVerification(std::move(outcome));
  // From here the outcome stands: an interrupt while it is shown ends the
  // program with its status and its words on standard error, not without them.
  telvane::platform::FixOutcome(outcome.message, outcome.ExitStatus());
  return outcome;
}

RunOutcome ConversionRun::Prepare() {
  // The user directory, of any length.
  std::string storePath = ReadPrivateProfileString(kUserSection, kUserKey, " ", kUserIni);
  if (IsBlank(storePath)) return Failed(UserDirMissingText(), false);
  const std::string defaultEncoding = telvane::db::DefaultSourceTextEncoding();
  std::string encoding =
      ReadPrivateProfileString(kEncodingSection, kEncodingKey, defaultEncoding.c_str(), kOwnIni);
  if (IsBlank(encoding)) encoding = defaultEncoding;  // "Encoding=" with no value
  if (!telvane::db::IsKnownTextEncoding(encoding))
    return Failed(UnknownEncodingText(encoding), false);
  for (CRecordset* set :
       std::initializer_list<CRecordset*>{sets_.persons, sets_.contacts, sets_.conditions,
                                          sets_.allergies, sets_.medications, sets_.vaccinations}) {
    set->SetSourceTextEncoding(encoding);
  }
  // Taken unchanged: the store treats a backslash as a folder separator.
  storePath += "\\";
  storePath += kStoreName;
  // A source another program holds is read again from the start of its
  // checks each time the driver ends its wait (a lock met while the persons
  // are read too: nothing of that try is kept, so no person is stored
  // twice), until the lock is gone or an interrupt comes; the wait is said
  // once.
  bool waitSaid = false;
  for (;;) {
    held_.clear();
    RunOutcome outcome = options_.verify ? Verify(storePath) : Convert(storePath);
    if (held_.empty()) return outcome;
    if (!waitSaid) {
      std::string text = SourceName(options_) +
                         " is in use by another program; waiting. Close that "
                         "program, or interrupt.";
      text[0] = 'T';
      presenter_.Waiting(text);
      waitSaid = true;
    }
    // A short pause, in which an interrupt is acted upon, before the
    // source is asked again (a driver may end its wait at once).
    if (const int signal = PauseForInterrupt()) {
      const std::string stopped =
          options_.verify ? std::string("The verification was interrupted (") +
                                telvane::platform::InterruptName(signal) + "). " + kNothingCompared
                          : InterruptedText(signal, TPath(storePath.c_str()).GetFullPath());
      return Failed(held_ + "\nReading " + SourceName(options_) +
                        " waited for another program, which holds it locked. " + stopped,
                    false);
    }
  }
}

// The checks of everything the conversion will read, the rows of no person
// noted in the report; the failed run's outcome, or nothing when the source
// can be converted. A source another program holds ends the checks with
// held_ set (Prepare tries again).
std::optional<RunOutcome> ConversionRun::CheckSource(ConversionReport& report) {
  try {
    // The one connection of the six recordsets, made anew for every run.
    if (sets_.database != nullptr) {
      if (sets_.database->IsOpen()) sets_.database->Close();
      // Where the user sees windows, the driver manager may ask for what the
      // connection leaves out; a script's run is never held by a dialog.
      sets_.database->SetDialogOwner(
          AfxPresentationChosen() ? AfxGetPresentation().DriverDialogOwner() : nullptr);
      // Each statement, and for the SQLite driver each wait for its lock,
      // ends within seconds, so that a source another program holds is
      // said at once and an interrupt is acted upon.
      sets_.database->SetQueryTimeout(static_cast<DWORD>(queryTimeout_));
      const std::string connect =
          WithSourceWait(options_.connect.empty() ? kSourceConnect : options_.connect);
      if (!sets_.database->Open(nullptr, FALSE, FALSE, connect.c_str()))
        return Failed(NotOpenedText(options_), false);
    }
    CheckSourceTables({sets_.persons, sets_.contacts, sets_.conditions, sets_.allergies,
                       sets_.medications, sets_.vaccinations});
    const PersonKeys keys = ReadPersonKeys(*sets_.persons);
    if (!keys.problems.empty()) return Failed(keys.problems, false);
    for (const OrphanRows& orphan :
         FindOrphanRows(*sets_.persons, keys.keys,
                        {sets_.contacts, sets_.conditions, sets_.allergies, sets_.medications,
                         sets_.vaccinations})) {
      const std::string rows = orphan.rows == 1 ? "1 row" : std::to_string(orphan.rows) + " rows";
      report.Add(ReportItem::Kind::kOrphanRows, orphan.table, "PPNum",
                 orphan.key.empty() ? rows + " without a key, so of no person: not converted"
                                    : rows + " with the key " + ShownText(orphan.key) +
                                          ", which no person has: not converted");
    }
    return std::nullopt;
  } catch (const CDBException& e) {
    if (HeldByAnotherProgram(e)) {
      NoteHeld(e);
      return Failed(held_, true);
    }
    // A data source the driver manager does not know, or one of the other
    // width: what to do about it in particular.
    std::string advice = options_.connect.empty()
                             ? DataSourceAdvice(e.m_strSQLState.str(), kDataSourceName)
                             : std::string();
    if (advice.empty()) {
      advice = MissingDatabaseText(options_);
      // Its own sentence ends with what to do.
      if (!advice.empty()) {
        return Failed(std::string(e.what()) + "\nReading " + SourceName(options_) +
                          " failed before any person was read. " + advice + " " + kStoreUnchanged,
                      true);
      }
    }
    return Failed(std::string(e.what()) + "\nReading " + SourceName(options_) +
                      " failed before any person was read. " +
                      (advice.empty() ? CheckSourceText(options_)
                                      : advice + " Then start the conversion again.") +
                      " " + kStoreUnchanged,
                  true);
  }
}

RunOutcome ConversionRun::Convert(const std::string& storePath) {
  const Places places(storePath);
  if (std::optional<RunOutcome> failed = CheckPlaces(places)) return std::move(*failed);

  // However the run ends, the source is let go at its end (the recordsets
  // are closed by then).
  struct Disconnect {
    CDatabase* database;
    ~Disconnect() {
      if (database != nullptr) database->Close();
    }
  } disconnect{sets_.database};

  ConversionReport report;
  steps_.SetReport(&report);
  struct Unset {
    PersonSteps& steps;
    ~Unset() { steps.SetReport(nullptr); }
  } unset{steps_};

  // Everything the conversion will read is checked before the store is
  // opened: a problem found then has changed nothing.
  if (std::optional<RunOutcome> failed = CheckSource(report)) return std::move(*failed);

  // Every change is held until the commit at the end; leaving without it
  // leaves the file as it was (or makes none).
  // A dry run only looks at an existing store (and makes no new one: a held
  // store creates its file only when committed).
  const bool lookOnly = options_.dryRun && Exists(places.shown);
  // A dry run reads a store that reading would change from a private copy.
  std::string copyFailure;
  PrivateCopy copy(lookOnly ? places.shown : std::string(), copyFailure);
  if (!copyFailure.empty()) return Failed(copyFailure + "\n" + kStoreUnchanged, true);
  QORProfile Profile(copy.Made() ? copy.Path().c_str() : places.store.c_str(), true, lookOnly);
  if (Profile.GetStatus().Failed()) {
    return Failed(copy.Shown(StoreFailureText(Profile, true, places.shown)), true);
  }

  Converted converted;
  if (std::optional<RunOutcome> failed = ConvertPersons(Profile, report, places.shown, converted)) {
    return std::move(*failed);
  }
  return Finish(Profile, report, places, converted);
}

ConversionRun::Places::Places(const std::string& storePath)
    : store(storePath),
      shown(TPath(storePath.c_str()).GetFullPath()),
      report(TPath(storePath.c_str()).GetDirectory() + telvane::platform::PreferredSeparator() +
             kReportName) {}

// The first look at the store's place and the report's, before the source
// is read.
std::optional<RunOutcome> ConversionRun::CheckPlaces(const Places& places) {
  if (const int signal = telvane::platform::TakeInterrupt()) {
    return Failed(InterruptedText(signal, places.shown), false);
  }
  if (std::string problem = PlaceProblem(places.shown, places.report); !problem.empty()) {
    return Failed(std::move(problem), false);
  }
  return std::nullopt;
}

// Every person of the source in key order into `Profile`: a person the
// store lists already is left out, one the directory has no room for is
// named, every other one goes through the per-table conversions. The failed
// run's outcome, or nothing when every person was read.
std::optional<RunOutcome> ConversionRun::ConvertPersons(QORProfile& Profile,
                                                        ConversionReport& report,
                                                        const std::string& shownPath,
                                                        Converted& converted) {
  using telvane::platform::TakeInterrupt;
  const std::set<std::pair<std::string, std::string>> listedBefore = ListedNames(Profile);
  long& persons = converted.persons;
  long& listed = converted.listed;
  std::int16_t& nStrCount = converted.nStrCount;
  // The person being converted, while inPerson (a plain number: GCC takes an
  // optional's value for unset where a catch block reads it).
  bool inPerson = false;
  std::int16_t atPerson = 0;
  std::optional<std::int16_t> lastPerson;  // the last person converted
  std::string atName, lastName;            // their names
  LongTexts longTexts(sets_, atName);
  try {
    CAccPISet* rows = sets_.persons;
    rows->m_strSort = "PPNum";
    rows->m_strFilter = "";
    telvane::db::CloseOnExit closePersons(rows);
    if (!rows->Open(CRecordset::snapshot, nullptr, CRecordset::none))
      return Failed(NotOpenedText(options_), false);
    Showing showing(presenter_);
    if (!(rows->IsBOF() && rows->IsEOF())) showing.ShowProgress();
    while (!rows->IsEOF()) {
      if (const int signal = TakeInterrupt())
        return Failed(InterruptedText(signal, shownPath), false);
      const std::int16_t nPerson = rows->m_PPNum;
      atPerson = nPerson;
      inPerson = true;
      ++persons;
      atName = PersonName(rows->m_PPPIFirstName, rows->m_PPPILastName);
      report.BeginPerson(nPerson, atName);
      std::uint32_t id = 0;
      if (listedBefore.count(StoredNames(*rows)) != 0) {
        ++listed;
        report.Add(ReportItem::Kind::kListedAlready, rows->GetDefaultSQL().str(), "",
                   "not converted again: the profile store lists a person of the same first and "
                   "last name already");
      } else {
        steps_.UpdatePersonInfo(&Profile, &id);
        if (Profile.GetStatus().Failed()) return Failed(StoreFailureText(Profile, false), true);
        if (id == 0) {
          report.Add(ReportItem::Kind::kNoRoom, rows->GetDefaultSQL().str(), "",
                     "not stored: the profile store holds at most 24 persons");
        }
      }
      if (id != 0) {
        steps_.UpdateLists(&Profile, nPerson, id, &nStrCount);
        if (Profile.GetStatus().Failed()) return Failed(StoreFailureText(Profile, false), true);
        // A full list is in the report with its counts.
        Profile.ClearListFull();
        presenter_.Progress(++report.Counts().persons);
      }
      report.EndPerson();
      lastPerson = nPerson;
      lastName = atName;
      inPerson = false;
      rows->MoveNext();
    }
    showing.RemoveProgress();
    rows->Close();
  } catch (const RunStopped& stop) {
    return Failed(std::string(stop.what()) + " " + kStoreUnchanged, false);
  } catch (const CDBException& e) {
    std::string text = std::string(e.what()) + "\nReading " + SourceName(options_) + " failed" +
                       WherePersonsStopped(inPerson, atPerson, atName, lastPerson, lastName);
    text += ", so the conversion stopped there. " + std::string(kStoreUnchanged);
    text +=
        e.m_nRetCode == AFX_SQL_ERROR_DATA_TRUNCATED
            ? "\nShorten that text in the data source to at most 255 characters, then start the "
              "conversion again."
            : "\n" + CheckSourceText(options_);
    // Held by another program: Prepare tries the whole conversion again.
    if (HeldByAnotherProgram(e)) NoteHeld(e);
    return Failed(text, true);
  }

  if (!longTexts.Empty()) return Failed(longTexts.Text(SourceName(options_)), true);
  if (persons > 0 && listed == persons) {
    return Failed(ConvertedAlreadyText(shownPath, report), false);
  }
  return std::nullopt;
}

// The end of a run that read every person: a dry run's outcome, or the
// report put in place and the store's one write.
RunOutcome ConversionRun::Finish(QORProfile& Profile, const ConversionReport& report,
                                 const Places& places, const Converted& converted) {
  using telvane::platform::TakeInterrupt;
  const std::string& shownPath = places.shown;
  const std::string& reportPath = places.report;
  const std::int16_t nStrCount = converted.nStrCount;
  if (const int signal = TakeInterrupt()) return Failed(InterruptedText(signal, shownPath), false);

  if (options_.dryRun) {
    RunOutcome outcome;
    outcome.dryRun = true;
    outcome.notice = nStrCount > 0 ? kLongCommentNotice : "";
    if (report.ChangesData()) outcome.kind = RunOutcome::Kind::kLeftOut;
    outcome.message = DryRunText(report, shownPath);
    return outcome;  // the held changes are dropped with the store
  }

  // The report is put in place before the store's one write, and the
  // earlier report (or none) is put back whenever that write does not
  // happen: a written store always has its report beside it, and a killed
  // run that leaves the report of a conversion the store does not hold
  // leaves it to the next run, which converts and replaces it. Its control
  // characters are escaped, as everywhere the user reads a text.
  telvane::platform::ReplacingFile reportFile(reportPath);
  telvane::platform::FileError reportError = reportFile.Write(telvane::platform::TextFileBytes(
      EscapeControls(ReportFileText(report, shownPath, options_))));
  const char* reportStep = "cannot be written";
  if (!reportError) {
    reportError = reportFile.Commit();
    reportStep = "cannot be put in place";
  }
  if (reportError) {
    return Failed(ReportFileFailure(reportPath, reportStep, reportError) +
                      "\nThe conversion report could not be written, so nothing was stored in " +
                      shownPath + ". " + kStoreUnchanged,
                  false);
  }
  // The one write of the store. An interrupt request now waits for it.
  if (!Profile.Commit()) {
    std::string text = Profile.GetStatus().message +
                       "\nWriting the profile store failed, so none of the "
                       "conversion was stored. " +
                       kStoreUnchanged;
    if (const telvane::platform::FileError back = reportFile.PutBack()) {
      text += "\n" + reportPath +
              (reportFile.Aside().empty()
                   ? ": this run's file could not be removed (" + back.text + "): remove it"
                   : ": the earlier file could not be put back (" + back.text +
                         "); it is kept as " + reportFile.Aside() + ": rename it to " + reportPath);
    }
    return Failed(text, true);
  }
  std::string earlierLeft;
  if (const telvane::platform::FileError left = reportFile.Keep()) {
    earlierLeft = "\nThe conversion and its report are in place, but the earlier " + reportPath +
                  " is still there as " + reportFile.Aside() + " (" + left.text + "): remove it.";
  }

  RunOutcome outcome;
  if (nStrCount > 0) outcome.notice = kLongCommentNotice;
  if (report.ChangesData()) outcome.kind = RunOutcome::Kind::kLeftOut;
  outcome.message = SummaryText(report, reportFile.Placed());
  if (reportFile.Placed() != reportPath) {
    outcome.message += "\nThe earlier report " + reportPath +
                       " is open in another program or read-only, so it was left as it was; this "
                       "conversion's report is the file named above.";
  }
  outcome.message += earlierLeft;
  if (const int signal = TakeInterrupt()) {
    outcome.message += std::string("\nThe conversion was interrupted (") +
                       telvane::platform::InterruptName(signal) +
                       ") while the profile store was being written; the writing was completed, "
                       "so the store holds the whole conversion.";
  }
  return outcome;
}

}  // namespace telvane::convert
