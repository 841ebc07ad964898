// The framework with the program's resources and dialogs and the Win32
// presentation.
#include "tests/win32/framework_driver.h"

#include <memory>

#include "app/dialogs.h"
#include "app/resources.h"
#include "framework/framework.h"
#include "framework/terminal_presentation.h"
#include "framework/win32/win32_presentation.h"

namespace telvane::test {

namespace {

// Drives the framework through plain functions that keep the application, presentation, dialogs
// and main frame in file-level pointers. UseProgramFramework must run first, because the other
// functions dereference those pointers or use the installed presentation. Show functions create a
// window and return the system's handle for it; their counterparts destroy it and clear the
// pointer. User actions travel from the presentation's wait through the message pump to the
// frame's handlers, which note them in shared variables that WaitForInput copies out.
class TestApp : public CWinApp {};

// The main frame: handles New and About by noting them; closing it
// destroys it as the framework's frames do.
class TestFrame : public CFrameWnd {
 public:
  // Both pointers are borrowed and must be set before a message arrives, since the handlers use
  // them unchecked.
  std::vector<unsigned>* handled = nullptr;
  bool* closed = nullptr;

 protected:
  void OnNew() { handled->push_back(ID_FILE_NEW); }
  void OnAbout() { handled->push_back(ID_APP_ABOUT); }
  void OnClose() override {
    *closed = true;
    CFrameWnd::OnClose();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
  ON_COMMAND(ID_FILE_NEW, OnNew)
  ON_COMMAND(ID_APP_ABOUT, OnAbout)
END_MESSAGE_MAP()

TestApp* g_app = nullptr;
// Not owned: the framework holds the presentation once UseProgramFramework has handed it over.
Win32Presentation* g_presentation = nullptr;
CWaitDlg* g_progress = nullptr;
CSourceWaitDlg* g_sourceWait = nullptr;
TestFrame* g_frame = nullptr;
std::vector<unsigned> g_handled;
bool g_closed = false;

}  // namespace

void UseProgramFramework() {
  if (g_app != nullptr) return;
  // The resources come first because the title is loaded from them.
  AfxSetResources(&TelvaneResources());
  g_app = new TestApp;
  g_app->m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
  std::unique_ptr<Win32Presentation> presentation = Win32Presentation::Create();
  // The raw pointer is taken before the move, which leaves the unique_ptr empty.
  g_presentation = presentation.get();
  AfxSetPresentation(std::move(presentation));
  g_app->SetDialogBkColor();
}

void SetDialogBackground(unsigned colour) { g_app->SetDialogBkColor(colour, RGB(0, 0, 0)); }

void* ShowProgressWindow() {
  g_progress = new CWaitDlg(nullptr);
  return g_presentation->ModelessWindow(g_progress->m_hWnd);
}

void ProgressStep(long converted) { AfxProgressStep(converted); }

void RemoveProgressWindow() {
  // Makes a second removal, or one without a window, do nothing.
  if (g_progress == nullptr) return;
  g_progress->DestroyWindow();
  delete g_progress;
  g_progress = nullptr;
}

void* ShowSourceWait(const std::string& text) {
  g_sourceWait = new CSourceWaitDlg(nullptr, text.c_str());
  return g_presentation->ModelessWindow(g_sourceWait->m_hWnd);
}

void RemoveSourceWait() {
  if (g_sourceWait == nullptr) return;
  g_sourceWait->DestroyWindow();
  delete g_sourceWait;
  g_sourceWait = nullptr;
}

int RunAboutBox() {
  CAboutDlg about;
  return about.DoModal();
}

int ShowBox(const std::string& text, unsigned style) { return AfxMessageBox(text.c_str(), style); }

void* ShowMainWindow() {
  g_frame = new TestFrame;
  g_frame->handled = &g_handled;
  g_frame->closed = &g_closed;
  g_frame->SetTitle("Telvane Windows Application");
  g_frame->LoadFrame(IDR_MAINFRAME, nullptr);
  g_app->m_pMainWnd = g_frame;
  g_frame->ActivateFrame(SW_SHOWNORMAL);
  return g_presentation->MainWindow();
}

Input WaitForInput() {
  Input input;
  // Cleared on each call, so the result holds just what this wait brought.
  g_handled.clear();
  g_closed = false;
  input.came = AfxGetPresentation().WaitForInput();
  // The handlers run in here, so the notes can be copied only afterwards.
  AfxPumpMessages();
  input.commands = g_handled;
  input.closed = g_closed;
  // Clearing the pointer keeps DestroyMainWindow from destroying the frame a second time.
  if (g_closed) g_frame = nullptr;  // it deleted itself
  return input;
}

void DestroyMainWindow() {
  if (g_frame != nullptr) g_frame->DestroyWindow();  // deletes the frame
  g_frame = nullptr;
  AfxPumpMessages();  // the quit request the main window's end posts
}

std::string ChosenPresentation() {
  // This instance is never installed; it is destroyed on return and leaves the presentation in use
  // untouched.
  const std::unique_ptr<Presentation> chosen = MakePresentation();
  if (dynamic_cast<Win32Presentation*>(chosen.get()) != nullptr) return "win32";
  if (dynamic_cast<TerminalPresentation*>(chosen.get()) != nullptr) return "terminal";
  return "another";
}

void BeginWaitCursor() { AfxGetPresentation().BeginWaitCursor(); }
void EndWaitCursor() { AfxGetPresentation().EndWaitCursor(); }

std::optional<std::string> PromptFileName(bool open) {
  return AfxGetPresentation().PromptFileName(open);
}

}  // namespace telvane::test
