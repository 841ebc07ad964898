// The application framework: the new-document flow, the posted close, the
// catch-all and the exit status, command routing.
#include "framework/framework.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/presentation.h"
#include "framework/terminal_presentation.h"
#include "tests/framework/recording_presentation.h"
#include "tests/support/temp_dir.h"

namespace {

using telvane::test::InstallRecordingPresentation;
using telvane::test::RecordingPresentation;

// Points at the recorder's own event list, so lines from the test classes and from the
// presentation stand in one order. Null drops them.
std::vector<std::string>* g_log = nullptr;
void Log(const std::string& what) {
  if (g_log != nullptr) g_log->push_back(what);
}

// The framework makes documents and views from their runtime classes, without arguments, so a test
// steers them through these globals. SetUp resets them.
bool g_fail_document = false;
bool g_exit_in_view_destructor = false;
std::function<void(class TestView*)> g_on_update;

class TestDoc : public CDocument {
  DECLARE_DYNCREATE(TestDoc)
 public:
  TestDoc() {
    // An object whose constructor throws gets no destructor call, so no "document destroyed"
    // follows.
    if (g_fail_document) throw std::runtime_error("no document");
  }
  ~TestDoc() override { Log("document destroyed"); }
  BOOL OnNewDocument() override {
    // Logged before the base call, which shows that the title is already set when the framework
    // calls this.
    Log("new document " + GetTitle().str());
    return CDocument::OnNewDocument();
  }
};
// Supplies the runtime class and the creation by default constructor that RUNTIME_CLASS(TestDoc)
// in the template relies on.
IMPLEMENT_DYNCREATE(TestDoc, CDocument)

class TestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TestFrame)
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)

class TestView : public CScrollView {
  DECLARE_DYNCREATE(TestView)
 public:
  ~TestView() override {
    Log("view destroyed");
    // The status is read at this moment, so it includes a 1 set by the catch-all after the run
    // began.
    if (g_exit_in_view_destructor) AfxExitProcess(AfxGetApp()->GetExitStatus());
  }
  void OnInitialUpdate() override {
    CScrollView::OnInitialUpdate();
    Log("initial update");
    // A hook that throws skips the line after it; the tests tell a broken update by the missing
    // "initial update returns".
    if (g_on_update) g_on_update(this);
    Log("initial update returns");
  }
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(TestView, CScrollView)

class TestApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    // Recorded as "colors 12632256 0": 192 + 192 * 256 + 192 * 65536 = 12632256.
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    LoadStdProfileSettings();
    AddDocTemplate(new CSingleDocTemplate(2, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                          RUNTIME_CLASS(TestView)));
    // The result is not passed on: InitInstance says TRUE even when no document could be made, and
    // the failure shows in the box and the exit status.
    OnFileNew();
    return TRUE;
  }
  void OnAppAbout() { Log("about"); }
  DECLARE_MESSAGE_MAP()
};
// Save and Exit have no entry here yet come out enabled in the command test, so their handlers lie
// elsewhere on the route.
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

constexpr StringResource kStrings[] = {
    {2,
     "Telvane Windows Application\nTelvan\nTelvan Document\n\n\nTelvan.Document\nTelvan Document"},
    {57344, "Personal Profile Conversion"},
};
constexpr MenuItem kItems[] = {{"E&xit", ID_APP_EXIT, MF_STRING, nullptr, 0}};
constexpr MenuResource kMenus[] = {{2, kItems, 1}};
// Each count must follow its array: two strings, one menu. Id 2 ties the template to its strings
// and menu; string 57344 becomes the application name.
constexpr ResourceTable kTable = {kStrings, 2, kMenus,  1,       nullptr, 0,
                                  nullptr,  0, nullptr, nullptr, 0};

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test does not own the recorder; `shown_` is good only until another presentation is set.
    shown_ = &InstallRecordingPresentation();
    g_log = &shown_->events;
    g_fail_document = false;
    g_exit_in_view_destructor = false;
    g_on_update = nullptr;
    // A folder that does not exist keeps the user's own settings, such as recent files, out of the
    // tests.
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
  }
  void TearDown() override {
    // Messages left by the test are handled while the recorder is still there. The log points into
    // the recorder, so it is cleared before the presentation is taken away.
    AfxPumpMessages();
    g_log = nullptr;
    g_on_update = nullptr;
    AfxSetPresentation(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }
  RecordingPresentation* shown_ = nullptr;
};

