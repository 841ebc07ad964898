#include "convert/telvane_view.h"

#include <cassert>
#include <cstdio>
#include <unistd.h>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/dialogs.h"
#include "app/telvane_doc.h"
#include "convert/convert.h"
#include "platform/ansi_text.h"
#include "platform/db/text_encoding.h"
#include "platform/ini.h"
#include "source/rfx_date.h"
#include "store/ppstore.h"

IMPLEMENT_DYNCREATE(CTelvaneView, CScrollView)

BEGIN_MESSAGE_MAP(CTelvaneView, CScrollView)
END_MESSAGE_MAP()

namespace {

constexpr const char kUserIni[] = "morlex.ini";
constexpr const char kUserSection[] = "Calvendra";
constexpr const char kUserKey[] = "user_dir";
constexpr const char kOwnIni[] = "telvane.ini";
constexpr const char kEncodingSection[] = "Source";
constexpr const char kEncodingKey[] = "Encoding";
constexpr const char kDefaultEncoding[] = "UTF-8";
constexpr int kLongComment = 127;

bool IsBlank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Counts a comment too long for the new edition to show. The counter stops at
// its largest value: wrapping to a negative count would withhold the notice.
void CountLongComment(const CString& comment, std::int16_t* nStrCount) {
  if (comment.GetLength() > kLongComment && *nStrCount < INT16_MAX) ++*nStrCount;
}

// The texts of a source date as the conversion makes them: month and day
// with "%02d", the year part (year - 1900, in 16-bit arithmetic) likewise.
// False for a NULL column or a year of 0, which give no date.
struct DateTexts {
  char szMonth[12];
  char szDay[12];
  char szYear[12];
};

bool MakeDateTexts(CRecordset* set, TIMESTAMP_STRUCT& value, DateTexts& texts) {
  if (set->IsFieldNull(&value) || IsPseudoNullDate(value) || value.year == 0) return false;
  std::snprintf(texts.szMonth, sizeof texts.szMonth, "%02d", static_cast<int>(value.month));
  std::snprintf(texts.szDay, sizeof texts.szDay, "%02d", static_cast<int>(value.day));
  const auto year = static_cast<std::int16_t>(value.year - 1900);
  std::snprintf(texts.szYear, sizeof texts.szYear, "%02d", static_cast<int>(year));
  return true;
}

// The numeric date of a date member; 0 for a NULL column or a year of 0.
std::uint32_t NumericDate(CRecordset* set, TIMESTAMP_STRUCT& value) {
  DateTexts texts;
  if (!MakeDateTexts(set, value, texts)) return 0;
  Convert date;
  return static_cast<std::uint32_t>(date.StringDateToNum(texts.szMonth, texts.szDay, texts.szYear));
}

// Closes a recordset that is still open when its user is left, whether by a
// return or by an error, so that a later run can open it again.
class CloseOnExit {
 public:
  explicit CloseOnExit(CRecordset* set) : set_(set) {}
  ~CloseOnExit() {
    if (set_->IsOpen()) set_->Close();
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  CRecordset* set_;
};

// The hourglass from construction to destruction.
class WaitCursor {
 public:
  explicit WaitCursor(CCmdTarget* target) : target_(target) { target_->BeginWaitCursor(); }
  ~WaitCursor() { target_->EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  CCmdTarget* target_;
};

// The progress window: its window is destroyed and the object deleted by
// Remove, or when the run is left by an error.
class WaitDialog {
 public:
  WaitDialog() = default;
  ~WaitDialog() { Remove(); }
  WaitDialog(const WaitDialog&) = delete;
  WaitDialog& operator=(const WaitDialog&) = delete;

  void Show(CWnd* parent) { pDlg_ = new (std::nothrow) CWaitDlg(parent); }
  void Remove() {
    if (pDlg_ == nullptr) return;
    pDlg_->DestroyWindow();
    delete pDlg_;
    pDlg_ = nullptr;
  }

