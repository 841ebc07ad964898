// The one document: it exists to own the six source recordsets for the
// length of the run. The view opens, filters and closes them through
// pointers; the document never does, and it reads and writes no file. It
// also puts up the run's progress window, a dialog of the application shell.
#pragma once

#include "convert/telvane_view.h"
#include "framework/framework.h"
#include "source/acc_sets.h"

class CTelvaneDoc : public ConversionHost {
  DECLARE_DYNCREATE(CTelvaneDoc)
 public:
  CTelvaneDoc();
  ~CTelvaneDoc() override;

  void Serialize(CArchive& ar) override;
#ifndef NDEBUG
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
#endif
  BOOL OnNewDocument() override;

  // For the view's run: the six recordsets, and the progress window (the
  // modeless wait dialog), which belongs to the application shell.
  telvane::convert::SourceSets GetSourceSets() override;
  std::unique_ptr<ProgressWindow> ShowProgressWindow(CWnd* parent) override;
  std::unique_ptr<ProgressWindow> ShowSourceWait(CWnd* parent, const std::string& text) override;

  // The one connection to the source, made by the run before its checks and
  // given to the six recordsets; it goes after them.
  CDatabase m_database;
  // In this order.
  CAccPISet m_accPISet;
  CAccPHSet m_accPHSet;
  CAccCHSet m_accCHSet;
  CAccDASet m_accDASet;
  CAccMHSet m_accMHSet;
  CAccVHSet m_accVHSet;

  DECLARE_MESSAGE_MAP()
};
