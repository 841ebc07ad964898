#include "convert/telvane_view.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert.h"
#include "convert/report.h"
#include "platform/ansi_text.h"
#include "platform/shown_text.h"
#include "source/data_source.h"
#include "source/rfx_date.h"
#include "store/ppstore.h"

IMPLEMENT_DYNCREATE(CTelvaneView, CScrollView)

BEGIN_MESSAGE_MAP(CTelvaneView, CScrollView)
END_MESSAGE_MAP()

namespace {

// The texts of a source date as the conversion makes them: month and day
// with "%02d", the year part (year - 1900, in 16-bit arithmetic) likewise.
// False for a NULL column or a year of 0, which give no date.
struct DateTexts {
  char szMonth[12];
  char szDay[12];
  char szYear[12];
};

// The number as "%02d" writes it (at least two characters, a sign counted),
// without a call of the formatting machinery for each of a row's dates.
void TwoDigits(int number, char (&text)[12]) {
  if (number >= 0 && number < 10) {
    text[0] = '0';
    text[1] = static_cast<char>('0' + number);
    text[2] = '\0';
    return;
  }
  const std::to_chars_result end = std::to_chars(text, text + sizeof text - 1, number);
  *end.ptr = '\0';
}

// facts: the field's facts from its fetch, which tell a NULL column without
// a pass over every field; null when the member is no bound field.
bool MakeDateTexts(CRecordset* set, TIMESTAMP_STRUCT& value, const CRecordset::FieldFacts* facts,
                   DateTexts& texts) {
  const bool null = facts != nullptr ? facts->date == CRecordset::FieldFacts::Date::kNull
                                     : set->IsFieldNull(&value) != FALSE;
  if (null || IsPseudoNullDate(value) || value.year == 0) return false;
  TwoDigits(static_cast<int>(value.month), texts.szMonth);
  TwoDigits(static_cast<int>(value.day), texts.szDay);
  const auto year = static_cast<std::int16_t>(value.year - 1900);
  TwoDigits(static_cast<int>(year), texts.szYear);
  return true;
}

// The time of day of a date member: "14:35:00", with the fraction of the
// second when it has one ("14:35:00.25"); empty at midnight.
std::string TimeOfDay(const TIMESTAMP_STRUCT& value) {
  if (value.hour == 0 && value.minute == 0 && value.second == 0 && value.fraction == 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(value.hour),
                static_cast<unsigned>(value.minute), static_cast<unsigned>(value.second));
  std::string time = text;
  if (value.fraction != 0) {
    std::snprintf(text, sizeof text, ".%09lu", static_cast<unsigned long>(value.fraction));
    std::string fraction = text;
    while (fraction.back() == '0') fraction.pop_back();
    time += fraction;
  }
  return time;
}

using telvane::convert::ConversionReport;
using telvane::convert::ReportItem;
using telvane::convert::StoredCounts;

// The name of the column whose member is at pv, as the recordset binds it.
std::string ColumnOf(CRecordset* set, const void* pv) { return set->GetFieldName(pv); }

std::string Quoted(const CString& text) {
  const Windows1252ToUtf8 toUtf8;
  return telvane::convert::QuotedSourceText(toUtf8(text.str()));
}

// The times of day that the dates of a person's rows of one table held
// besides the day, which the store does not keep: gathered per column while
// the rows are converted, one item per column when they are done, which
// names each row of a child table with its date and time.
class TimesOnDates {
 public:
  TimesOnDates(ConversionReport* report, CRecordset* set) : report_(report), set_(set) {}
  ~TimesOnDates() {
    if (report_ == nullptr) return;
    for (auto& [column, dates] : columns_) {
      const bool one = dates.size() == 1;
      ReportItem item;
      item.kind = ReportItem::Kind::kTimeOnDate;
      item.table = set_->GetDefaultSQL().str();
      item.column = column;
      item.what = std::to_string(dates.size()) + (one ? " row holds" : " rows hold") +
                  " a time of day beside the date, which the store does not keep";
      std::string list;
      for (auto& [row, date] : dates) {
        if (row.empty()) {
          list += (list.empty() ? "" : ", ") + date;
        } else {
          item.rows.push_back(row + ": " + date);
        }
      }
      if (!list.empty()) item.what += " (" + list + ")";
      item.what += std::string("; stored as the ") + (one ? "date" : "dates") + " alone";
      report_->Add(std::move(item));
    }
  }
  TimesOnDates(const TimesOnDates&) = delete;
  TimesOnDates& operator=(const TimesOnDates&) = delete;