 private:
  CWaitDlg* pDlg_ = nullptr;
};

// Raised when the store has failed: the framework's catch-all shows the
// text and the run ends with status 1. `where` is "" before the first person.
[[noreturn]] void ThrowStoreFailure(const QORProfile& profile, const std::string& where) {
  std::string text = profile.GetStatus().message;
  if (where.empty()) {
    text += "\nNo person was converted. Make sure the folder named by user_dir in morlex.ini "
            "exists and can be written, and that no other program has the store open.";
  } else {
    text += "\nThe conversion stopped " + where +
            "; the persons converted before are in the store.";
  }
  throw std::runtime_error(text);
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

// The closing message of a run that left persons or records out.
std::string LeftOutText(const std::vector<std::string>& leftOut,
                        const std::vector<std::string>& listFull) {
  std::string text = "The conversion is complete, but not everything was stored.";
  if (!leftOut.empty()) {
    text += "\nThe profile store holds at most 24 persons and had no room for these; "
            "nothing of them was stored:";
    for (const std::string& line : leftOut) text += "\n" + line;
  }
  if (!listFull.empty()) {
    text += "\nA list of these persons was full, so some of their records were not stored:";
    for (const std::string& line : listFull) text += "\n" + line;
  }
  text += "\nMake room in the profile store (delete what is no longer needed in Calvendra), "
          "then enter the missing data there.";
  return text;
}

// A database error with where the run stopped and what to do beneath the
// driver's text. `atPerson` is the person being converted, `lastPerson` the
// last one whose conversion was complete (the next row failed to arrive).
[[noreturn]] void ThrowSourceFailure(const CDBException& e, std::optional<std::int16_t> atPerson,
                                     std::optional<std::int16_t> lastPerson) {
  std::string text = e.what();
  text += "\nReading the data source \"MS Access 2.0 Databases\" failed";
  if (atPerson) {
    text += " at person " + std::to_string(*atPerson) +
            ", so the conversion stopped there; the persons converted before are in the store.";
  } else if (lastPerson) {
    text += " after person " + std::to_string(*lastPerson) +
            ", so the conversion stopped there; the persons converted up to it are in the store.";
  } else {
    text += ", so no person was converted.";
  }
  text += "\nCheck that the data source is defined and holds the six tables of the earlier "
          "edition, then convert again into a store that does not exist yet.";
  throw CDBException(e.m_nRetCode, CString(text.c_str()));
}

std::string PersonLabel(std::int16_t key, const CString& first, const CString& last) {
  // Names are Windows-1252; the presentation takes UTF-8.
  const Windows1252ToUtf8 toUtf8;
  return "  person " + std::to_string(key) + ": " + toUtf8(first.str()) + " " + toUtf8(last.str());
}

}  // namespace

CTelvaneView::CTelvaneView() = default;

CTelvaneView::~CTelvaneView() {
  DestroyWindow();
  AfxExitProcess(AfxGetApp()->GetExitStatus());
}

CTelvaneDoc* CTelvaneView::GetDocument() const {
  assert(m_pDocument == nullptr || m_pDocument->IsKindOf(RUNTIME_CLASS(CTelvaneDoc)));
  return static_cast<CTelvaneDoc*>(m_pDocument);
}

void CTelvaneView::OnDraw(CDC*) {}

#ifndef NDEBUG
void CTelvaneView::AssertValid() const { CScrollView::AssertValid(); }
void CTelvaneView::Dump(CDumpContext& dc) const { CScrollView::Dump(dc); }
#endif

void CTelvaneView::StopRun(std::string reason) {
  if (m_strStopReason.empty()) m_strStopReason = std::move(reason);
}

bool CTelvaneView::OpenForPerson(CRecordset* set, std::int16_t nPerson) {
  set->m_strSort = "PPNum";
  char szPPNum[8];
  std::snprintf(szPPNum, sizeof szPPNum, "%d", static_cast<int>(nPerson));
  CString szFilter("PPNum = ");
  szFilter += szPPNum;
  set->m_strFilter = szFilter;
  if (set->Open(CRecordset::snapshot, nullptr, CRecordset::none)) return true;
  StopRun(std::string("The data source \"") + "MS Access 2.0 Databases" +
          "\" could not be opened while person " + std::to_string(nPerson) +
          " was converted, so the conversion stopped there.\n"
          "Make sure the data source is defined and reachable, then convert again into an "
          "empty profile store.");
  return false;
}

void CTelvaneView::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  CWinApp* app = AfxGetApp();
  app->SetExitStatus(0);
  m_strStopReason.clear();

