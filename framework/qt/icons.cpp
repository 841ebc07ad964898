// The icons of the program's resource table (AfxSetResources), drawn from
// the XPM text the program hands down with its other resources.
#include "framework/qt/icons.h"

#include <QGuiApplication>
#include <QImage>

#include "framework/resource.h"

QPixmap ResourceIcon(UINT id) {
  const ResourceTable* table = AfxGetResources();
  const IconResource* icon = table != nullptr ? table->FindIcon(id) : nullptr;
  if (icon == nullptr || icon->xpm == nullptr) return {};
  return QPixmap::fromImage(QImage(icon->xpm));
}

QIcon ProgramIcon() {
  const ResourceTable* table = AfxGetResources();
  if (table == nullptr || table->icon_count == 0) return {};
  return QIcon(ResourceIcon(table->icons[0].id));
}

void UseProgramIcon() {
  if (!QGuiApplication::windowIcon().isNull()) return;
  const QIcon icon = ProgramIcon();
  if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
}