  // A date of a stored row (SourceRowName; empty for the person's own row),
  // as "1995-10-20 14:35:00".
  void Add(const std::string& column, const std::string& row, std::string date) {
    for (auto& [known, dates] : columns_) {
      if (known == column) {
        dates.emplace_back(row, std::move(date));
        return;
      }
    }
    columns_.push_back({column, {{row, std::move(date)}}});
  }

 private:
  ConversionReport* report_;
  CRecordset* set_;
  // column -> the rows and their dates and times
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> columns_;
};

// What the store does not keep of one source row, collected while the row is
// converted and added to the report when the row is done; not at all when
// nothing of the row was stored (Discard). Times of day on its dates go to
// the table's TimesOnDates.
class RowCheck {
 public:
  // A row of the person table, which its person names.
  RowCheck(ConversionReport* report, CRecordset* set, TimesOnDates* times = nullptr)
      : report_(report), set_(set), times_(times) {}
  // A row of a child table, named by its row number and its name text.
  // The name is made when something of the row is noted (while the row is
  // current), not for every row read.
  RowCheck(ConversionReport* report, CRecordset* set, std::int32_t& number, const CString& name,
           TimesOnDates* times = nullptr)
      : report_(report), set_(set), times_(times), number_(&number), name_(&name) {}
  ~RowCheck() {
    if (report_ == nullptr) return;
    for (ReportItem& item : items_) {
      item.table = set_->GetDefaultSQL().str();
      item.row = row_;
      report_->Add(std::move(item));
    }
    if (times_ != nullptr) {
      for (auto& [column, date] : timesOnDates_) times_->Add(column, row_, std::move(date));
    }
  }
  RowCheck(const RowCheck&) = delete;
  RowCheck& operator=(const RowCheck&) = delete;

  void Discard() {
    items_.clear();
    timesOnDates_.clear();
    longComments_ = 0;
  }
  // The row as the report names it; empty for a row of the person table.
  const std::string& Name() {
    if (number_ != nullptr && report_ != nullptr) {
      row_ = telvane::convert::CurrentRowName(*set_, *number_, *name_);
      number_ = nullptr;
    }
    return row_;
  }

  // The store's field `stored` after its setter took `value`.
  void Text(const CString& value, const char* stored) {
    const CRecordset::FieldFacts* facts = set_->GetFieldFacts(&value);
    if (facts != nullptr && facts->replacedChars > 0) {
      Add(ReportItem::Kind::kCharsReplaced, &value,
          std::to_string(facts->replacedChars) +
              (facts->replacedChars == 1 ? " character" : " characters") +
              " that Windows-1252 cannot hold, stored as \"?\"");
    }
    const std::string& bytes = value.str();
    const std::size_t whole = std::strlen(bytes.c_str());  // up to a NUL
    const std::size_t kept = std::strlen(stored);
    if (whole < bytes.size()) {
      Add(ReportItem::Kind::kNulDropped, &value,
          "the text behind a NUL byte (" + std::to_string(bytes.size() - whole - 1) +
              " more characters) left out");
    }
    if (kept < whole) {
      Add(ReportItem::Kind::kTextCut, &value,
          "cut from " + std::to_string(whole) + " to " + std::to_string(kept) +
              " characters, all the store's field holds");
    }
  }

  // A yes/no member as the store takes it: yes for TRUE, no for FALSE and
  // for a NULL column. A value other than 0, 1 and -1 is reported with what
  // the source held and how it was read.
  bool YesNo(const BOOL& value) {
    using Read = CRecordset::FieldFacts::YesNo;
    const bool yes = value == TRUE;
    const CRecordset::FieldFacts* facts = set_->GetFieldFacts(&value);
    if (facts == nullptr || facts->yesNo == Read::kNone || facts->yesNo == Read::kPlain) return yes;
    const CString text(facts->sourceText.c_str());
    const std::string shown = facts->yesNo == Read::kOtherNumber ? Windows1252ToUtf8()(text.str()) : Quoted(text);
    const char* how = facts->yesNo == Read::kWord        ? "read as the word says: stored as "
                      : facts->yesNo == Read::kOtherNumber ? "stored as "
                                                            : "a text that is no number: stored as ";
    Add(ReportItem::Kind::kYesNoValue, &value,
        "the yes/no value " + shown + " is none of 0 (no), 1 and -1 (yes); " + how + (yes ? "yes" : "no"));
    return yes;
  }