TEST_F(FrameworkTest, NewDocumentMakesDocumentFrameAndViewAndThePostedCloseEndsTheView) {
  TestApp app;
  // Runs inside AfxWinMain, during the first update: document, frame and main window must already
  // be tied together by then.
  g_on_update = [](TestView* view) {
    CDocument* doc = view->GetDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(TestDoc)));
    EXPECT_EQ(doc->GetTitle(), "Telvan");
    ASSERT_NE(view->GetParent(), nullptr);
    EXPECT_TRUE(view->GetParent()->IsKindOf(RUNTIME_CLASS(TestFrame)));
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, view->GetParent());
    view->SetScrollSizes(MM_TEXT, CSize(100, 100));
    EXPECT_EQ(view->GetMapMode(), 1);
    EXPECT_EQ(view->GetTotalSize(), CSize(100, 100));
    // Only queued here. The event list proves it: the update returns and the main window is shown
    // before the view goes.
    EXPECT_TRUE(view->PostMessage(WM_CLOSE, 0, 0));
  };
  const char* argv[] = {"telvane", "--ignored", nullptr};
  EXPECT_EQ(AfxWinMain(2, const_cast<char**>(argv), &kTable), 0);
  EXPECT_EQ(app.m_strAppName, "Personal Profile Conversion");
  EXPECT_EQ(shown_->events,
            (std::vector<std::string>{
                "colors 12632256 0", "new document Telvan", "initial update",
                "initial update returns", "show main Telvane Windows Application - Telvan",
                // the posted close, handled by the loop after the update returned
                "view destroyed", "document destroyed",
                // nobody can close the main window here, so the loop does
                "destroy main"}));
  ASSERT_NE(shown_->main_window.menu, nullptr);
  EXPECT_EQ(shown_->main_window.menu->id, 2u);
  EXPECT_TRUE(shown_->boxes.empty());
}

