// The program icon, kept as XPM text beside the other program files.
#include "framework/qt/icons.h"

#include <QImage>

#include "app/icons/telvane.xpm"

namespace {
constexpr UINT kProgramIcon = 2;
}

QPixmap ResourceIcon(UINT id) {
  if (id != kProgramIcon) return {};
  return QPixmap::fromImage(QImage(telvane_xpm));
}

QIcon ProgramIcon() { return QIcon(ResourceIcon(kProgramIcon)); }
