#include "convert/conversion_run.h"

#include <ctime>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "convert/data_source_advice.h"
#include "platform/ansi_text.h"
#include "platform/db/connect_string.h"
#include "platform/db/text_encoding.h"
#include "platform/file_system.h"
#include "platform/ini.h"
#include "platform/folder_separators.h"
#include "platform/interrupt.h"
#include "platform/local_time.h"
#include "platform/replacing_file.h"
#include "platform/shown_text.h"
#include "platform/text_file.h"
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
constexpr const char kDataSource[] = "MS Access 2.0 Databases";

// Said of the store whenever a run ends without committing.
constexpr const char kStoreUnchanged[] = "Nothing was converted: the profile store was left as it was.";

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Whether anything is at the path (a link followed), asked of the file
// system the store uses, which on every system takes the path as the
// program holds it (UTF-8).
bool Exists(const std::string& path) {
  telvane::platform::PathFacts facts;
  return !telvane::platform::DefaultFileSystem().Examine(path, true, facts);
}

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
         "read it in " + telvane::db::DefaultSourceTextEncodingDescription() + ". Nothing was converted.";
}

std::string InterruptedText(int signal, const std::string& storePath) {
  return std::string("The conversion was interrupted (") + telvane::platform::InterruptName(signal) +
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
  if (options.connect.empty()) return std::string("the data source \"") + kDataSource + "\"";
  return "the data source of the connection string \"" + telvane::db::MaskPasswords(options.connect) + "\"";
}

// What to check when the source cannot be read.
std::string CheckSourceText(const RunOptions& options) {
  if (!options.connect.empty()) {
    return "Check that the connection string names the ODBC driver and the database that holds the six "
           "tables of the earlier edition with their columns, then start the conversion again.";
  }
  return std::string("Check that the data source is defined and holds the six tables of the earlier edition "
                     "with their columns (or name the database with --connect \"<connection string>\", "
                     "without a data source), then start the conversion again.");
}

// The connection made of the source was not chosen (a completion dialog
// cancelled).
std::string NotOpenedText(const RunOptions& options) {
  std::string text = SourceName(options) + " could not be opened.\n";
  text[0] = 'T';
  text += options.connect.empty()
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
  if (telvane::platform::LocalTime(now, local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  const std::string source =
      options.connect.empty() ? std::string("\"") + kDataSource + "\""
                              : "the connection string \"" + telvane::db::MaskPasswords(options.connect) + "\"";
  std::string text = std::string("Personal Profile Conversion, ") + when + "\nData source: " + source +
                     "\nProfile store: " + storePath + "\n\n" + report.CountsText() + "\n";
  if (!report.ChangesData()) text += "Everything was stored as it was read.\n";
  text += report.ItemsText();
  return text;
}

// The closing summary of a completed run: the rows an item names up to
// kRowsShown each, the report file names them all (`rowsShown`: how many
// when there is no report file to name the rest).
std::string SummaryText(const ConversionReport& report, const std::string& reportPath,
                        std::size_t rowsShown = kRowsShown) {
  std::string text = report.ChangesData()
                         ? "The conversion is complete, but not everything was stored as it was read: "
                         : "The conversion is complete: ";
  text += report.CountsText() + "\n";
  text += report.ItemsText(false, rowsShown);
  bool makeRoom = false;
  for (const ReportItem& item : report.Items()) {
    makeRoom = makeRoom || item.kind == ReportItem::Kind::kNoRoom || item.kind == ReportItem::Kind::kListFull;
  }
  if (makeRoom) {
    text += "Make room in the profile store (delete what is no longer needed in Calvendra), "
            "then enter the missing data there.\n";
  }
  text += "The report is in " + reportPath + ".";
  return text;
}

// What a dry run shows: the report a conversion would give, between lines
// that say nothing was stored.
std::string DryRunText(const ConversionReport& report, const std::string& storePath) {
  std::string text = "Dry run: nothing was stored. A conversion into " + storePath + " would give this:\n";
  text += report.CountsText(true) + "\n";
  if (!report.ChangesData()) text += "Everything would be stored as it was read.\n";
  text += report.ItemsText(true);
  return text + "Dry run: nothing was stored, and no file was written.";
}

// The first and last name of the current person row as the directory would
// hold them (cut and converted as the setters do).
std::pair<std::string, std::string> StoredNames(const CAccPISet& row) {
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
  InterruptsArmed(const InterruptsArmed&) = delete;
  InterruptsArmed& operator=(const InterruptsArmed&) = delete;
};

// The presenter's progress window and hourglass, removed on every way out.
class Showing {
 public:
  explicit Showing(RunPresenter& presenter) : presenter_(presenter) { presenter_.BeginWait(); }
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
      Note(persons->m_PPNum, PersonName(persons->m_PPPIFirstName, persons->m_PPPILastName), *persons, text);
    });
    Watch(sets.contacts, &CAccPHSet::m_PPPHNum, &CAccPHSet::m_PPPHName, currentName);
    Watch(sets.conditions, &CAccCHSet::m_PPCHNum, &CAccCHSet::m_PPCHCondition, currentName);
    Watch(sets.allergies, &CAccDASet::m_PPDANum, &CAccDASet::m_PPDADrugName, currentName);
    Watch(sets.medications, &CAccMHSet::m_PPMHNum, &CAccMHSet::m_PPMHDrugName, currentName);
    Watch(sets.vaccinations, &CAccVHSet::m_PPVHNum, &CAccVHSet::m_PPVHType, currentName);
  }
  ~LongTexts() {
    for (CRecordset* set : std::initializer_list<CRecordset*>{sets_.persons, sets_.contacts, sets_.conditions,
                                                              sets_.allergies, sets_.medications,
                                                              sets_.vaccinations})
      set->SetLongTextHandler(nullptr);
  }
  LongTexts(const LongTexts&) = delete;
  LongTexts& operator=(const LongTexts&) = delete;

  bool Empty() const { return lines_.empty(); }

  // The message of a run that met such texts in the source (SourceName).
  std::string Text(const std::string& source) const {
    std::string text = "Data truncated\n" +
                       (count_ == 1 ? std::string("1 text of the data source is")
                                    : std::to_string(count_) + " texts of the data source are") +
                       " longer than the " + std::to_string(limit_) + " characters the conversion reads:\n" +
                       lines_ + "Such a text would lose its end, so nothing was stored; " + source +
                       " was read to its end to name every one. " + kStoreUnchanged +
                       "\nShorten " + (count_ == 1 ? "that text" : "those texts") +
                       " in the data source to at most " + std::to_string(limit_) +
                       " characters, then start the conversion again.";
    return text;
  }

 private:
  // A child row's person is the one being converted, whose rows are read;
  // the row itself is named by its row number and name text, as the report
  // names rows.
  template <class Set>
  void Watch(Set* set, std::int32_t Set::*number, CString Set::*name, const std::string& currentName) {
    set->SetLongTextHandler([this, set, number, name, &currentName](const CRecordset::LongText& text) {
      std::optional<long long> shown;
      if (!set->IsFieldNull(&(set->*number))) shown = set->*number;
      const Windows1252ToUtf8 toUtf8;
      Note(set->m_PPNum, currentName, *set, text,
           SourceRowName(set->GetFieldName(&(set->*number)), shown, toUtf8((set->*name).str())));
    });
  }
  void Note(std::int16_t key, const std::string& name, CRecordset& set, const CRecordset::LongText& text,
            const std::string& row = "") {
    ++count_;
    limit_ = text.limit;
    lines_ += "  person " + std::to_string(key) + " " + name + ", " + set.GetDefaultSQL().str() + "." +
              text.column + (row.empty() ? "" : " in " + row) + ": the text has " +
              (text.chars ? std::to_string(*text.chars) : "more than " + std::to_string(text.limit)) +
              " characters; at most " + std::to_string(text.limit) + " fit\n";
  }

  SourceSets sets_;
  std::string lines_;
  long count_ = 0;
  UINT limit_ = 0;
};

