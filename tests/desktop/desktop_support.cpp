// The desktop tests' main(): a private Xvfb and the one QApplication on it,
// both made before the tests and taken down after them, in that order.
#include "tests/desktop/desktop_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/desktop/xvfb_server.h"

namespace telvane::test {
namespace {
// Gives the tests a display and the means to see it and act on it. main() sets g_display or
// g_no_display before the tests run, so a test learns through the two accessors whether it can
// open windows. The grab functions read pixels back from the screen, and the share and screenshot
// functions work on such images. UiScript acts on the interface from timer ticks, which arrive
// inside whichever event loop the code under test is running.
std::string g_no_display = "the display was not started";
std::string g_display;
}  // namespace

const std::string& NoDisplayReason() { return g_no_display; }
const std::string& TestDisplay() { return g_display; }

std::vector<QWidget*> VisibleWindows() {
  std::vector<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->isWindow()) out.push_back(w);
  }
  return out;
}

QImage GrabScreen(const QRect& area) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // The null image counts as a share of 0 in both share functions.
  if (screen == nullptr) return {};
  // Window 0 is the root window, so anything lying over the area is grabbed too.
  return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QImage GrabScreen(const QWidget* window) { return GrabScreen(window->frameGeometry()); }

double ShareOfColour(const QImage& image, QRgb rgb) {
  if (image.isNull()) return 0;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  long long same = 0;
  for (int y = 0; y < img.height(); ++y) {
    // The masks drop the alpha byte: a pixel 0xFFFF0000 matches an rgb of 0x00FF0000.
    for (int x = 0; x < img.width(); ++x) same += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
  }
  return static_cast<double>(same) / (static_cast<double>(img.width()) * img.height());
}

double ShareOfDark(const QImage& image) {
  if (image.isNull()) return 0;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  long long dark = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      // All three channels must be below 96: (95, 95, 95) is dark, pure blue (0, 0, 200) is not.
      dark += qRed(p) < 96 && qGreen(p) < 96 && qBlue(p) < 96;
    }
  }
  return static_cast<double>(dark) / (static_cast<double>(img.width()) * img.height());
}

std::string SaveScreenshot(const QImage& image, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(TELVANE_SCREENSHOT_DIR);
  std::filesystem::create_directories(dir);
  std::string path = (dir / (name + ".png")).string();
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
  return path;
}

void SaveWindowScreenshot(const QWidget* window, const std::string& name) {
  const QImage content = GrabScreen(window);
  SaveScreenshot(content, name);
  QStyleOptionTitleBar bar;
  bar.initFrom(window);
  bar.text = window->windowTitle();
  bar.icon = window->windowIcon();
  bar.titleBarState = Qt::WindowNoState;
  bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarSysMenu;
  // Draws the bar as an active window's, whether or not the window has the focus.
  bar.state |= QStyle::State_Active | QStyle::State_Window;
  QStyle* style = window->style();
  const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, window);
  bar.rect = QRect(0, 0, content.width(), height);
  // One pixel of border left, right and below: content of 300x200 under a bar 24 high gives
  // 302x225.
  QImage framed(content.width() + 2, content.height() + height + 1, QImage::Format_RGB32);
  framed.fill(QColor(64, 64, 64));
  QPainter painter(&framed);
  painter.translate(1, 0);
  style->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, window);
  painter.drawImage(0, height, content);
  painter.end();
  SaveScreenshot(framed, name + "_framed");
}

UiScript::UiScript() {
  timer_.setInterval(20);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

void UiScript::Add(std::function<bool()> step, std::string what) {
  // Only a step added to an empty queue starts the clock; later ones must not extend the time of
  // the step already waiting.
  if (steps_.empty()) waited_.start();
  steps_.push_back({std::move(step), std::move(what)});
  timer_.start();
}

namespace {

// Ends whatever waits for the user: the modal box or dialog, else the main
// window.
void CloseEverything() {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // Without a default button the first one is clicked; value(0) gives null when the box has
      // none.
      QAbstractButton* b = box->defaultButton() != nullptr
                               ? static_cast<QAbstractButton*>(box->defaultButton())
                               : box->buttons().value(0);
      if (b != nullptr) b->click();
    } else {
      QMetaObject::invokeMethod(modal, "reject");
    }
    // One modal window per tick: those beneath it, and then the main windows, are reached on later
    // ticks.
    return;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && qobject_cast<QMainWindow*>(w) != nullptr) w->close();
  }
}

}  // namespace

void UiScript::Tick() {
  // The timer is still running after a timeout, so each tick closes whatever has opened or
  // remained since the last.
  if (rescuing_) {
    CloseEverything();
    return;
  }
  // A step that opens an event loop gets ticks while it is still running; without running_ they
  // would start the same step again.
  if (running_ || steps_.empty()) return;
  running_ = true;
  // The step may run a loop of its own (a box); it stays first until done.
  const Step step = steps_.front();
  if (step.run()) {
    steps_.pop_front();
    ++done_;
    waited_.start();
  } else if (waited_.elapsed() > kStepTimeoutMs) {
    // The steps left include the one that timed out: after 2 of 5 are done, this reports step 3
    // and 3 steps left.
    ADD_FAILURE() << "step " << done_ + 1 << " (" << step.what << ") waited "
                  << kStepTimeoutMs / 1000 << " s; " << steps_.size() << " steps left";
    // Finished() becomes true here as well; only the recorded failure tells a timeout from a
    // completed script.
    steps_.clear();
    rescuing_ = true;
    running_ = false;
    return;
  }
  if (steps_.empty()) timer_.stop();
  running_ = false;
}

}  // namespace telvane::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing runs no test, so it needs no server.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  using telvane::test::g_display;
  using telvane::test::g_no_display;
  telvane::test::XvfbServer server;
  std::unique_ptr<QApplication> app;
  std::string error;
  if (server.Start(&error)) {
    g_display = server.display();
    // QApplication reads these variables when it is constructed, so they are set first; child
    // processes of the tests inherit them.
    setenv("DISPLAY", g_display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps references to argc and argv, which must stay valid as long as it lives.
    static int qt_argc = 1;
    static char name[] = "desktop_tests";
    static char* qt_argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(qt_argc, qt_argv);
    // Otherwise closing one test's last window would ask the application shared by all tests to
    // quit.
    app->setQuitOnLastWindowClosed(false);
    g_no_display.clear();
  } else {
    // The tests still run, and can skip with this reason.
    g_no_display = error;
  }
  const int result = RUN_ALL_TESTS();
  app.reset();  // before the server goes, or Qt ends the process
  server.Stop();
  return result;
}
