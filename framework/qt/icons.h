// The program's icons for the desktop presentation: resource 2, the program
// icon (32 by 32, 16 colours), drawn for the main window, dialogs and boxes.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "framework/win_types.h"

// The icon resource `id`; a null pixmap when there is no such icon.
QPixmap ResourceIcon(UINT id);
// The program icon as every window's icon.
QIcon ProgramIcon();
