// A small program on the framework, run on the desktop presentation under a
// private X server: the windows a run shows, their texts and their order, the
// main window after a failed run, the about box; each window is saved as a
// screenshot in the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/resources.h"
#include "framework/framework.h"
#include "framework/presentation.h"
#include "framework/qt/qt_presentation.h"
#include "framework/qt/template_dialog.h"
#include "tests/desktop/desktop_support.h"
#include "tests/support/temp_dir.h"

namespace {

using telvane::test::GrabScreen;
using telvane::test::SaveWindowScreenshot;
using telvane::test::ShareOfColour;
using telvane::test::UiScript;
using telvane::test::VisibleWindows;

constexpr char kTitle[] = "Personal Profile Conversion";
constexpr char kMainCaption[] = "Telvane Windows Application - Telvan";
constexpr char kWaitText[] = "Please wait, conversion of personal profile in progress...";
constexpr char kNotice[] =
    "Your profile contains some comments that are too long to display\n"
    "in the new Calvendra.  To view your comments, choose\n"
    "\"Print\" in the Personal Profile section.";
constexpr QRgb kGrey = qRgb(192, 192, 192);

// What the program did and saw, in order.
std::vector<std::string> g_log;
// The run each initial update performs (the test sets it).
std::function<void(CView*)> g_run;
int g_updates = 0;

QtPresentation* Desktop() { return dynamic_cast<QtPresentation*>(&AfxGetPresentation()); }

bool MainWindowVisible() {
  return Desktop() != nullptr && Desktop()->MainWindow() != nullptr &&
         Desktop()->MainWindow()->isVisible();
}

QWidget* FindVisibleWindow(const char* title) {
  for (QWidget* w : VisibleWindows()) {
    if (w->windowTitle() == QString::fromUtf8(title) && qobject_cast<QDialog*>(w) != nullptr &&
        qobject_cast<QMessageBox*>(w) == nullptr) {
      return w;
    }
  }
  return nullptr;
}

bool Exposed(const QWidget* w) {
  return w->windowHandle() != nullptr && w->windowHandle()->isExposed();
}

class TestDoc : public CDocument {
  DECLARE_DYNCREATE(TestDoc)
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)

class TestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TestFrame)
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)