  // The numeric date of a date member; 0 for no date.
  std::uint32_t Date(TIMESTAMP_STRUCT& value) {
    ::DateTexts texts;
    if (!DateParts(value, texts)) return 0;
    Convert date;
    return static_cast<std::uint32_t>(date.StringDateToNum(texts.szMonth, texts.szDay, texts.szYear));
  }

  // The date texts of a date member (the birth date is kept so); false for
  // no date. The zero date of
  // the source's date columns (30 December 1899, a time of day without a
  // date) is no date either.
  // A time of day alone is no date either. A date's time of day, which the
  // store does not keep, is reported with the table's others.
  bool DateParts(TIMESTAMP_STRUCT& value, ::DateTexts& texts) {
    const CRecordset::FieldFacts* facts = set_->GetFieldFacts(&value);
    if (facts != nullptr && facts->date == CRecordset::FieldFacts::Date::kUnreadable) {
      Add(ReportItem::Kind::kDateUnreadable, &value,
          "the date " + Quoted(CString(facts->sourceText.c_str())) + " cannot be read; stored as no date");
      return false;
    }
    if (facts != nullptr && facts->date == CRecordset::FieldFacts::Date::kTimeOnly) {
      Add(ReportItem::Kind::kTimeOfDay, &value,
          "the time of day " + Quoted(CString(facts->sourceText.c_str())) +
              " without a date; stored as no date");
      return false;
    }
    const std::string time = TimeOfDay(value);
    if (value.year == kZeroDateYear && value.month == kZeroDateMonth && value.day == kZeroDateDay) {
      Add(ReportItem::Kind::kZeroDate, &value,
          "the zero date 1899-12-30" + (time.empty() ? std::string() : " with the time of day " + time) +
              " (a time of day without a date); stored as no date");
      return false;
    }
    if (!MakeDateTexts(set_, value, facts, texts)) return false;
    if (!time.empty() && report_ != nullptr) {
      char day[32];  // room for any 16-bit year, month and day
      std::snprintf(day, sizeof day, "%04d-%02u-%02u", static_cast<int>(value.year),
                    static_cast<unsigned>(value.month), static_cast<unsigned>(value.day));
      Name();
      timesOnDates_.emplace_back(ColumnOf(set_, &value), std::string(day) + " " + time);
    }
    return true;
  }

  void UnknownContactType(const CString& type) {
    Add(ReportItem::Kind::kContactType, &type,
        "the contact type " + Quoted(type) +
            " is none of \"Medical Practitioner\", \"Emergency Contact\" and \"Insurance Info\"; "
            "stored as a medical practitioner");
  }

  // A comment column of the row: one longer than the new edition shows is
  // noted for the report (which counts them per person) and counted for the
  // long-comment notice (CountLongComments).
  void Comment(const CString& comment) {
    if (comment.GetLength() <= telvane::convert::kLongCommentChars) return;
    ++longComments_;
    Add(ReportItem::Kind::kLongComment, &comment, "");
  }
  // The row's comments longer than the new edition shows; none once the row
  // is discarded, since the store does not hold it.
  int LongComments() const { return longComments_; }

 private:
  static constexpr int kZeroDateYear = 1899;
  static constexpr int kZeroDateMonth = 12;
  static constexpr int kZeroDateDay = 30;

  void Add(ReportItem::Kind kind, const void* member, std::string what) {
    if (report_ == nullptr) return;
    Name();
    ReportItem item;
    item.kind = kind;
    item.column = ColumnOf(set_, member);
    item.what = std::move(what);
    items_.push_back(std::move(item));
  }

