// CTelvaneView: the only view of the only document. Its first update is the
// whole conversion run: it finds the profile store, walks the persons of the
// source in ascending key order, hands each to the six per-table conversions,
// reports what it could not convert, and makes the program end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework.h"
#include "source/acc_sets.h"

class CTelvaneDoc;
class QORProfile;

class CTelvaneView : public CScrollView {
  DECLARE_DYNCREATE(CTelvaneView)
 public:
  CTelvaneView();
  // Destroys the window and ends the process with the run's exit status.
  ~CTelvaneView() override;

  CTelvaneDoc* GetDocument() const;

  // The conversion run.
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;  // draws nothing

#ifndef NDEBUG
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
#endif

  // The per-table conversions. UpdatePersonInfo adds the current person row
  // to the store and sets *id (0 when the store has no room for it); the
  // others store the rows of their table whose key is nPerson under id, and
  // the three with a counter add 1 to it for every comment longer than 127
  // characters.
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
  // Opens `set` sorted by "PPNum" with the filter "PPNum = <nPerson>". False
  // (and the run is stopped) when the open reported failure.
  bool OpenForPerson(CRecordset* set, std::int16_t nPerson);
  // Stops the run: the text is shown once the run has let go of the store.
  void StopRun(std::string reason);
  bool Stopped() const { return !m_strStopReason.empty(); }

  std::string m_strStopReason;

  DECLARE_MESSAGE_MAP()
};
