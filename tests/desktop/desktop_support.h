// What the desktop tests share: the private display their main() starts,
// finding the windows on it, reading back what the X server shows, and
// screenshots saved to the build tree for a person to look at.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace telvane::test {

// Empty when the tests have a display; otherwise why not (the tests skip).
const std::string& NoDisplayReason();
// The X display the tests run on (":N").
const std::string& TestDisplay();

// The top-level windows now visible, in no particular order.
std::vector<QWidget*> VisibleWindows();
// What the X server shows in `area` (root window coordinates): the pixels as
// painted, not as the widget would paint them now.
QImage GrabScreen(const QRect& area);
QImage GrabScreen(const QWidget* window);
// The share of pixels of `image` that have exactly colour `rgb`.
double ShareOfColour(const QImage& image, QRgb rgb);
// The share of pixels of `image` that are dark (text, outlines).
double ShareOfDark(const QImage& image);
// Saves `image` as <build>/screenshots/<name>.png; returns the path.
std::string SaveScreenshot(const QImage& image, const std::string& name);
// Saves what the X server shows of `window` as <name>.png and, since the test
// display has no window manager to draw frames, also <name>_framed.png: the
// same pixels under a title bar with the window's caption and icon as Qt's
// style draws one.
void SaveWindowScreenshot(const QWidget* window, const std::string& name);

// Steps run one after another from a timer while the code under test sits in
// one of Qt's event loops (a box, a modal dialog, the wait for input). A step
// returns true when it is done; until then it is asked again.
class UiScript {
 public:
  UiScript();
  // A step waited this long: the test fails, naming the step, and from then
  // on every box is answered and every main window closed, so that the
  // program under test ends rather than hangs.
  static constexpr int kStepTimeoutMs = 10000;
  void Add(std::function<bool()> step, std::string what);
  bool Finished() const { return steps_.empty(); }
  std::size_t Remaining() const { return steps_.size(); }

 private:
  void Tick();
  struct Step {
    std::function<bool()> run;
    std::string what;
  };
  QTimer timer_;
  QElapsedTimer waited_;  // since the first step began to wait
  std::deque<Step> steps_;
  std::size_t done_ = 0;
  bool rescuing_ = false;
  bool running_ = false;
};

}  // namespace telvane::test
