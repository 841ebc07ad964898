// What the native_*.cpp files share inside the process: the dialog colours,
// the hourglass, and the modeless dialogs on screen (whose dialog keys the
// message loop hands to them). Included only where <windows.h> is.
#pragma once

#include <windows.h>

#include <vector>

namespace telvane::win32 {

// Sets the colours on a dialog's or control's device context and returns
// the background brush; null when no colours were set (the system's then).
HBRUSH ColourControl(HDC dc);
bool Waiting();

void RememberModeless(HWND dialog);
void ForgetModeless(HWND dialog);
const std::vector<HWND>& ModelessDialogs();

}  // namespace telvane::win32
