// The progress window shown while persons are converted, and the about box.
#pragma once

#include "framework/framework.h"

// A modeless notice without buttons from template 102. Constructing it with
// a parent puts the window on screen; its user removes the window
// (DestroyWindow) and then deletes the object.
class CWaitDlg : public CDialog {
 public:
  CWaitDlg();                        // binds template 102, makes no window
  explicit CWaitDlg(CWnd* pParent);  // makes and shows the window at once
  // Creates the modeless window from template 102; TRUE when it was made.
  virtual BOOL Create(CWnd* pParent);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

// The modeless window from template 103 shown while the run waits for a
// data source another program holds, with the run's words; made and shown
// by the constructor like CWaitDlg.
class CSourceWaitDlg : public CDialog {
 public:
  CSourceWaitDlg(CWnd* pParent, const char* lpszText);
};

// The modal about box from template 100; OK and Escape end it.
class CAboutDlg : public CDialog {
 public:
  CAboutDlg();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};
