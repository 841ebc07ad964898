// Placing and painting top-level windows.
#include "framework/qt/showing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

// Positions top-level windows and holds the caller until they can be seen. CentreWindow uses the
// window's current size, so sizing comes first; WaitUntilPainted, called after show(), alternates
// short rounds of event handling with brief sleeps until exposure or the deadline.
void CentreWindow(QWidget* window, const QWidget* over) {
  QRect area;
  if (over != nullptr && over->isVisible()) {
    area = over->frameGeometry();
  } else {
    const QScreen* screen = QGuiApplication::primaryScreen();
    area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  }
  QRect r(QPoint(0, 0), window->size());
  r.moveCenter(area.center());
  window->move(r.topLeft());
}

void WaitUntilPainted(QWidget* window) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    // The native window may not exist yet, so the handle is tested before it is used.
    if (window->windowHandle() != nullptr && window->windowHandle()->isExposed()) break;
    QThread::msleep(2);
  }
  window->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}
