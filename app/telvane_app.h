// The application object: registers the single-document template and starts
// the one document, whose view's first update is the conversion run.
#pragma once

#include "platform/framework.h"

class CTelvaneApp : public CWinApp {
 public:
  CTelvaneApp();
  BOOL InitInstance() override;
  void OnAppAbout();

  DECLARE_MESSAGE_MAP()
};

extern CTelvaneApp theApp;