// The converter's view ends the process from its destructor; this one
// closes the main window instead, so that the test goes on.
class TestView : public CScrollView {
  DECLARE_DYNCREATE(TestView)
 public:
  ~TestView() override {
    g_log.push_back(std::string("view destroyed, main window ") +
                    (MainWindowVisible() ? "shown" : "hidden"));
    if (CWnd* main = AfxGetApp()->m_pMainWnd) main->PostMessage(WM_CLOSE);
  }
  void OnInitialUpdate() override {
    CScrollView::OnInitialUpdate();
    ++g_updates;
    g_log.push_back("update " + std::to_string(g_updates) + ", main window " +
                    (MainWindowVisible() ? "shown" : "hidden"));
    if (g_run) g_run(this);
    g_log.push_back("update returns");
  }
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(TestView, CScrollView)

class TestApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    LoadStdProfileSettings();
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(TestDoc),
                                          RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
    OnFileNew();
    return TRUE;
  }
  void OnAppAbout() {
    g_log.push_back("about");
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

// Shows the progress window and checks it is on screen, painted, as its
// template gives it; steps the progress a few times. Returns the dialog.
CWaitDlg* ShowProgress(CView* view, const char* screenshot) {
  auto* dlg = new CWaitDlg(view);
  QWidget* w = Desktop()->ModelessWindow(dlg->GetSafeHwnd());
  EXPECT_TRUE(w != nullptr && w->isVisible()) << "no progress window on screen";
  if (w == nullptr) return dlg;
  EXPECT_EQ(w->windowTitle().toStdString(), kTitle);
  g_log.push_back("progress window shown");
  EXPECT_TRUE(Exposed(w)) << "the progress window was not mapped before the run went on";
  EXPECT_TRUE(w->findChildren<QAbstractButton*>().isEmpty()) << "the progress window has buttons";
  const QList<QLabel*> labels = w->findChildren<QLabel*>();
  EXPECT_EQ(labels.size(), 1);
  if (labels.size() == 1) {
    const QLabel* label = labels[0];
    EXPECT_EQ(label->text().toStdString(), kWaitText);
    EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << "the text does not fit its control";
    EXPECT_TRUE(w->rect().contains(label->geometry()));
  }
  // 253 by 114 dialog units in the template's 8-point font.
  const DialogResource* tpl = TelvaneResources().FindDialog(IDD_WAITDLG);
  const DialogUnits du = DialogUnitsOf(TemplateFont(*tpl));
  EXPECT_EQ(w->size(), QSize(du.ToPixelsX(253), du.ToPixelsY(114)));
  EXPECT_EQ(w->font().pointSize(), 8);
  // What the X server shows: the grey dialog with dark text on it.
  for (long n = 1; n <= 3; ++n) AfxProgressStep(n);
  const QImage shot = GrabScreen(w);
  SaveWindowScreenshot(w, screenshot);
  EXPECT_GT(ShareOfColour(shot, kGrey), 0.8) << "the progress window is not painted grey";
  EXPECT_GT(telvane::test::ShareOfDark(shot), 0.002) << "no dark text on the progress window";
  return dlg;
}

// A step: when a message box is up and painted, check it, save it, press its
// default button.
std::function<bool()> AnswerBox(const std::string& text, QMessageBox::Icon icon,
                                const std::string& screenshot) {
  return [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !Exposed(box)) return false;
    g_log.push_back("box " + box->text().toStdString());
    EXPECT_EQ(box->windowTitle().toStdString(), kTitle);
    EXPECT_EQ(box->text().toStdString(), text);
    EXPECT_EQ(box->icon(), icon);
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->palette().color(QPalette::Window).rgb(), kGrey);
    EXPECT_EQ(box->palette().color(QPalette::WindowText).rgb(), qRgb(0, 0, 0));
    std::vector<std::string> others;
    for (QWidget* w : VisibleWindows()) {
      if (w != box) others.push_back(w->windowTitle().toStdString());
    }
    std::string shown;
    for (const std::string& o : others) shown += " [" + o + "]";
    g_log.push_back("  beside it:" + (shown.empty() ? std::string(" nothing") : shown));
    QApplication::processEvents();
    SaveWindowScreenshot(box, screenshot);
    box->defaultButton()->click();
    return true;
  };
}

class DesktopRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!telvane::test::NoDisplayReason().empty()) {
      GTEST_SKIP() << "no display for the desktop tests: " << telvane::test::NoDisplayReason();
    }
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    setenv("TELVANE_UI", "desktop", 1);
    AfxSetPresentation(MakePresentation());
    ASSERT_NE(Desktop(), nullptr) << "the desktop presentation was not chosen";
    g_log.clear();
    g_updates = 0;
  }
  void TearDown() override {
    g_run = nullptr;
    AfxPumpMessages();
    AfxSetPresentation(nullptr);
    unsetenv("TELVANE_UI");
    unsetenv("XDG_CONFIG_HOME");
  }
};

TEST_F(DesktopRunTest, ProgressWindowDuringTheRunThenTheNoticeThenTheMainWindow) {
  UiScript script;
  script.Add(AnswerBox(kNotice, QMessageBox::NoIcon, "notice"), "the notice");
  g_run = [](CView* view) {
    EXPECT_TRUE(VisibleWindows().empty()) << "windows up before the run made any";
    CWaitDlg* dlg = ShowProgress(view, "progress_window");
    view->BeginWaitCursor();
    dlg->DestroyWindow();
    delete dlg;
    g_log.push_back("progress window gone: " +
                    std::string(FindVisibleWindow(kTitle) == nullptr ? "yes" : "no"));
    view->MessageBox(kNotice);
    view->EndWaitCursor();
    view->PostMessage(WM_CLOSE);
  };
  TestApp app;
  EXPECT_EQ(AfxWinMain(0, nullptr, &TelvaneResources()), 0);
  EXPECT_TRUE(script.Finished()) << "the notice never appeared";
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "update 1, main window hidden",
                       "progress window shown",
                       "progress window gone: yes",
                       std::string("box ") + kNotice,
                       "  beside it: nothing",
                       "update returns",
                       // the posted close, handled after the main window was shown
                       "view destroyed, main window shown",
                   }));
  EXPECT_TRUE(VisibleWindows().empty()) << "windows left after the end";
}