  std::int16_t nStrCount = 0;
  // The user directory, of any length.
  std::string curIDStr = ReadPrivateProfileString(kUserSection, kUserKey, " ", kUserIni);
  if (IsBlank(curIDStr)) {
    app->SetExitStatus(1);
    MessageBox(UserDirMissingText().c_str(), nullptr, MB_OK | MB_ICONSTOP);
    return;
  }
  const std::string encoding =
      ReadPrivateProfileString(kEncodingSection, kEncodingKey, kDefaultEncoding, kOwnIni);
  if (!telvane::db::SetSourceTextEncoding(encoding)) {
    app->SetExitStatus(1);
    MessageBox(UnknownEncodingText(encoding).c_str(), nullptr, MB_OK | MB_ICONSTOP);
    return;
  }
  // Taken unchanged: the store treats a backslash as a folder separator.
  curIDStr += "\\profiles.qor";

  std::vector<std::string> leftOut;   // persons the directory had no room for
  std::vector<std::string> listFull;  // records a full list did not take
  std::optional<std::int16_t> atPerson;    // the person being converted
  std::optional<std::int16_t> lastPerson;  // the last person converted
  try {
    QORProfile Profile(curIDStr.c_str());
    if (Profile.GetStatus().Failed()) ThrowStoreFailure(Profile, "");

    CSize sizeTotal(100, 100);
    SetScrollSizes(MM_TEXT, sizeTotal);

    CTelvaneDoc* doc = GetDocument();
    m_pPISet = &doc->m_accPISet;
    m_pPHSet = &doc->m_accPHSet;
    m_pCHSet = &doc->m_accCHSet;
    m_pDASet = &doc->m_accDASet;
    m_pMHSet = &doc->m_accMHSet;
    m_pVHSet = &doc->m_accVHSet;

    m_pPISet->m_strSort = "PPNum";
    m_pPISet->m_strFilter = "";
    CloseOnExit closePersons(m_pPISet);
    if (!m_pPISet->Open(CRecordset::snapshot, nullptr, CRecordset::none)) {
      StopRun(
          "The data source \"MS Access 2.0 Databases\" could not be opened, so no person was "
          "converted.\nDefine an ODBC data source of that name for the earlier edition's "
          "database, then start the conversion again.");
    } else {
      WaitCursor wait(this);
      WaitDialog pDlg;
      if (!(m_pPISet->IsBOF() && m_pPISet->IsEOF())) {
        pDlg.Show(this);
        long converted = 0;
        while (!m_pPISet->IsEOF()) {
          const std::int16_t nPerson = m_pPISet->m_PPNum;
          atPerson = nPerson;
          std::uint32_t id = 0;
          UpdatePersonInfo(&Profile, &id);
          if (Profile.GetStatus().Failed()) {
            ThrowStoreFailure(Profile, "at person " + std::to_string(nPerson));
          }
          if (id == 0) {
            // No room in the directory: nothing of this person is stored.
            leftOut.push_back(PersonLabel(nPerson, m_pPISet->m_PPPIFirstName,
                                          m_pPISet->m_PPPILastName));
          } else {
            UpdatePhone(&Profile, nPerson, id);
            if (!Stopped()) UpdateCondition(&Profile, nPerson, id, &nStrCount);
            if (!Stopped()) UpdateDrugAllergy(&Profile, nPerson, id, &nStrCount);
            if (!Stopped()) UpdateMedicalHist(&Profile, nPerson, id, &nStrCount);
            if (!Stopped()) UpdateVaccinations(&Profile, nPerson, id);
            if (Profile.GetStatus().Failed()) {
              ThrowStoreFailure(Profile, "at person " + std::to_string(nPerson));
            }
            if (Profile.GetStatus().IsListFull()) {
              listFull.push_back(PersonLabel(nPerson, m_pPISet->m_PPPIFirstName,
                                             m_pPISet->m_PPPILastName) +
                                 " (" + Profile.GetStatus().message + ")");
              Profile.ClearListFull();
            }
            // The directory reaches the file after every person: a run cut
            // short (killed, power lost) keeps every person it completed.
            if (!Profile.WriteNames()) {
              ThrowStoreFailure(Profile, "at person " + std::to_string(nPerson));
            }
          }
          AfxProgressStep(++converted);
          if (Stopped()) break;
          lastPerson = nPerson;
          atPerson.reset();
          m_pPISet->MoveNext();
        }
      }
      pDlg.Remove();
      if (!Stopped()) {
        if (!Profile.WriteNames()) ThrowStoreFailure(Profile, "after the last person");

        CString szText1("Your profile contains some comments that are too long to display\n");
        CString szText2("in the new Calvendra.  To view your comments, choose\n");
        CString szText3("\"Print\" in the Personal Profile section.");
        CString szMessage = szText1;
        szMessage += szText2;
        szMessage += szText3;
        if (nStrCount > 0) MessageBox(szMessage, nullptr, MB_OK);

        if (!leftOut.empty() || !listFull.empty()) {
          app->SetExitStatus(2);
          MessageBox(LeftOutText(leftOut, listFull).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        }
        m_pPISet->Close();
      }
    }
    if (!Stopped()) PostMessage(WM_CLOSE, 0, 0);
    // Leaving the block closes the store before the close request is handled.
  } catch (const CDBException& e) {
    ThrowSourceFailure(e, atPerson, lastPerson);
  }
  if (Stopped()) {
    app->SetExitStatus(1);
    MessageBox(m_strStopReason.c_str(), nullptr, MB_OK | MB_ICONSTOP);
  }
}

void CTelvaneView::UpdatePersonInfo(QORProfile* Profile, std::uint32_t* id) {
  QORProfPersonalInfo PersonalInfo;
  CAccPISet* s = m_pPISet;
  PersonalInfo.SetFirstName(s->m_PPPIFirstName);
  PersonalInfo.SetLastName(s->m_PPPILastName);
  PersonalInfo.SetStreetAddr(s->m_PPPIStreet);
  PersonalInfo.SetCity(s->m_PPPICity);
  PersonalInfo.SetState(s->m_PPPIState);
  PersonalInfo.SetZipCode(s->m_PPPIZip);
  PersonalInfo.SetOtherPhone(s->m_PPPIHomePhone);
  PersonalInfo.SetWorkPhone(s->m_PPPIWorkPhone);
  PersonalInfo.SetSSN(s->m_PPPISocSec);
  PersonalInfo.SetGender(s->m_PPPIFemale == 1 ? "F" : "M");
  PersonalInfo.SetMedicareID(s->m_PPPIMedicareID);
  DateTexts birth;
  if (MakeDateTexts(s, s->m_PPPIDateOfBirth, birth)) {
    PersonalInfo.SetBirthdate(birth.szMonth, birth.szDay, birth.szYear);
  } else {
    PersonalInfo.SetBirthdate(" ", " ", " ");
  }
  PersonalInfo.SetPregnant(s->m_PPPIPregnant == 1 ? "Y" : "N");
  PersonalInfo.SetBreastfeeding(s->m_PPPIBreastFeeding == 1 ? "Y" : "N");

  *id = Profile->AddPerson(&PersonalInfo);
  if (*id != 0) PersonalInfo.Store(*id, Profile);
}

void CTelvaneView::UpdatePhone(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) {
  CAccPHSet* s = m_pPHSet;
  CloseOnExit close(s);
  if (!OpenForPerson(s, nPerson)) return;
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    // Every row starts from a fresh entry, so nothing of one contact reaches
    // the next.
    QORProfPhoneNumbers PhoneNumber;
    PhoneNumber.SetWorkPhone(s->m_PPPHWorkPhone);
    PhoneNumber.SetOtherPhone(s->m_PPPHHomePhone);
    PhoneNumber.SetStreetAddr(s->m_PPPHStreet);
    PhoneNumber.SetCity(s->m_PPPHCity);
    PhoneNumber.SetState(s->m_PPPHState);
    PhoneNumber.SetZipCode(s->m_PPPHZip);

    // An unknown type text keeps the fresh entry's kind, a practitioner.
    ePhoneNumberType kind = eMedicalPractioner;
    if (std::string(s->m_PPPHType) == "Medical Practitioner") {
      kind = eMedicalPractioner;
    } else if (std::string(s->m_PPPHType) == "Emergency Contact") {
      kind = eEmergencyContact;
    } else if (std::string(s->m_PPPHType) == "Insurance Info") {
      kind = eInsuranceInfo;
    }
    PhoneNumber.SetType(kind);
    switch (kind) {
      case eEmergencyContact:
        PhoneNumber.SetFirstName(s->m_PPPHName);
        PhoneNumber.SetRelationship(s->m_PPPHClinic);
        PhoneNumber.SetComment1(s->m_PPPHOccupation);
        PhoneNumber.SetComment2(s->m_PPPHPolicyNum);
        break;
      case eInsuranceInfo:
        PhoneNumber.SetInsuranceCo(s->m_PPPHName);
        PhoneNumber.SetFirstName(s->m_PPPHClinic);
        PhoneNumber.SetInsuranceType(s->m_PPPHOccupation);
        PhoneNumber.SetPolicyNumber(s->m_PPPHPolicyNum);
        break;
      default:
        PhoneNumber.SetFirstName(s->m_PPPHName);
        PhoneNumber.SetClinicName(s->m_PPPHClinic);
        PhoneNumber.SetPracticeType(s->m_PPPHOccupation);
        PhoneNumber.SetComment1(s->m_PPPHPolicyNum);
        break;
    }
    PhoneNumber.Store(id, Profile);
    s->MoveNext();
  }
  s->Close();
}

void CTelvaneView::UpdateCondition(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                   std::int16_t* nStrCount) {
  QORProfConditionHistory Condition;
  CAccCHSet* s = m_pCHSet;
  CloseOnExit close(s);
  if (!OpenForPerson(s, nPerson)) return;
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    Condition.SetCondition(s->m_PPCHCondition);
    Condition.SetStartDate(NumericDate(s, s->m_PPCHStartDate));
    Condition.SetDiagnosedDate(NumericDate(s, s->m_PPCHDiagDate));
    Condition.SetEndDate(NumericDate(s, s->m_PPCHEndDate));
    CountLongComment(s->m_PPCHComment, nStrCount);
    Condition.SetComment(s->m_PPCHComment);
    Condition.Store(id, Profile);
    s->MoveNext();
  }
  s->Close();
}

void CTelvaneView::UpdateDrugAllergy(QORProfile* Profile, std::int16_t nPerson,
                                     std::uint32_t id, std::int16_t* nStrCount) {
  QORProfDrugAllergy DrugAllergy;
  CAccDASet* s = m_pDASet;
  CloseOnExit close(s);
  if (!OpenForPerson(s, nPerson)) return;
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    DrugAllergy.SetDrugName(s->m_PPDADrugName);
    CountLongComment(s->m_PPDAComment, nStrCount);
    DrugAllergy.SetComment(s->m_PPDAComment);
    DrugAllergy.Store(id, Profile);
    s->MoveNext();
  }
  s->Close();
}

