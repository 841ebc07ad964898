#include "convert/conversion_run.h"

#include <unistd.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/db/text_encoding.h"
#include "platform/ini.h"
#include "platform/interrupt.h"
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
constexpr const char kDefaultEncoding[] = "UTF-8";
constexpr const char kStoreName[] = "profiles.qor";
constexpr const char kDataSource[] = "MS Access 2.0 Databases";

// Said of the store whenever a run ends without committing.
constexpr const char kStoreUnchanged[] = "Nothing was converted: the profile store was left as it was.";

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

RunOutcome Failed(std::string message, bool internalError) {
  RunOutcome outcome;
  outcome.kind = RunOutcome::Kind::kFailed;
  outcome.message = std::move(message);
  outcome.internalError = internalError;
  return outcome;
}

std::string UserDirMissingText() {
  const std::string file = IniFilePath(kUserIni);
  if (access(file.c_str(), F_OK) != 0) {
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
         "use UTF-8. Nothing was converted.";
}

std::string InterruptedText(int signal, const std::string& storePath) {
  return std::string("The conversion was interrupted (") + telvane::platform::InterruptName(signal) +
         ") before anything was written, so the profile store " + storePath +
         " was left as it was. Start the conversion again to convert.";
}

std::string PersonLabel(std::int16_t key, const CString& first, const CString& last) {
  // Names are Windows-1252; the presentation takes UTF-8.
  const Windows1252ToUtf8 toUtf8;
  return "  person " + std::to_string(key) + ": " + toUtf8(first.str()) + " " + toUtf8(last.str());
}

// The closing message of a run that left persons or records out.
std::string LeftOutText(const std::vector<std::string>& listed, const std::vector<std::string>& noRoom,
                        const std::vector<std::string>& listFull) {
  std::string text = "The conversion is complete, but not everything was stored.";
  if (!listed.empty()) {
    text += "\nThese persons are listed in the profile store already (same first and last name), "
            "so they were not converted again:";
    for (const std::string& line : listed) text += "\n" + line;
  }
  if (!noRoom.empty()) {
    text += "\nThe profile store holds at most 24 persons and had no room for these; "
            "nothing of them was stored:";
    for (const std::string& line : noRoom) text += "\n" + line;
  }
  if (!listFull.empty()) {
    text += "\nA list of these persons was full, so some of their records were not stored:";
    for (const std::string& line : listFull) text += "\n" + line;
  }
  if (!noRoom.empty() || !listFull.empty()) {
    text += "\nMake room in the profile store (delete what is no longer needed in Calvendra), "
            "then enter the missing data there.";
  }
  return text;
}

std::string ConvertedAlreadyText(const std::string& storePath, const std::vector<std::string>& listed) {
  std::string text = "Every person of the data source is listed in the profile store " + storePath +
                     " already (same first and last name): the source looks converted already, so "
                     "nothing was converted and the store was left as it was:";
  for (const std::string& line : listed) text += "\n" + line;
  text += "\nTo convert again, move " + std::string(kStoreName) +
          " out of its folder and start the conversion again: it then makes a new store.";
  return text;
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
  const std::string encoding =
      ReadPrivateProfileString(kEncodingSection, kEncodingKey, kDefaultEncoding, kOwnIni);
  if (!telvane::db::SetSourceTextEncoding(encoding)) return Failed(UnknownEncodingText(encoding), false);
  // Taken unchanged: the store treats a backslash as a folder separator.
  storePath += "\\";
  storePath += kStoreName;
  return Convert(storePath);
}

RunOutcome ConversionRun::Convert(const std::string& storePath) {
  using telvane::platform::PendingInterrupt;
  const std::string shownPath = TPath(storePath.c_str()).GetFullPath();
  if (const int signal = PendingInterrupt()) return Failed(InterruptedText(signal, shownPath), false);

  // Everything the conversion will read is checked before the store is
  // opened: a problem found then has changed nothing.
  try {
    CheckSourceTables({sets_.persons, sets_.contacts, sets_.conditions, sets_.allergies,
                       sets_.medications, sets_.vaccinations});
    const std::string keys = CheckPersonKeys(*sets_.persons);
    if (!keys.empty()) return Failed(keys, false);
  } catch (const CDBException& e) {
    return Failed(std::string(e.what()) + "\nReading the data source \"" + kDataSource +
                      "\" failed before any person was read. Check that the data source is "
                      "defined and holds the six tables of the earlier edition with their "
                      "columns, then start the conversion again. " + kStoreUnchanged,
                  true);
  }

  // Every change is held until the commit at the end; leaving without it
  // leaves the file as it was (or makes none).
  QORProfile Profile(storePath.c_str(), true);
  if (Profile.GetStatus().Failed()) return Failed(StoreFailureText(Profile, true), true);
  const std::set<std::pair<std::string, std::string>> listedBefore = ListedNames(Profile);

  std::vector<std::string> listed;    // persons the store lists already
  std::vector<std::string> noRoom;    // persons the directory had no room for
  std::vector<std::string> listFull;  // persons of whom a full list did not take records
  long persons = 0;
  std::int16_t nStrCount = 0;
  std::optional<std::int16_t> atPerson;    // the person being converted
  std::optional<std::int16_t> lastPerson;  // the last person converted
  try {
    CAccPISet* rows = sets_.persons;
    rows->m_strSort = "PPNum";
    rows->m_strFilter = "";
    telvane::db::CloseOnExit closePersons(rows);
    if (!rows->Open(CRecordset::snapshot, nullptr, CRecordset::none)) {
      return Failed(std::string("The data source \"") + kDataSource +
                        "\" could not be opened.\nDefine an ODBC data source of that name for the "
                        "earlier edition's database, then start the conversion again. " +
                        kStoreUnchanged,
                    false);
    }
    Showing showing(presenter_);
    if (!(rows->IsBOF() && rows->IsEOF())) showing.ShowProgress();
    long converted = 0;
    while (!rows->IsEOF()) {
      if (const int signal = PendingInterrupt()) return Failed(InterruptedText(signal, shownPath), false);
      const std::int16_t nPerson = rows->m_PPNum;
      atPerson = nPerson;
      ++persons;
      const std::string label = PersonLabel(nPerson, rows->m_PPPIFirstName, rows->m_PPPILastName);
      std::uint32_t id = 0;
      if (listedBefore.count(StoredNames(*rows)) != 0) {
        listed.push_back(label);
      } else {
        steps_.UpdatePersonInfo(&Profile, &id);
        if (Profile.GetStatus().Failed()) return Failed(StoreFailureText(Profile, false), true);
        if (id == 0) noRoom.push_back(label);
      }
      if (id != 0) {
        steps_.UpdatePhone(&Profile, nPerson, id);
        steps_.UpdateCondition(&Profile, nPerson, id, &nStrCount);
        steps_.UpdateDrugAllergy(&Profile, nPerson, id, &nStrCount);
        steps_.UpdateMedicalHist(&Profile, nPerson, id, &nStrCount);
        steps_.UpdateVaccinations(&Profile, nPerson, id);
        if (Profile.GetStatus().Failed()) return Failed(StoreFailureText(Profile, false), true);
        if (Profile.GetStatus().IsListFull()) {
          listFull.push_back(label + " (" + Profile.GetStatus().message + ")");
          Profile.ClearListFull();
        }
        presenter_.Progress(++converted);
      }
      lastPerson = nPerson;
      atPerson.reset();
      rows->MoveNext();
    }
    showing.RemoveProgress();
    rows->Close();
  } catch (const RunStopped& stop) {
    return Failed(std::string(stop.what()) + " " + kStoreUnchanged, false);
  } catch (const CDBException& e) {
    std::string text = std::string(e.what()) + "\nReading the data source \"" + kDataSource + "\" failed";
    if (atPerson) {
      text += " at person " + std::to_string(*atPerson);
    } else if (lastPerson) {
      text += " after person " + std::to_string(*lastPerson);
    }
    text += ", so the conversion stopped there. " + std::string(kStoreUnchanged) +
            "\nCheck that the data source is defined and holds the six tables of the earlier "
            "edition, then start the conversion again.";
    return Failed(text, true);
  }

  if (persons > 0 && listed.size() == static_cast<std::size_t>(persons)) {
    return Failed(ConvertedAlreadyText(shownPath, listed), false);
  }
  if (const int signal = PendingInterrupt()) return Failed(InterruptedText(signal, shownPath), false);

  // The one write of the run. An interrupt request now waits for it.
  if (!Profile.Commit()) {
    return Failed(Profile.GetStatus().message + "\nWriting the profile store failed, so none of the "
                      "conversion was stored. " + kStoreUnchanged,
                  true);
  }

  RunOutcome outcome;
  if (nStrCount > 0) {
    outcome.notice =
        "Your profile contains some comments that are too long to display\n"
        "in the new Calvendra.  To view your comments, choose\n"
        "\"Print\" in the Personal Profile section.";
  }
  if (!listed.empty() || !noRoom.empty() || !listFull.empty()) {
    outcome.kind = RunOutcome::Kind::kLeftOut;
    outcome.message = LeftOutText(listed, noRoom, listFull);
  }
  if (const int signal = telvane::platform::TakeInterrupt()) {
    if (!outcome.message.empty()) outcome.message += "\n";
    outcome.message += std::string("The conversion was interrupted (") +
                       telvane::platform::InterruptName(signal) +
                       ") while the profile store was being written; the writing was completed, "
                       "so the store holds the whole conversion.";
  }
  return outcome;
}

}  // namespace telvane::convert
