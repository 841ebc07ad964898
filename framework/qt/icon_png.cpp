// Writes the program icon as a PNG file, for installing beside the desktop
// entry. Usage: telvane_icon_png OUTPUT.png
#include <QImage>

#include <cstdio>

#include "app/icons/telvane.xpm"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: telvane_icon_png OUTPUT.png\n");
    return 2;
  }
  const QImage icon(telvane_xpm);
  if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "telvane_icon_png: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
