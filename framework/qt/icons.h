// The icons of the program's resource table for the desktop presentation,
// drawn from the XPM text the program hands down (IconResource): for the
// main window, dialogs and boxes.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "framework/win_types.h"

// The icon resource `id`; a null pixmap when there is no such icon.
QPixmap ResourceIcon(UINT id);
// The program icon (the table's first); a null icon when the table has none.
QIcon ProgramIcon();
// Makes the program icon every window's icon (the application's), unless
// one is set already or the program has not handed its resources down yet:
// called before each window is made, so that the icon follows the table
// whether it was set before the presentation or after.
void UseProgramIcon();