TEST_F(FrameworkTest, CatchAllReportsTheErrorAndSetsStatusOne) {
  // The box text is a fixed sentence, then a line break and what() when there is one. An empty
  // what() or a thrown int leaves the sentence alone, without the break; bad_alloc has its own
  // sentence and icon.
  struct Case {
    std::function<void()> thrower;
    std::string text;
    UINT style;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "Insufficient memory to perform operation.",
       MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
      {[] { throw std::runtime_error("[unixODBC] Table 'PPCorePITable' not found"); },
       "Internal application error.\n[unixODBC] Table 'PPCorePITable' not found",
       MB_ICONSTOP | MB_SYSTEMMODAL},
      {[] { throw std::runtime_error(""); }, "Internal application error.",
       MB_ICONSTOP | MB_SYSTEMMODAL},
      {[] { throw 42; }, "Internal application error.", MB_ICONSTOP | MB_SYSTEMMODAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // One recorder serves all rounds, so the last round's events and boxes must go first.
    shown_->events.clear();
    shown_->boxes.clear();
    TestApp app;
    // The reference stays good because the cases outlive the AfxWinMain call that runs the hook.
    g_on_update = [&c](TestView*) { c.thrower(); };
    EXPECT_EQ(AfxWinMain(0, nullptr, &kTable), 1);
    ASSERT_EQ(shown_->boxes.size(), 1u);
    EXPECT_EQ(shown_->boxes[0].caption, "Personal Profile Conversion");
    EXPECT_EQ(shown_->boxes[0].text, c.text);
    EXPECT_EQ(shown_->boxes[0].style, c.style);
    // The rest of the update is skipped; the main window is still shown and
    // goes only when it is closed.
    EXPECT_EQ(shown_->events, (std::vector<std::string>{
                                  "colors 12632256 0", "new document Telvan", "initial update",
                                  "box " + c.text, "show main Telvane Windows Application - Telvan",
                                  "view destroyed", "document destroyed", "destroy main"}));
  }
}

TEST_F(FrameworkTest, DocumentThatCannotBeMadeIsReported) {
  TestApp app;
  g_fail_document = true;
  // The status is 1 although the exception does not get the catch-all's "Internal application
  // error." text.
  EXPECT_EQ(AfxWinMain(0, nullptr, &kTable), 1);
  ASSERT_EQ(shown_->boxes.size(), 1u);
  EXPECT_EQ(shown_->boxes[0].text, "Failed to create empty document.");
  EXPECT_EQ(shown_->boxes[0].caption, "Personal Profile Conversion");
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(shown_->main_window.hwnd, 0u);  // no main window was ever shown
}

TEST_F(FrameworkTest, CommandsReachTheApplicationAndNewRunsTheUpdateAgain) {
  // Does by hand the part of AfxWinMain before the message loop, so that the test can pump in
  // steps and look at the application in between.
  AfxSetResources(&kTable);
  TestApp app;
  app.m_strAppName = "Personal Profile Conversion";
  ASSERT_TRUE(app.InitInstance());
  ASSERT_NE(app.m_pMainWnd, nullptr);
  CView* view = static_cast<CFrameWnd*>(app.m_pMainWnd)->GetActiveView();
  shown_->events.clear();
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_APP_ABOUT, 0);
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_FILE_NEW, 0);
  AfxPumpMessages();
  // New keeps the same view, and no "destroyed" line is logged: the document and view are used
  // again, not replaced.
  EXPECT_EQ(static_cast<CFrameWnd*>(app.m_pMainWnd)->GetActiveView(), view);
  // The main window learns which commands have a handler anywhere on the
  // route (application, document, frame): the others are greyed in menus.
  ASSERT_TRUE(shown_->main_window.command_enabled);
  for (UINT id : {ID_APP_ABOUT, ID_FILE_NEW, ID_APP_EXIT, ID_FILE_SAVE}) {
    EXPECT_TRUE(shown_->main_window.command_enabled(id)) << id;
  }
  for (UINT id : {ID_EDIT_CUT, ID_EDIT_UNDO, ID_NEXT_PANE}) {
    EXPECT_FALSE(shown_->main_window.command_enabled(id)) << id;
  }
  EXPECT_EQ(shown_->events,
            (std::vector<std::string>{"about", "new document Telvan", "initial update",
                                      "initial update returns",
                                      "show main Telvane Windows Application - Telvan"}));
  // A recent-file item opens its file as Open does, and so updates again.
  telvane::test::TempDir dir;
  std::ofstream(dir.file("earlier.tlv")) << "anything";
  app.m_recentFiles = {dir.file("missing.tlv"), dir.file("earlier.tlv")};
  shown_->events.clear();
  // FILE2 is the second entry, index 1. The first names a missing file, so an index off by one
  // would not open "earlier.tlv".
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_FILE_MRU_FILE2, 0);
  AfxPumpMessages();
  // Opening logs no "new document", since OnNewDocument is not called for it.
  EXPECT_EQ(shown_->events,
            (std::vector<std::string>{"initial update", "initial update returns",
                                      "show main Telvane Windows Application - earlier.tlv"}));
  EXPECT_EQ(view->GetDocument()->GetPathName(), dir.file("earlier.tlv"));
  // Save on the opened file asks first and, cancelled, leaves the file whole;
  // a file chosen in the dialog is then saved to without asking again.
  shown_->events.clear();
  // `file_answer` is unset, which the recorder takes as a cancelled dialog.
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_FILE_SAVE, 0);
  AfxPumpMessages();
  EXPECT_EQ(shown_->events, std::vector<std::string>{"prompt save"});
  // 8 is the length of "anything", so the file was not written over.
  EXPECT_EQ(std::filesystem::file_size(dir.file("earlier.tlv")), 8u);
  shown_->file_answer = dir.file("chosen.tlv");
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_FILE_SAVE, 0);
  // The posted Save has not run yet, so its prompt is still recorded after this. The list then
  // spans both pumps, and a second prompt would show in it.
  shown_->events.clear();
  AfxPumpMessages();
  // With no answer left, a second dialog would be cancelled as well as logged.
  shown_->file_answer.reset();
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_FILE_SAVE, 0);
  AfxPumpMessages();
  EXPECT_EQ(shown_->events,
            std::vector<std::string>{"prompt save"});  // the second Save did not ask
  EXPECT_TRUE(std::filesystem::exists(dir.file("chosen.tlv")));
  EXPECT_EQ(std::filesystem::file_size(dir.file("earlier.tlv")), 8u);
  // An item with no file behind it does nothing.
  shown_->events.clear();
  // FILE4 asks for index 3, while the test has named only three files.
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_FILE_MRU_FILE4, 0);
  AfxPumpMessages();
  EXPECT_TRUE(shown_->events.empty());
  // Exit closes the main window, taking view and document with it.
  shown_->events.clear();
  app.m_pMainWnd->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
  EXPECT_FALSE(AfxPumpMessages());  // the main window's end quits the loop
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(shown_->events,
            (std::vector<std::string>{"view destroyed", "document destroyed", "destroy main"}));
}

