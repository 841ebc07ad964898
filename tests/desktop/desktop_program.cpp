// A program on the framework and the desktop library, run by the tests as a
// process of its own, the way the converter runs: it chooses its
// presentation from the environment and ends from its view's destructor
// while its windows still exist.
//
//   desktop_program choice     prints "desktop" or "terminal"
//   desktop_program run N      a run that ends normally, with exit status N
//   desktop_program fail       a run that fails; a driver answers the error
//                              box and then closes the main window
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "app/dialogs.h"
#include "app/resources.h"
#include "framework/framework.h"
#include "framework/presentation.h"
#include "framework/qt/qt_presentation.h"

namespace {

bool g_fail = false;
int g_status = 0;

void Say(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

QtPresentation* Desktop() { return dynamic_cast<QtPresentation*>(&AfxGetPresentation()); }

class ProgramDoc : public CDocument {
  DECLARE_DYNCREATE(ProgramDoc)
};
IMPLEMENT_DYNCREATE(ProgramDoc, CDocument)

class ProgramFrame : public CFrameWnd {
  DECLARE_DYNCREATE(ProgramFrame)
};
IMPLEMENT_DYNCREATE(ProgramFrame, CFrameWnd)

class ProgramView : public CScrollView {
  DECLARE_DYNCREATE(ProgramView)
 public:
  ~ProgramView() override {
    Say("view destroyed");
    AfxExitProcess(g_fail ? AfxGetApp()->GetExitStatus() : g_status);
  }
  void OnInitialUpdate() override {
    CScrollView::OnInitialUpdate();
    BeginWaitCursor();
    auto* dlg = new CWaitDlg(this);
    if (Desktop()->ModelessWindow(dlg->GetSafeHwnd()) != nullptr) Say("progress window shown");
    for (long n = 1; n <= 5; ++n) AfxProgressStep(n);
    if (g_fail) throw std::runtime_error("store in use");
    dlg->DestroyWindow();
    delete dlg;
    Say("progress window gone");
    EndWaitCursor();
    PostMessage(WM_CLOSE);
  }
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ProgramView, CScrollView)

class ProgramApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(ProgramDoc),
                                          RUNTIME_CLASS(ProgramFrame), RUNTIME_CLASS(ProgramView)));
    OnFileNew();
    return TRUE;
  }
};

// Plays the user of a failed run: the error box is answered, then the main
// window is closed.
void DriveFailedRun(QTimer* timer) {
  // The main window is closed once: under a slow build it can still be
  // visible at the next tick, before the close has been handled.
  QObject::connect(timer, &QTimer::timeout, [closed = false]() mutable {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      Say(("box: " + box->text().toStdString()).c_str());
      box->defaultButton()->click();
      return;
    }
    QMainWindow* main = Desktop() != nullptr ? Desktop()->MainWindow() : nullptr;
    if (!closed && main != nullptr && main->isVisible()) {
      Say(("main window: " + main->windowTitle().toStdString()).c_str());
      closed = true;
      main->close();
    }
  });
  timer->start(20);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "choice";
  AfxSetPresentation(MakePresentation());
  if (std::strcmp(mode, "choice") == 0) {
    Say(Desktop() != nullptr ? "desktop" : "terminal");
    return 0;
  }
  if (Desktop() == nullptr) {
    Say("no desktop presentation");
    return 3;
  }
  g_fail = std::strcmp(mode, "fail") == 0;
  g_status = argc > 2 ? std::atoi(argv[2]) : 0;
  QTimer timer;
  if (g_fail) DriveFailedRun(&timer);
  ProgramApp app;
  AfxWinMain(argc, argv, &TelvaneResources());
  Say("the message loop returned");  // not reached: the view ends the process
  return 4;
}
