// The progress window and the about box.
#include "app/dialogs.h"

#include "app/resource_ids.h"

CWaitDlg::CWaitDlg() : CDialog(IDD_WAITDLG, nullptr) {}

CWaitDlg::CWaitDlg(CWnd* pParent) {
  Create(pParent);  // a window that cannot be made is no reason to stop
}

BOOL CWaitDlg::Create(CWnd* pParent) {
  return CDialog::Create(IDD_WAITDLG, pParent) ? TRUE : FALSE;
}

void CWaitDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CWaitDlg, CDialog)
END_MESSAGE_MAP()

CSourceWaitDlg::CSourceWaitDlg(CWnd* pParent, const char* lpszText) {
  if (Create(IDD_SOURCEWAITDLG, pParent)) SetDlgItemText(IDC_SOURCEWAITTEXT, lpszText);
}

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()
