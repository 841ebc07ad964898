// The progress window and the about box on the framework.
#include "app/dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/resources.h"
#include "framework/terminal_presentation.h"
#include "tests/framework/recording_presentation.h"

namespace {

using telvane::test::InstallRecordingPresentation;

// Runs the wait dialog and the about box through the framework and checks what reaches the
// presentation: mostly a recording one that lists its events, in the last test a terminal one
// writing to temporary files. SetUp puts the program's resource table back before each test, so a
// test may swap in another table without touching the next. TearDown removes the presentation, so
// the recorder is read only inside the test body.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { AfxSetResources(&TelvaneResources()); }
  void TearDown() override { AfxSetPresentation(nullptr); }
};

class Owner : public CWnd {
 public:
  Owner() { CreateHandle(nullptr, Kind::kChild); }
};

TEST_F(DialogsTest, WaitDialogShowsTemplate102UntilDestroyed) {
  auto& shown = InstallRecordingPresentation();
  Owner owner;
  auto* dlg = new CWaitDlg(&owner);
  EXPECT_NE(dlg->m_hWnd, 0u);
  EXPECT_EQ(dlg->GetParent(), &owner);
  EXPECT_EQ(shown.events, std::vector<std::string>{"show dialog 102"});
  // DestroyWindow ends the window, not the object: the handle turns 0 and the test still owns dlg.
  // The delete afterwards must not add a second "destroy dialog" event.
  EXPECT_TRUE(dlg->DestroyWindow());
  EXPECT_EQ(dlg->m_hWnd, 0u);
  delete dlg;
  EXPECT_EQ(shown.events, (std::vector<std::string>{"show dialog 102", "destroy dialog"}));
}

TEST_F(DialogsTest, WaitDialogWithoutItsTemplateGoesOnWithoutAWindow) {
  auto& shown = InstallRecordingPresentation();
  const ResourceTable empty{};
  AfxSetResources(&empty);
  auto* dlg = new CWaitDlg(nullptr);
  EXPECT_EQ(dlg->m_hWnd, 0u);
  EXPECT_FALSE(dlg->DestroyWindow());  // harmless
  delete dlg;
  EXPECT_TRUE(shown.events.empty());
}

TEST_F(DialogsTest, WaitDialogDefaultConstructorMakesNoWindow) {
  auto& shown = InstallRecordingPresentation();
  CWaitDlg dlg;
  EXPECT_EQ(dlg.m_hWnd, 0u);
  EXPECT_EQ(dlg.GetTemplateId(), 102u);
  EXPECT_TRUE(shown.events.empty());
}

TEST_F(DialogsTest, AboutBoxEndsWithTheButtonPressed) {
  auto& shown = InstallRecordingPresentation();
  for (int pressed : {IDOK, IDCANCEL}) {
    shown.answer = pressed;
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(), pressed);
    EXPECT_EQ(about.m_hWnd, 0u);
  }
  EXPECT_EQ(shown.events, (std::vector<std::string>{"modal 100", "modal 100"}));
}

// Rewinding first lets the stream switch from writing to reading. The character is kept in an int
// so that EOF stays apart from a byte 0xFF.
std::string Contents(std::FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

TEST_F(DialogsTest, OnTheTerminal) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  AfxSetPresentation(std::make_unique<TerminalPresentation>(out, err, nullptr, false, false));
  {
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(), IDOK);
  }
  auto* dlg = new CWaitDlg(nullptr);
  dlg->DestroyWindow();
  delete dlg;
  EXPECT_EQ(Contents(out),
            "About Telvane\nTelvane Application Version 1\n[OK]\n"
            "Personal Profile Conversion\n"
            "Please wait, conversion of personal profile in progress...\n");
  EXPECT_EQ(Contents(err), "");
  // The presentation was given out and err, so it is removed before they are closed.
  AfxSetPresentation(nullptr);
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
