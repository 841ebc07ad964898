/*
 * Brings the application up with one document, frame and view: InitInstance registers the template
 * that ties the three classes together, then OnFileNew creates them from it, so AddDocTemplate has
 * to come first.
 */
#include "app/telvane_app.h"

#include "app/dialogs.h"
#include "app/mainfrm.h"
#include "app/resource_ids.h"
#include "app/telvane_doc.h"
#include "convert/telvane_view.h"

BEGIN_MESSAGE_MAP(CTelvaneApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

// No name: the title comes from the string resources.
CTelvaneApp::CTelvaneApp() = default;

CTelvaneApp theApp;

BOOL CTelvaneApp::InitInstance() {
  SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
  LoadStdProfileSettings();
  auto* pDocTemplate =
      new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTelvaneDoc), RUNTIME_CLASS(CMainFrame),
                             RUNTIME_CLASS(CTelvaneView));
  AddDocTemplate(pDocTemplate);
  OnFileNew();
  // The command line is ignored.
  return TRUE;
}

void CTelvaneApp::OnAppAbout() {
  // A local object is enough, since DoModal returns only after the box has closed.
  CAboutDlg aboutDlg;
  aboutDlg.DoModal();
}