void CTelvaneView::UpdateMedicalHist(QORProfile* Profile, std::int16_t nPerson,
                                     std::uint32_t id, std::int16_t* nStrCount) {
  QORProfMedication Medication;
  CAccMHSet* s = m_pMHSet;
  CloseOnExit close(s);
  if (!OpenForPerson(s, nPerson)) return;
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    Medication.SetDrugName(s->m_PPMHDrugName);
    Medication.SetStartDate(NumericDate(s, s->m_PPMHStartedTaking));
    Medication.SetEndDate(NumericDate(s, s->m_PPMHStoppedTaking));
    CountLongComment(s->m_PPMHComment, nStrCount);
    Medication.SetComment(s->m_PPMHComment);
    Medication.Store(id, Profile);
    s->MoveNext();
  }
  s->Close();
}

void CTelvaneView::UpdateVaccinations(QORProfile* Profile, std::int16_t nPerson,
                                      std::uint32_t id) {
  QORProfVaccination Vaccination;
  CAccVHSet* s = m_pVHSet;
  CloseOnExit close(s);
  if (!OpenForPerson(s, nPerson)) return;
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    Vaccination.SetVaccination(s->m_PPVHType);
    Vaccination.SetDate(NumericDate(s, s->m_PPVHDateReceived));
    Vaccination.SetRenewalDate(NumericDate(s, s->m_PPVHRenewalDate));
    Vaccination.Store(id, Profile);
    s->MoveNext();
  }
  s->Close();
}