  ConversionReport* report_;
  CRecordset* set_;
  TimesOnDates* times_;
  // The child row's number and name text until it is named in row_.
  std::int32_t* number_ = nullptr;
  const CString* name_ = nullptr;
  std::string row_;
  std::vector<ReportItem> items_;
  std::vector<std::pair<std::string, std::string>> timesOnDates_;  // column, date and time
  int longComments_ = 0;
};

// Adds a row's long comments to the notice's count once the store has taken
// the row (ListCount::Stored discards a row left out). The counter stops at
// its largest value: wrapping to a negative count would withhold the notice.
void CountLongComments(const RowCheck& row, std::int16_t* nStrCount) {
  for (int n = row.LongComments(); n > 0 && *nStrCount < INT16_MAX; --n) ++*nStrCount;
}

// The rows of one list of a person: how many the store took, added to the
// run's counts; a list that could not take them all is reported with the
// rows it left out.
class ListCount {
 public:
  ListCount(ConversionReport* report, CRecordset* set, const char* noun, long StoredCounts::*count)
      : report_(report), set_(set), noun_(noun), count_(count) {}
  ~ListCount() {
    if (report_ == nullptr || leftOut_.empty()) return;
    ReportItem item;
    item.kind = ReportItem::Kind::kListFull;
    item.table = set_->GetDefaultSQL().str();
    item.what = "the list is full: " + std::to_string(stored_) + " of " + std::to_string(rows_) + " " + noun_ +
                " stored, " + std::to_string(leftOut_.size()) + " left out";
    item.rows = std::move(leftOut_);
    report_->Add(std::move(item));
  }
  ListCount(const ListCount&) = delete;
  ListCount& operator=(const ListCount&) = delete;

  // Whether the store took the row; what the row check noted of a row left
  // out is dropped, the row itself named among those left out.
  bool Stored(bool taken, RowCheck& row) {
    ++rows_;
    if (!taken) {
      leftOut_.push_back(row.Name());
      row.Discard();
      return false;
    }
    ++stored_;
    if (report_ != nullptr) ++(report_->Counts().*count_);
    return true;
  }

 private:
  ConversionReport* report_;
  CRecordset* set_;
  const char* noun_;
  long StoredCounts::*count_;
  long rows_ = 0;
  long stored_ = 0;
  std::vector<std::string> leftOut_;
};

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
  // On standard error, where the run's other lines of a terminal go; a line
  // of its own, with what could move the cursor written out.
  void Waiting(const std::string& text) override {
    std::fprintf(stderr, "%s\n", EscapeControls(text).c_str());
    std::fflush(stderr);
  }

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
      std::string("The data source \"") + kDataSourceName + "\" could not be opened while person " +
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
  const auto* options = dynamic_cast<const RunOptionsSource*>(AfxGetApp());
  telvane::convert::ConversionRun run(sets, *this, presenter,
                                      options != nullptr ? options->GetRunOptions() : telvane::convert::RunOptions{});
  const telvane::convert::RunOutcome outcome = run.Run();
  app->SetExitStatus(outcome.ExitStatus());

