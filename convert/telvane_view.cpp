#include "convert/telvane_view.h"

#include <cstdio>
#include <string>

#include "convert/convert.h"
#include "source/rfx_date.h"
#include "store/ppstore.h"

IMPLEMENT_DYNCREATE(CTelvaneView, CScrollView)

BEGIN_MESSAGE_MAP(CTelvaneView, CScrollView)
END_MESSAGE_MAP()

namespace {

constexpr int kLongComment = 127;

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

// The run's presentation through the framework: the document's progress
// window over the view, the framework's hourglass and progress count.
class ViewPresenter : public telvane::convert::RunPresenter {
 public:
  ViewPresenter(CTelvaneView& view, ConversionHost* host) : view_(view), host_(host) {}
  void ShowProgress() override {
    if (host_ != nullptr) window_ = host_->ShowProgressWindow(&view_);
  }
  void Progress(long converted) override { AfxProgressStep(converted); }
  void RemoveProgress() override { window_.reset(); }
  void BeginWait() override { view_.BeginWaitCursor(); }
  void EndWait() override { view_.EndWaitCursor(); }

 private:
  CTelvaneView& view_;
  ConversionHost* host_;
  std::unique_ptr<ProgressWindow> window_;
};

}  // namespace

CTelvaneView::CTelvaneView() = default;

CTelvaneView::~CTelvaneView() {
  DestroyWindow();
  AfxExitProcess(AfxGetApp()->GetExitStatus());
}

void CTelvaneView::OnDraw(CDC*) {}

#ifndef NDEBUG
void CTelvaneView::AssertValid() const { CScrollView::AssertValid(); }
void CTelvaneView::Dump(CDumpContext& dc) const { CScrollView::Dump(dc); }
#endif

void CTelvaneView::OpenForPerson(CRecordset* set, std::int16_t nPerson) {
  set->m_strSort = "PPNum";
  char szPPNum[8];
  std::snprintf(szPPNum, sizeof szPPNum, "%d", static_cast<int>(nPerson));
  CString szFilter("PPNum = ");
  szFilter += szPPNum;
  set->m_strFilter = szFilter;
  if (set->Open(CRecordset::snapshot, nullptr, CRecordset::none)) return;
  throw telvane::convert::RunStopped(
      std::string("The data source \"MS Access 2.0 Databases\" could not be opened while person ") +
      std::to_string(nPerson) + " was converted, so the conversion stopped there.\n"
      "Make sure the data source is defined and reachable, then start the conversion again.");
}

void CTelvaneView::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  CWinApp* app = AfxGetApp();
  app->SetExitStatus(0);

  CSize sizeTotal(100, 100);
  SetScrollSizes(MM_TEXT, sizeTotal);

  auto* host = dynamic_cast<ConversionHost*>(m_pDocument);
  telvane::convert::SourceSets sets;
  if (host != nullptr) sets = host->GetSourceSets();
  m_pPISet = sets.persons;
  m_pPHSet = sets.contacts;
  m_pCHSet = sets.conditions;
  m_pDASet = sets.allergies;
  m_pMHSet = sets.medications;
  m_pVHSet = sets.vaccinations;
  if (m_pPISet == nullptr) {
    AfxReportInternalError("The document holds no source recordsets.");
    return;
  }

  ViewPresenter presenter(*this, host);
  telvane::convert::ConversionRun run(sets, *this, presenter);
  const telvane::convert::RunOutcome outcome = run.Run();
  app->SetExitStatus(outcome.ExitStatus());

  // The store is committed (or left as it was) before anything is shown.
  if (!outcome.notice.empty()) MessageBox(outcome.notice.c_str(), nullptr, MB_OK);
  if (!outcome.message.empty()) {
    if (outcome.internalError) {
      AfxReportInternalError(outcome.message);
    } else {
      const UINT icon = outcome.kind == telvane::convert::RunOutcome::Kind::kFailed ? MB_ICONSTOP
                                                                                   : MB_ICONEXCLAMATION;
      MessageBox(outcome.message.c_str(), nullptr, MB_OK | icon);
    }
  }
  // After a failure the main window stays, so that the user can read the
  // message and try again; otherwise the program ends.
  if (outcome.kind != telvane::convert::RunOutcome::Kind::kFailed) PostMessage(WM_CLOSE, 0, 0);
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
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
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
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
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
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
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
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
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
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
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
