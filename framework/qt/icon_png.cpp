// Writes an icon given as XPM text (the program's, app/icons/telvane.xpm) as
// a PNG file, for installing beside the desktop entry.
// Usage: telvane_icon_png INPUT.xpm OUTPUT.png
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: telvane_icon_png INPUT.xpm OUTPUT.png\n");
    return 2;
  }
  const QImage icon(QString::fromLocal8Bit(argv[1]), "XPM");
  if (icon.isNull()) {
    std::fprintf(stderr, "telvane_icon_png: cannot read %s as XPM\n", argv[1]);
    return 1;
  }
  if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "telvane_icon_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
