// The main window: a plain frame without toolbar, status bar or handlers of
// its own. It stays hidden while the conversion runs.
#pragma once

#include "framework/framework.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame();
  ~CMainFrame() override;

#ifndef NDEBUG
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;
#endif

  DECLARE_MESSAGE_MAP()
};