  // The store is committed (or left as it was) before anything is shown.
  if (!outcome.notice.empty()) MessageBox(outcome.notice.c_str(), nullptr, MB_OK);
  if (!outcome.message.empty()) {
    if (outcome.internalError) {
      AfxReportInternalError(outcome.message);
    } else {
      using Kind = telvane::convert::RunOutcome::Kind;
      // A dry run's summary is its report, shown as information.
      const UINT icon = outcome.kind == Kind::kFailed                        ? MB_ICONSTOP
                        : outcome.kind == Kind::kLeftOut && !outcome.dryRun ? MB_ICONEXCLAMATION
                                                                            : MB_ICONINFORMATION;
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
  TimesOnDates times(m_pReport, s);
  RowCheck row(m_pReport, s, &times);
  PersonalInfo.SetFirstName(s->m_PPPIFirstName);
  row.Text(s->m_PPPIFirstName, PersonalInfo.m_FirstName);
  PersonalInfo.SetLastName(s->m_PPPILastName);
  row.Text(s->m_PPPILastName, PersonalInfo.m_LastName);
  PersonalInfo.SetStreetAddr(s->m_PPPIStreet);
  row.Text(s->m_PPPIStreet, PersonalInfo.m_StreetAddr);
  PersonalInfo.SetCity(s->m_PPPICity);
  row.Text(s->m_PPPICity, PersonalInfo.m_City);
  PersonalInfo.SetState(s->m_PPPIState);
  row.Text(s->m_PPPIState, PersonalInfo.m_State);
  PersonalInfo.SetZipCode(s->m_PPPIZip);
  row.Text(s->m_PPPIZip, PersonalInfo.m_ZipCode);
  PersonalInfo.SetOtherPhone(s->m_PPPIHomePhone);
  row.Text(s->m_PPPIHomePhone, PersonalInfo.m_OtherPhone);
  PersonalInfo.SetWorkPhone(s->m_PPPIWorkPhone);
  row.Text(s->m_PPPIWorkPhone, PersonalInfo.m_WorkPhone);
  PersonalInfo.SetSSN(s->m_PPPISocSec);
  row.Text(s->m_PPPISocSec, PersonalInfo.m_SSN);
  PersonalInfo.SetGender(row.YesNo(s->m_PPPIFemale) ? "F" : "M");
  PersonalInfo.SetMedicareID(s->m_PPPIMedicareID);
  row.Text(s->m_PPPIMedicareID, PersonalInfo.m_MedicareID);
  DateTexts birth;
  if (row.DateParts(s->m_PPPIDateOfBirth, birth)) {
    PersonalInfo.SetBirthdate(birth.szMonth, birth.szDay, birth.szYear);
  } else {
    PersonalInfo.SetBirthdate(" ", " ", " ");
  }
  PersonalInfo.SetPregnant(row.YesNo(s->m_PPPIPregnant) ? "Y" : "N");
  PersonalInfo.SetBreastfeeding(row.YesNo(s->m_PPPIBreastFeeding) ? "Y" : "N");

  *id = Profile->AddPerson(&PersonalInfo);
  if (*id != 0) {
    PersonalInfo.Store(*id, Profile);
  } else {
    row.Discard();  // nothing of the person is stored: one item says so
  }
}

void CTelvaneView::UpdatePhone(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) {
  CAccPHSet* s = m_pPHSet;
  telvane::db::CloseOnExit close(s);
  OpenForPerson(s, nPerson);
  ListCount list(m_pReport, s, "contacts", &StoredCounts::contacts);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPPHNum, s->m_PPPHName);
    // Every row starts from a fresh entry, so nothing of one contact reaches
    // the next.
    QORProfPhoneNumbers PhoneNumber;
    PhoneNumber.SetWorkPhone(s->m_PPPHWorkPhone);
    row.Text(s->m_PPPHWorkPhone, PhoneNumber.m_WorkPhone);
    PhoneNumber.SetOtherPhone(s->m_PPPHHomePhone);
    row.Text(s->m_PPPHHomePhone, PhoneNumber.m_OtherPhone);
    PhoneNumber.SetStreetAddr(s->m_PPPHStreet);
    row.Text(s->m_PPPHStreet, PhoneNumber.m_StreetAddr);
    PhoneNumber.SetCity(s->m_PPPHCity);
    row.Text(s->m_PPPHCity, PhoneNumber.m_City);
    PhoneNumber.SetState(s->m_PPPHState);
    row.Text(s->m_PPPHState, PhoneNumber.m_State);
    PhoneNumber.SetZipCode(s->m_PPPHZip);
    row.Text(s->m_PPPHZip, PhoneNumber.m_ZipCode);

    // An unknown type text keeps the fresh entry's kind, a practitioner.
    ePhoneNumberType kind = eMedicalPractioner;
    if (std::string(s->m_PPPHType) == "Medical Practitioner") {
      kind = eMedicalPractioner;
    } else if (std::string(s->m_PPPHType) == "Emergency Contact") {
      kind = eEmergencyContact;
    } else if (std::string(s->m_PPPHType) == "Insurance Info") {
      kind = eInsuranceInfo;
    } else {
      row.UnknownContactType(s->m_PPPHType);
    }
    PhoneNumber.SetType(kind);
    switch (kind) {
      case eEmergencyContact:
        PhoneNumber.SetFirstName(s->m_PPPHName);
        row.Text(s->m_PPPHName, PhoneNumber.m_FirstName);
        PhoneNumber.SetRelationship(s->m_PPPHClinic);
        row.Text(s->m_PPPHClinic, PhoneNumber.m_Relationship);
        PhoneNumber.SetComment1(s->m_PPPHOccupation);
        row.Text(s->m_PPPHOccupation, PhoneNumber.m_Comment1);
        PhoneNumber.SetComment2(s->m_PPPHPolicyNum);
        row.Text(s->m_PPPHPolicyNum, PhoneNumber.m_Comment2);
        break;
      case eInsuranceInfo:
        PhoneNumber.SetInsuranceCo(s->m_PPPHName);
        row.Text(s->m_PPPHName, PhoneNumber.m_InsuranceCo);
        PhoneNumber.SetFirstName(s->m_PPPHClinic);
        row.Text(s->m_PPPHClinic, PhoneNumber.m_FirstName);
        PhoneNumber.SetInsuranceType(s->m_PPPHOccupation);
        row.Text(s->m_PPPHOccupation, PhoneNumber.m_InsuranceType);
        PhoneNumber.SetPolicyNumber(s->m_PPPHPolicyNum);
        row.Text(s->m_PPPHPolicyNum, PhoneNumber.m_PolicyNumber);
        break;
      default:
        PhoneNumber.SetFirstName(s->m_PPPHName);
        row.Text(s->m_PPPHName, PhoneNumber.m_FirstName);
        PhoneNumber.SetClinicName(s->m_PPPHClinic);
        row.Text(s->m_PPPHClinic, PhoneNumber.m_ClinicName);
        PhoneNumber.SetPracticeType(s->m_PPPHOccupation);
        row.Text(s->m_PPPHOccupation, PhoneNumber.m_PracticeType);
        PhoneNumber.SetComment1(s->m_PPPHPolicyNum);
        row.Text(s->m_PPPHPolicyNum, PhoneNumber.m_Comment1);
        break;
    }
    list.Stored(PhoneNumber.Store(id, Profile) != 0, row);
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
  ListCount list(m_pReport, s, "conditions", &StoredCounts::conditions);
  TimesOnDates times(m_pReport, s);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPCHNum, s->m_PPCHCondition, &times);
    Condition.SetCondition(s->m_PPCHCondition);
    row.Text(s->m_PPCHCondition, Condition.m_Condition);
    Condition.SetStartDate(row.Date(s->m_PPCHStartDate));
    Condition.SetDiagnosedDate(row.Date(s->m_PPCHDiagDate));
    Condition.SetEndDate(row.Date(s->m_PPCHEndDate));
    Condition.SetComment(s->m_PPCHComment);
    row.Text(s->m_PPCHComment, Condition.m_Comment);
    row.Comment(s->m_PPCHComment);
    // Store gives the record's place, 0 also when the list was full: whether
    // it took the record is read from the count.
    const std::int16_t before = Profile->GetNumConditions(id);
    Condition.Store(id, Profile);
    list.Stored(Profile->GetNumConditions(id) > before, row);
    CountLongComments(row, nStrCount);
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
  ListCount list(m_pReport, s, "drug allergies", &StoredCounts::allergies);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPDANum, s->m_PPDADrugName);
    DrugAllergy.SetDrugName(s->m_PPDADrugName);
    row.Text(s->m_PPDADrugName, DrugAllergy.m_DrugName);
    DrugAllergy.SetComment(s->m_PPDAComment);
    row.Text(s->m_PPDAComment, DrugAllergy.m_Comment);
    row.Comment(s->m_PPDAComment);
    list.Stored(DrugAllergy.Store(id, Profile) != 0, row);
    CountLongComments(row, nStrCount);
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
  ListCount list(m_pReport, s, "medications", &StoredCounts::medications);
  TimesOnDates times(m_pReport, s);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPMHNum, s->m_PPMHDrugName, &times);
    Medication.SetDrugName(s->m_PPMHDrugName);
    row.Text(s->m_PPMHDrugName, Medication.m_DrugName);
    Medication.SetStartDate(row.Date(s->m_PPMHStartedTaking));
    Medication.SetEndDate(row.Date(s->m_PPMHStoppedTaking));
    Medication.SetComment(s->m_PPMHComment);
    row.Text(s->m_PPMHComment, Medication.m_Comment);
    row.Comment(s->m_PPMHComment);
    list.Stored(Medication.Store(id, Profile) != 0, row);
    CountLongComments(row, nStrCount);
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
  ListCount list(m_pReport, s, "vaccinations", &StoredCounts::vaccinations);
  TimesOnDates times(m_pReport, s);
  if (s->IsBOF() && s->IsEOF()) return;
  while (!s->IsEOF()) {
    RowCheck row(m_pReport, s, s->m_PPVHNum, s->m_PPVHType, &times);
    Vaccination.SetVaccination(s->m_PPVHType);
    row.Text(s->m_PPVHType, Vaccination.m_Vaccination);
    Vaccination.SetDate(row.Date(s->m_PPVHDateReceived));
    Vaccination.SetRenewalDate(row.Date(s->m_PPVHRenewalDate));
    list.Stored(Vaccination.Store(id, Profile) != 0, row);
    s->MoveNext();
  }
  s->Close();
}