// The window a run shows while another program holds the source: the run's
// words, the longest of them (a connection string's) too, whole in the
// window, which is painted before the run goes on waiting; then the
// progress window in its place.
TEST_F(DesktopRunTest, TheSourceWaitShowsTheRunsWordsWholeUntilTheProgressWindow) {
  g_run = [](CView* view) {
    const std::string words[] = {
        "The data source \"MS Access 2.0 Databases\" is in use by another program; waiting. Close that "
        "program, or interrupt.",
        "The data source of the connection string \"Driver=SQLite3;Database=/home/someone/Calvendra data/"
        "earlier edition/profiles of the family.db;Timeout=***\" is in use by another program; waiting. "
        "Close that program, or interrupt.",
    };
    for (const std::string& text : words) {
      SCOPED_TRACE(text);
      auto* wait = new CSourceWaitDlg(view, text.c_str());
      QWidget* w = Desktop()->ModelessWindow(wait->GetSafeHwnd());
      ASSERT_TRUE(w != nullptr && w->isVisible()) << "no source wait window on screen";
      EXPECT_EQ(w->windowTitle().toStdString(), kTitle);
      EXPECT_TRUE(Exposed(w));
      EXPECT_TRUE(w->findChildren<QAbstractButton*>().isEmpty());
      const QList<QLabel*> labels = w->findChildren<QLabel*>();
      ASSERT_EQ(labels.size(), 1);
      const QLabel* label = labels[0];
      EXPECT_EQ(label->text().toStdString(), text);
      EXPECT_LE(label->heightForWidth(label->width()), label->height())
          << "the text does not fit its control";
      EXPECT_TRUE(w->rect().contains(label->geometry()));
      const QImage shot = GrabScreen(w);
      EXPECT_GT(telvane::test::ShareOfDark(shot), 0.002) << "no dark text on the window";
      SaveWindowScreenshot(w, text == words[0] ? "source_wait" : "source_wait_connection_string");
      wait->DestroyWindow();
      delete wait;
      EXPECT_EQ(FindVisibleWindow(kTitle), nullptr);
    }
    CWaitDlg* dlg = ShowProgress(view, "progress_window_after_wait");
    dlg->DestroyWindow();
    delete dlg;
    view->PostMessage(WM_CLOSE);
  };
  TestApp app;
  EXPECT_EQ(AfxWinMain(0, nullptr, &TelvaneResources()), 0);
  EXPECT_TRUE(VisibleWindows().empty()) << "windows left after the end";
}

