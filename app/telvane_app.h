// The application object: registers the single-document template and starts
// the one document, whose view's first update is the conversion run.
#pragma once

#include "convert/conversion_run.h"
#include "convert/telvane_view.h"
#include "framework/framework.h"

class CTelvaneApp : public CWinApp, public RunOptionsSource {
 public:
  CTelvaneApp();
  BOOL InitInstance() override;
  void OnAppAbout();

  // How the run converts, from the command line (set before InitInstance).
  telvane::convert::RunOptions m_runOptions;
  telvane::convert::RunOptions GetRunOptions() const override { return m_runOptions; }

  DECLARE_MESSAGE_MAP()
};

extern CTelvaneApp theApp;
