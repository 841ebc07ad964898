// CTelvaneView: the only view of the only document. Its first update is the
// whole conversion run (ConversionRun, with the per-table conversions of
// TableConversions over the document's recordsets); the view shows what the
// run shows and makes the program end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/conversion_run.h"
#include "convert/table_conversions.h"
#include "framework/framework.h"
#include "source/acc_sets.h"

class CTelvaneDoc;
class QORProfile;

// The progress window of a run, removed when the object is destroyed.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
};

// The document of a conversion view, which the application shell
// provides: the six source recordsets and the progress window.
class ConversionHost : public CDocument {
  DECLARE_DYNAMIC(ConversionHost)
 public:
  virtual telvane::convert::SourceSets GetSourceSets() = 0;
  // Shows the progress window over `parent`; null when it could not be made.
  virtual std::unique_ptr<ProgressWindow> ShowProgressWindow(CWnd* parent) = 0;
  // Shows the window that says `text` while the run waits for a source
  // another program holds; null when it could not be made.
  virtual std::unique_ptr<ProgressWindow> ShowSourceWait(CWnd* parent, const std::string& text) = 0;
};

// What the application says of how the run converts (the command line's
// choice); without it, a run converts with the default options.
class RunOptionsSource {
 public:
  virtual ~RunOptionsSource() = default;
  virtual telvane::convert::RunOptions GetRunOptions() const = 0;
};

class CTelvaneView : public CScrollView {
  DECLARE_DYNCREATE(CTelvaneView)
 public:
  CTelvaneView();
  // Destroys the window and ends the process with the run's exit status.
  ~CTelvaneView() override;

  // Defined with the document, which the view knows only as its host.
  CTelvaneDoc* GetDocument() const;

  // The conversion run.
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;  // draws nothing

#ifndef NDEBUG
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
#endif

  // The per-table conversions of the run in progress (TableConversions);
  // nothing outside a run.
  virtual void UpdatePersonInfo(QORProfile* Profile, std::uint32_t* id);
  virtual void UpdatePhone(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id);
  virtual void UpdateCondition(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                               std::int16_t* nStrCount);
  virtual void UpdateDrugAllergy(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                 std::int16_t* nStrCount);
  virtual void UpdateMedicalHist(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                                 std::int16_t* nStrCount);
  virtual void UpdateVaccinations(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id);

  // Non-owning; set at the start of the run.
  CAccPISet* m_pPISet = nullptr;
  CAccPHSet* m_pPHSet = nullptr;
  CAccCHSet* m_pCHSet = nullptr;
  CAccDASet* m_pDASet = nullptr;
  CAccMHSet* m_pMHSet = nullptr;
  CAccVHSet* m_pVHSet = nullptr;

 protected:
  // The document as a conversion's; null for any other document.
  ConversionHost* Host() const;

  // The conversions of the run in progress; null outside a run.
  telvane::convert::TableConversions* m_pConversions = nullptr;

  DECLARE_MESSAGE_MAP()
};