TEST_F(DesktopRunTest, FailedRunKeepsTheMainWindowOpenAndNewRunsAgain) {
  static std::unique_ptr<CWaitDlg> left;  // a failed run never removes it
  g_run = [](CView* view) {
    if (g_updates == 1) {
      left.reset(ShowProgress(view, "progress_window_failed_run"));
      throw std::runtime_error("store in use");
    }
    CWaitDlg* dlg = ShowProgress(view, "progress_window_second_run");
    dlg->DestroyWindow();
    delete dlg;
  };
  UiScript script;
  script.Add(
      AnswerBox("Internal application error.\nstore in use", QMessageBox::Critical, "error_box"),
      "the error box");
  QMainWindow* main = nullptr;
  QMenu* file_menu = nullptr;
  // The main window after the failed run, with its menu.
  script.Add(
      [&] {
        if (!MainWindowVisible() || QApplication::activeModalWidget() != nullptr) return false;
        main = Desktop()->MainWindow();
        if (!Exposed(main)) return false;
        g_log.push_back("main window up: " + main->windowTitle().toStdString());
        EXPECT_NE(FindVisibleWindow(kTitle), nullptr) << "the failed run's progress window went";
        const QList<QAction*> bar = main->menuBar()->actions();
        EXPECT_EQ(bar.size(), 3);
        if (bar.size() != 3) return true;
        for (QAction* popup : bar) {
          EXPECT_EQ(popup->text(), QString()) << "pop-up titles are empty in the resource";
          EXPECT_NE(popup->menu(), nullptr);
        }
        struct Item {
          const char* text;
          bool enabled;
          const char* shortcut;  // the first accelerator, "" for none
        };
        const std::vector<std::vector<Item>> expected = {
            {{"&New\tCtrl+N", true, "Ctrl+N"},
             {"&Open...\tCtrl+O", true, "Ctrl+O"},
             {"&Save\tCtrl+S", true, "Ctrl+S"},
             {"Save &As...", true, ""},
             {nullptr, false, ""},
             {"Recent File", false, ""},
             {nullptr, false, ""},
             {"E&xit", true, ""}},
            {{"&Undo\tCtrl+Z", false, "Ctrl+Z"},
             {nullptr, false, ""},
             {"Cu&t\tCtrl+X", false, "Ctrl+X"},
             {"&Copy\tCtrl+C", false, "Ctrl+C"},
             {"&Paste\tCtrl+V", false, "Ctrl+V"}},
            {{"", true, ""}},
        };
        for (int m = 0; m < 3; ++m) {
          QMenu* menu = bar[m]->menu();
          emit menu->aboutToShow();  // as when it opens: the items learn their state
          const QList<QAction*> items = menu->actions();
          EXPECT_EQ(static_cast<std::size_t>(items.size()), expected[m].size()) << "menu " << m;
          if (static_cast<std::size_t>(items.size()) != expected[m].size()) continue;
          for (std::size_t i = 0; i < expected[m].size(); ++i) {
            const Item& want = expected[m][i];
            const QAction* item = items[static_cast<qsizetype>(i)];
            SCOPED_TRACE("menu " + std::to_string(m) + " item " + std::to_string(i));
            if (want.text == nullptr) {
              EXPECT_TRUE(item->isSeparator());
              continue;
            }
            EXPECT_EQ(item->text().toStdString(), want.text);
            EXPECT_EQ(item->isEnabled(), want.enabled);
            const QString first = item->shortcut().toString();
            EXPECT_EQ(first.toStdString(), want.shortcut);
          }
        }
        // The second accelerators of the edit commands, on the same items.
        EXPECT_TRUE(bar[1]->menu()->actions()[4]->shortcuts().contains(QKeySequence("Shift+Ins")));
        file_menu = bar[0]->menu();
        file_menu->popup(main->mapToGlobal(main->menuBar()->geometry().bottomLeft()));
        return true;
      },
      "the main window and its menu");
  // A screenshot of the main window with its first pop-up open.
  script.Add(
      [&] {
        if (file_menu == nullptr) return true;
        if (!Exposed(file_menu)) return false;
        QApplication::processEvents();
        // The pop-up lies within the main window, so the window's area shows both.
        EXPECT_TRUE(main->frameGeometry().contains(file_menu->frameGeometry()));
        SaveWindowScreenshot(main, "main_window_with_menu");
        file_menu->hide();
        // The about item (its text is empty in the resource) opens the about box.
        main->menuBar()->actions()[2]->menu()->actions()[0]->trigger();
        return true;
      },
      "the first pop-up open");
  auto about_box = [] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box == nullptr || qobject_cast<QMessageBox*>(box) != nullptr || !Exposed(box)) {
      return static_cast<QDialog*>(nullptr);
    }
    return box;
  };
  // Escape ends the about box; then it is opened once more.
  script.Add(
      [&] {
        QDialog* box = about_box();
        if (box == nullptr) return false;
        g_log.push_back("about box ended with Escape");
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
      },
      "the about box, Escape");
  script.Add(
      [&] {
        if (QApplication::activeModalWidget() != nullptr || !MainWindowVisible()) return false;
        main->menuBar()->actions()[2]->menu()->actions()[0]->trigger();
        return true;
      },
      "choosing About again");
  script.Add(
      [&] {
        QDialog* box = about_box();
        if (box == nullptr) return false;
        g_log.push_back("about box: " + box->windowTitle().toStdString());
        EXPECT_EQ(box->palette().color(QPalette::Window).rgb(), kGrey);
        QLabel* icon = nullptr;
        QLabel* text = nullptr;
        for (QLabel* l : box->findChildren<QLabel*>()) {
          (l->pixmap().isNull() ? text : icon) = l;
        }
        const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
        EXPECT_NE(icon, nullptr);
        EXPECT_NE(text, nullptr);
        EXPECT_EQ(buttons.size(), 1);
        if (icon == nullptr || text == nullptr || buttons.size() != 1) return true;
        EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
        // The program's icon, handed down with its resources, is every window's.
        EXPECT_FALSE(main->windowIcon().isNull());
        EXPECT_FALSE(box->windowIcon().isNull());
        EXPECT_EQ(text->text().toStdString(), "Telvane Application Version 1");
        EXPECT_EQ(buttons[0]->text().toStdString(), "OK");
        EXPECT_TRUE(buttons[0]->isDefault());
        // Zero sizes in the template: the layout gives every control room of
        // its own, inside the box, the text in full.
        const QRect r[] = {icon->geometry(), text->geometry(), buttons[0]->geometry()};
        for (const QRect& a : r) {
          EXPECT_TRUE(box->rect().contains(a));
          EXPECT_GT(a.width(), 0);
          EXPECT_GT(a.height(), 0);
          for (const QRect& b : r) {
            if (&a != &b) {
              EXPECT_FALSE(a.intersects(b));
            }
          }
        }
        EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), text->width());
        const QImage shot = GrabScreen(box);
        SaveWindowScreenshot(box, "about_box");
        EXPECT_GT(ShareOfColour(shot, kGrey), 0.5);
        QTest::keyClick(box, Qt::Key_Return);  // Enter: the default OK button
        return true;
      },
      "the about box");
  // New (Ctrl+N) runs the conversion again in the same window.
  script.Add(
      [&] {
        if (QApplication::activeModalWidget() != nullptr || !MainWindowVisible()) return false;
        // Keys go to the active window (the about box was active last).
        if (QApplication::activeWindow() != main) {
          main->activateWindow();
          return false;
        }
        g_log.push_back("choosing New");
        QTest::keyClick(main, Qt::Key_N, Qt::ControlModifier);  // its accelerator
        return true;
      },
      "choosing New");
  // After the second run, Open: a file is chosen, read by nobody, and the
  // conversion runs a third time.
  const telvane::test::TempDir dir;
  const std::string chosen = dir.file("earlier.tel");
  std::FILE* f = std::fopen(chosen.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("anything", f);
  std::fclose(f);
  script.Add(
      [&] {
        if (g_updates < 2 || g_log.back() != "update returns") return false;
        if (QApplication::activeModalWidget() != nullptr || !MainWindowVisible()) return false;
        g_log.push_back("choosing Open");
        main->menuBar()->actions()[0]->menu()->actions()[1]->trigger();
        return true;
      },
      "choosing Open");
  script.Add(
      [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (files == nullptr || !Exposed(files)) return false;
        // The file's name typed into the dialog, as a person would.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(name, nullptr);
        if (name == nullptr) return false;
        name->setText(QString::fromStdString(chosen));
        g_log.push_back("file dialog: " + files->windowTitle().toStdString());
        QMetaObject::invokeMethod(files, "accept");  // as the Open button does
        return true;
      },
      "the file dialog");
  // Then the user chooses Exit (closing the window from its frame is the
  // program test's case).
  script.Add(
      [&] {
        if (g_updates < 3 || g_log.back() != "update returns") return false;
        if (QApplication::activeModalWidget() != nullptr) return false;
        if (!MainWindowVisible()) return false;
        g_log.push_back("choosing Exit: " + main->windowTitle().toStdString());
        main->menuBar()->actions()[0]->menu()->actions()[7]->trigger();
        return true;
      },
      "choosing Exit");
  TestApp app;
  EXPECT_EQ(AfxWinMain(0, nullptr, &TelvaneResources()), 1);
  EXPECT_TRUE(script.Finished()) << script.Remaining() << " steps never ran";
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "update 1, main window hidden",
                       "progress window shown",
                       "box Internal application error.\nstore in use",
                       std::string("  beside it: [") + kTitle + "]",
                       std::string("main window up: ") + kMainCaption,
                       "about",
                       "about box ended with Escape",
                       "about",
                       "about box: About Telvane",
                       "choosing New",
                       "update 2, main window shown",
                       "progress window shown",
                       "update returns",
                       "choosing Open",
                       "file dialog: Open",
                       "update 3, main window shown",
                       "progress window shown",
                       "update returns",
                       // the caption names the opened file
                       "choosing Exit: Telvane Windows Application - earlier.tel",
                       "view destroyed, main window shown",
                   }));
  EXPECT_EQ(Desktop()->MainWindow(), nullptr);
  // The progress window went with the view that owned it.
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->GetSafeHwnd(), 0u);
  left.reset();
}

}  // namespace
