// The standard streams of a process started with some of them closed (as a
// launcher or cron may do): descriptors 0, 1 and 2 are opened on /dev/null,
// so that no file the program opens later becomes one of them and gets its
// output or its input by mistake.
#pragma once

namespace telvane::platform {

// Opens /dev/null as each of descriptors 0, 1 and 2 that is closed; false
// when one stays closed (nothing can then be written safely).
bool EnsureStandardStreams();

// Set by the Windows build's console launcher (telvane.com) for the program
// it starts: the program then attaches to the launcher's console and opens
// there each standard stream it was given none for. (The program removes it
// from its own environment, so that nothing it starts inherits it.)
inline constexpr char kConsoleLauncherVariable[] = "TELVANE_CONSOLE_LAUNCHER";

}  // namespace telvane::platform