std::string StoreFailureText(const QORProfile& profile, bool opening) {
  std::string text = profile.GetStatus().message;
  if (opening) {
    text += "\nMake sure the folder named by user_dir in morlex.ini exists and can be written, "
            "and that no other program has the store open.";
  }
  return text + "\n" + kStoreUnchanged;
}

}  // namespace

RunOutcome ConversionRun::Run() {
  const InterruptsArmed interrupts;
  // The user directory, of any length.
  std::string storePath = ReadPrivateProfileString(kUserSection, kUserKey, " ", kUserIni);
  if (IsBlank(storePath)) return Failed(UserDirMissingText(), false);
  const std::string defaultEncoding = telvane::db::DefaultSourceTextEncoding();
  std::string encoding = ReadPrivateProfileString(kEncodingSection, kEncodingKey, defaultEncoding.c_str(), kOwnIni);
  if (IsBlank(encoding)) encoding = defaultEncoding;  // "Encoding=" with no value
  if (!telvane::db::IsKnownTextEncoding(encoding)) return Failed(UnknownEncodingText(encoding), false);
  for (CRecordset* set : std::initializer_list<CRecordset*>{sets_.persons, sets_.contacts, sets_.conditions,
                                                            sets_.allergies, sets_.medications,
                                                            sets_.vaccinations}) {
    set->SetSourceTextEncoding(encoding);
  }
  // Taken unchanged: the store treats a backslash as a folder separator.
  storePath += "\\";
  storePath += kStoreName;
  return Convert(storePath);
}

