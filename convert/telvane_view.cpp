#include "convert/telvane_view.h"

#include <cstdio>
#include <memory>
#include <string>

#include "framework/presentation.h"
#include "platform/shown_text.h"

IMPLEMENT_DYNAMIC(ConversionHost, CDocument)
IMPLEMENT_DYNCREATE(CTelvaneView, CScrollView)

BEGIN_MESSAGE_MAP(CTelvaneView, CScrollView)
END_MESSAGE_MAP()

namespace {

// The run's presentation through the framework: the document's progress
// window over the view, the framework's hourglass and progress count.
class ViewPresenter : public telvane::convert::RunPresenter {
 public:
  ViewPresenter(CTelvaneView& view, ConversionHost* host) : view_(view), host_(host) {}
  void ShowProgress() override {
    sourceWait_.reset();  // the wait is over once persons are read
    if (host_ != nullptr) window_ = host_->ShowProgressWindow(&view_);
  }
  void Progress(long converted) override { AfxProgressStep(converted); }
  void RemoveProgress() override { window_.reset(); }
  void BeginWait() override { view_.BeginWaitCursor(); }
  void EndWait() override { view_.EndWaitCursor(); }
  // On standard error, where the run's other lines of a terminal go; a line
  // of its own, with what could move the cursor written out. On the desktop
  // also in a window of its own, until persons are read or the run ends.
  void Waiting(const std::string& text) override {
    std::fprintf(stderr, "%s\n", EscapeControls(text).c_str());
    std::fflush(stderr);
    if (host_ != nullptr && AfxPresentationChosen() && AfxGetPresentation().DrawsWindows()) {
      sourceWait_ = host_->ShowSourceWait(&view_, text);
    }
  }
  // The run is over: no window of it stays.
  void EndRun() {
    sourceWait_.reset();
    window_.reset();
  }

 private:
  CTelvaneView& view_;
  ConversionHost* host_;
  std::unique_ptr<ProgressWindow> window_;
  std::unique_ptr<ProgressWindow> sourceWait_;
};

}  // namespace

CTelvaneView::CTelvaneView() = default;

CTelvaneView::~CTelvaneView() {
  // The window goes first, while the view is still a whole object. The exit status is the one
  // OnInitialUpdate left in the application, so the process ends with the result of the run.
  DestroyWindow();
  AfxExitProcess(AfxGetApp()->GetExitStatus());
}

void CTelvaneView::OnDraw(CDC*) {}

ConversionHost* CTelvaneView::Host() const {
  if (m_pDocument == nullptr || !m_pDocument->IsKindOf(RUNTIME_CLASS(ConversionHost)))
    return nullptr;
  return static_cast<ConversionHost*>(m_pDocument);
}

#ifndef NDEBUG
void CTelvaneView::AssertValid() const { CScrollView::AssertValid(); }
void CTelvaneView::Dump(CDumpContext& dc) const { CScrollView::Dump(dc); }
#endif

void CTelvaneView::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  CWinApp* app = AfxGetApp();
  app->SetExitStatus(0);

  CSize sizeTotal(100, 100);
  SetScrollSizes(MM_TEXT, sizeTotal);

  ConversionHost* host = Host();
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
  telvane::convert::TableConversions conversions(sets);
  telvane::convert::RunOutcome outcome;
  {
    m_pConversions = &conversions;
    struct Unset {
      telvane::convert::TableConversions*& conversions;
      ~Unset() { conversions = nullptr; }
    } unset{m_pConversions};
    telvane::convert::ConversionRun run(
        sets, conversions, presenter,
        options != nullptr ? options->GetRunOptions() : telvane::convert::RunOptions{});
    outcome = run.Run();
  }
  presenter.EndRun();
  app->SetExitStatus(outcome.ExitStatus());

  // The store is committed (or left as it was) before anything is shown.
  if (!outcome.notice.empty()) MessageBox(outcome.notice.c_str(), nullptr, MB_OK);
  if (!outcome.message.empty()) {
    if (outcome.internalError) {
      AfxReportInternalError(outcome.message);
    } else {
      using Kind = telvane::convert::RunOutcome::Kind;
      // A dry run's summary is its report, shown as information.
      const UINT icon = outcome.kind == Kind::kFailed                       ? MB_ICONSTOP
                        : outcome.kind == Kind::kLeftOut && !outcome.dryRun ? MB_ICONEXCLAMATION
                                                                            : MB_ICONINFORMATION;
      MessageBox(outcome.message.c_str(), nullptr, MB_OK | icon);
    }
  }
  // After a failure the main window stays, so that the user can read the
  // message and try again; otherwise the program ends.
  if (outcome.kind != telvane::convert::RunOutcome::Kind::kFailed) PostMessage(WM_CLOSE, 0, 0);
}

// The per-table conversions hand over to the run's conversions, which
// exist while the run does.
void CTelvaneView::UpdatePersonInfo(QORProfile* Profile, std::uint32_t* id) {
  if (m_pConversions != nullptr) m_pConversions->UpdatePersonInfo(Profile, id);
}
void CTelvaneView::UpdatePhone(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) {
  if (m_pConversions != nullptr) m_pConversions->UpdatePhone(Profile, nPerson, id);
}
void CTelvaneView::UpdateCondition(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                   std::int16_t* nStrCount) {
  if (m_pConversions != nullptr) m_pConversions->UpdateCondition(Profile, nPerson, id, nStrCount);
}
void CTelvaneView::UpdateDrugAllergy(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                     std::int16_t* nStrCount) {
  if (m_pConversions != nullptr) m_pConversions->UpdateDrugAllergy(Profile, nPerson, id, nStrCount);
}
void CTelvaneView::UpdateMedicalHist(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                     std::int16_t* nStrCount) {
  if (m_pConversions != nullptr) m_pConversions->UpdateMedicalHist(Profile, nPerson, id, nStrCount);
}
void CTelvaneView::UpdateVaccinations(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) {
  if (m_pConversions != nullptr) m_pConversions->UpdateVaccinations(Profile, nPerson, id);
}
