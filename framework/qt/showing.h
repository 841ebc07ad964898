// Putting top-level windows on screen for a program that handles no window
// messages while it works: placing them, and letting the window system map
// and paint them before the program goes on.
#pragma once

class QWidget;

// Centres `window` over `over` when that is visible, else on the screen.
void CentreWindow(QWidget* window, const QWidget* over);
// Handles window-system events (no user input) until `window` is mapped, at
// most two seconds, then paints it at once.
void WaitUntilPainted(QWidget* window);