TEST_F(FrameworkTest, BoxesTakeTheApplicationTitleUnlessGivenACaption) {
  TestApp app;
  app.m_strAppName = "Personal Profile Conversion";
  AfxMessageBox("one");
  CWnd wnd;
  // A null caption falls back to the application's name, just as AfxMessageBox does, and the style
  // is passed on unchanged.
  wnd.MessageBox("two", nullptr, MB_OKCANCEL);
  wnd.MessageBox("three", "Own caption");
  ASSERT_EQ(shown_->boxes.size(), 3u);
  EXPECT_EQ(shown_->boxes[0].caption, "Personal Profile Conversion");
  EXPECT_EQ(shown_->boxes[1].caption, "Personal Profile Conversion");
  EXPECT_EQ(shown_->boxes[1].style, MB_OKCANCEL);
  EXPECT_EQ(shown_->boxes[2].caption, "Own caption");
}

// The program's view ends the process from its destructor; run it as a child.
void RunProgramEndingInTheView(std::function<void(TestView*)> update, int status) {
  // Replaces the recorder, which the log still points into; the log must therefore be cleared
  // before anything is written to it. This happens in the child process, so the parent's fixture
  // keeps its own.
  AfxSetPresentation(std::make_unique<TerminalPresentation>(stdout, stderr, nullptr, false, false));
  g_log = nullptr;
  g_exit_in_view_destructor = true;
  g_on_update = std::move(update);
  TestApp app;
  // Has to come before the run, as the view's destructor reads the status on its way out.
  app.SetExitStatus(status);
  AfxWinMain(0, nullptr, &kTable);
  // 99 is none of the statuses the test expects, so getting here fails it.
  std::exit(99);  // not reached: the view's destructor ends the process
}

TEST_F(FrameworkTest, ViewDestructorEndsTheProcessWithTheStatusSet) {
  // The child starts the test program afresh and runs this test up to the statement, instead of
  // going on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunProgramEndingInTheView([](TestView* v) { v->PostMessage(WM_CLOSE); }, 0),
              ::testing::ExitedWithCode(0), "");
  // The same close with status 2 shows that the exit code comes from SetExitStatus and is not a
  // fixed 0.
  EXPECT_EXIT(RunProgramEndingInTheView([](TestView* v) { v->PostMessage(WM_CLOSE); }, 2),
              ::testing::ExitedWithCode(2), "");
  // A failed run: the box on standard error, then the end with status 1
  // without anyone closing a window.
  EXPECT_EXIT(
      RunProgramEndingInTheView([](TestView*) { throw std::runtime_error("store in use"); }, 0),
      ::testing::ExitedWithCode(1),
      "^Personal Profile Conversion\nInternal application error.\nstore in use\n"
      "\\[OK\\]\n$");
}

}  // namespace
