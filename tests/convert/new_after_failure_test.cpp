// The run inside the program's own framework objects, in a child process of
// its own: a New after a failed run converts again in the same view and
// gives the new run's exit status; the store is closed before the close
// request the run posted is handled.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/mainfrm.h"
#include "app/resources.h"
#include "app/telvane_doc.h"
#include "convert/telvane_view.h"
#include "demo/source_tables.h"
#include "framework/presentation.h"
#include "store/ppstore.h"
#include "tests/framework/recording_presentation.h"
#include "tests/support/odbc_source.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

class RunApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTelvaneDoc),
                                          RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CTelvaneView)));
    return TRUE;
  }
};

// Runs New without and then with morlex.ini; ends through the view's
// destructor with the last run's status, or with 10 + the step that went wrong.
[[noreturn]] void FailThenConvert() {
  OdbcSource source(
      std::string(kSourceSchemaSql) +
      "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, 'Ann', 'Lee');");
  TempDir config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  RecordingPresentation& shown = InstallRecordingPresentation();
  AfxSetResources(&TelvaneResources());
  RunApp app;
  app.m_strAppName = "Personal Profile Conversion";
  app.InitInstance();

  app.OnFileNew();  // no morlex.ini: the run stops
  if (app.GetExitStatus() != 1 || shown.boxes.size() != 1) _exit(11);
  std::fprintf(stderr, "first: %s\n", shown.boxes[0].text.c_str());
  if (AfxPumpMessages() == FALSE) _exit(12);  // nothing was posted: the view stays

  std::ofstream(config.file("morlex.ini"))
      << "[Calvendra]\nuser_dir=" << config.path().string() << "\n";
  app.OnFileNew();
  // The second run shows its closing summary.
  if (app.GetExitStatus() != 0 || shown.boxes.size() != 2 ||
      shown.boxes[1].text.rfind("The conversion is complete: 1 person converted", 0) != 0)
    _exit(13);
  {
    // The close request is posted but not handled yet, and the run has
    // already let go of the store: another QORProfile may open it.
    QORProfile store(config.file("profiles.qor").c_str());
    if (store.GetStatus().Failed() || store.GetNumNames() != 1) _exit(14);
  }
  // The process ends without unwinding: remove the folders now.
  std::filesystem::remove_all(config.path());
  std::filesystem::remove_all(source.dir().path());
  AfxPumpMessages();  // the posted close ends the process
  _exit(15);
}

TEST(RunInFramework, NewAfterAFailedRunConvertsAgainAndResetsTheStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FailThenConvert(), ::testing::ExitedWithCode(0), "first: .*morlex\\.ini");
}

}  // namespace
}  // namespace telvane::test
