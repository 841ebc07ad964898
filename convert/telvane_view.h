// CTelvaneView: the only view of the only document. Its first update is the
// whole conversion run: it finds the profile store, walks the persons of the
// source in ascending key order, hands each to the six per-table conversions,
// reports what it could not convert, and makes the program end.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/conversion_run.h"
#include "framework/framework.h"
#include "source/acc_sets.h"

class CTelvaneDoc;
class QORProfile;

// The progress window of a run, removed when the object is destroyed.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
};

// What the view needs of its document, which the application shell
// provides: the six source recordsets and the progress window.
class ConversionHost {
 public:
  virtual ~ConversionHost() = default;
  virtual telvane::convert::SourceSets GetSourceSets() = 0;
  // Shows the progress window over `parent`; null when it could not be made.
  virtual std::unique_ptr<ProgressWindow> ShowProgressWindow(CWnd* parent) = 0;
};

// What the application says of how the run converts (the command line's
// choice); without it, a run converts with the default options.
class RunOptionsSource {
 public:
  virtual ~RunOptionsSource() = default;
  virtual telvane::convert::RunOptions GetRunOptions() const = 0;
};

class CTelvaneView : public CScrollView, public telvane::convert::PersonSteps {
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

  // The per-table conversions (see PersonSteps).
  void UpdatePersonInfo(QORProfile* Profile, std::uint32_t* id) override;
  void UpdatePhone(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) override;
  void UpdateCondition(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                       std::int16_t* nStrCount) override;
  void UpdateDrugAllergy(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                         std::int16_t* nStrCount) override;
  void UpdateMedicalHist(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                         std::int16_t* nStrCount) override;
  void UpdateVaccinations(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) override;

  // Non-owning; set at the start of the run.
  CAccPISet* m_pPISet = nullptr;
  CAccPHSet* m_pPHSet = nullptr;
  CAccCHSet* m_pCHSet = nullptr;
  CAccDASet* m_pDASet = nullptr;
  CAccMHSet* m_pMHSet = nullptr;
  CAccVHSet* m_pVHSet = nullptr;

 protected:
  // Opens `set` sorted by "PPNum" with the filter "PPNum = <nPerson>";
  // raises RunStopped when the open reported failure.
  void OpenForPerson(CRecordset* set, std::int16_t nPerson);

  DECLARE_MESSAGE_MAP()
};