RunOutcome ConversionRun::Convert(const std::string& storePath) {
  using telvane::platform::TakeInterrupt;
  const std::string shownPath = TPath(storePath.c_str()).GetFullPath();
  const std::string reportPath = TPath(storePath.c_str()).GetDirectory() +
                                 telvane::platform::PreferredSeparator() + kReportName;
  if (const int signal = TakeInterrupt()) return Failed(InterruptedText(signal, shownPath), false);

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
  try {
    // The one connection of the six recordsets, made anew for every run.
    if (sets_.database != nullptr) {
      if (sets_.database->IsOpen()) sets_.database->Close();
      if (!sets_.database->Open(nullptr, FALSE, FALSE,
                                options_.connect.empty() ? kSourceConnect : options_.connect.c_str()))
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
  } catch (const CDBException& e) {
    // A data source the driver manager does not know, or one of the other
    // width: what to do about it in particular.
    const std::string advice =
        options_.connect.empty() ? DataSourceAdvice(e.m_strSQLState.str(), kDataSource) : std::string();
    return Failed(std::string(e.what()) + "\nReading " + SourceName(options_) + " failed before any person was read. " +
                      (advice.empty() ? CheckSourceText(options_) : advice + " Then start the conversion again.") +
                      " " +
                      kStoreUnchanged,
                  true);
  }

  // Every change is held until the commit at the end; leaving without it
  // leaves the file as it was (or makes none).
  // A dry run only looks at an existing store (and makes no new one: a held
  // store creates its file only when committed).
  const bool lookOnly = options_.dryRun && Exists(shownPath);
  QORProfile Profile(storePath.c_str(), true, lookOnly);
  if (Profile.GetStatus().Failed()) return Failed(StoreFailureText(Profile, true), true);
  const std::set<std::pair<std::string, std::string>> listedBefore = ListedNames(Profile);

  long persons = 0;
  long listed = 0;
  std::int16_t nStrCount = 0;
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
    if (!rows->Open(CRecordset::snapshot, nullptr, CRecordset::none)) return Failed(NotOpenedText(options_), false);
    Showing showing(presenter_);
    if (!(rows->IsBOF() && rows->IsEOF())) showing.ShowProgress();
    while (!rows->IsEOF()) {
      if (const int signal = TakeInterrupt()) return Failed(InterruptedText(signal, shownPath), false);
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
        steps_.UpdatePhone(&Profile, nPerson, id);
        steps_.UpdateCondition(&Profile, nPerson, id, &nStrCount);
        steps_.UpdateDrugAllergy(&Profile, nPerson, id, &nStrCount);
        steps_.UpdateMedicalHist(&Profile, nPerson, id, &nStrCount);
        steps_.UpdateVaccinations(&Profile, nPerson, id);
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
    std::string text = std::string(e.what()) + "\nReading " + SourceName(options_) + " failed";
    if (inPerson) {
      text += " at person " + std::to_string(atPerson) + " " + atName;
    } else if (lastPerson) {
      text += " after person " + std::to_string(*lastPerson) + " " + lastName;
    }
    text += ", so the conversion stopped there. " + std::string(kStoreUnchanged);
    text += e.m_nRetCode == AFX_SQL_ERROR_DATA_TRUNCATED
                ? "\nShorten that text in the data source to at most 255 characters, then start the "
                  "conversion again."
                : "\n" + CheckSourceText(options_);
    return Failed(text, true);
  }

  if (!longTexts.Empty()) return Failed(longTexts.Text(SourceName(options_)), true);
  if (persons > 0 && listed == persons) {
    return Failed(ConvertedAlreadyText(shownPath, report), false);
  }
  if (const int signal = TakeInterrupt()) return Failed(InterruptedText(signal, shownPath), false);

  if (options_.dryRun) {
    RunOutcome outcome;
    outcome.dryRun = true;
    outcome.notice = nStrCount > 0 ? kLongCommentNotice : "";
    if (report.ChangesData()) outcome.kind = RunOutcome::Kind::kLeftOut;
    outcome.message = DryRunText(report, shownPath);
    return outcome;  // the held changes are dropped with the store
  }

  // The report is written before the store and put in place after it: a
  // failed commit leaves no report of a conversion that did not happen. Its
  // control characters are escaped, as everywhere the user reads a text.
  telvane::platform::ReplacingFile reportFile(reportPath);
  std::string why;
  if (!reportFile.Write(
          telvane::platform::TextFileBytes(EscapeControls(ReportFileText(report, shownPath, options_))), why)) {
    return Failed(why + "\nThe conversion report could not be written, so nothing was stored in " +
                      shownPath + ". " + kStoreUnchanged,
                  false);
  }
  // The one write of the store. An interrupt request now waits for it.
  if (!Profile.Commit()) {
    return Failed(Profile.GetStatus().message + "\nWriting the profile store failed, so none of the "
                      "conversion was stored. " + kStoreUnchanged,
                  true);
  }

  RunOutcome outcome;
  if (nStrCount > 0) outcome.notice = kLongCommentNotice;
  if (report.ChangesData()) outcome.kind = RunOutcome::Kind::kLeftOut;
  outcome.message = SummaryText(report, reportPath);
  if (!reportFile.Commit(why)) {
    // Without the report file the summary names every row itself.
    outcome.kind = RunOutcome::Kind::kLeftOut;
    outcome.message = SummaryText(report, reportPath, std::numeric_limits<std::size_t>::max()) +
                      "\nThe conversion is stored, but its report could not be put in place: " + why;
  }
  if (const int signal = TakeInterrupt()) {
    outcome.message += std::string("\nThe conversion was interrupted (") +
                       telvane::platform::InterruptName(signal) +
                       ") while the profile store was being written; the writing was completed, "
                       "so the store holds the whole conversion.";
  }
  return outcome;
}

}  // namespace telvane::convert
