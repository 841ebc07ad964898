#!/bin/sh
# Takes the README's pictures of the Windows windows: runs the screenshot
# program (win32_screenshots.exe) under Wine in a desktop of Wine's explorer,
# which gives the windows their frames, on a private X server, and turns its
# BMP files into docs/screenshots/windows_*.png.
#
#   sh tests/win32/take_screenshots.sh BUILD-FOLDER [OUT-FOLDER]
#
# BUILD-FOLDER is the Windows build folder (build-windows); the pictures go
# to OUT-FOLDER (docs/screenshots of the tree). Needs ImageMagick's convert
# (Debian package imagemagick) and Wine's fonts (fonts-wine).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BUILD-FOLDER [OUT-FOLDER]" >&2; exit 64; }
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
out=${2:-$here/../../docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
command -v convert > /dev/null || { echo "convert is missing (Debian package imagemagick)" >&2; exit 1; }

work=$build/screenshots
rm -rf "$work"
mkdir -p "$work"
cd "$work"
WINEPREFIX=$build/wine-prefix
export WINEPREFIX
program=$(WINEDEBUG=-all winepath -w "$build/win32_screenshots.exe")
# Wine's own fonts (Debian package fonts-wine: Marlett draws the frames'
# buttons, MS Sans Serif the dialogs), where Wine looks in every prefix.
if [ -d /usr/share/wine/fonts ]; then
  [ -f "$WINEPREFIX/system.reg" ] || WINEDEBUG=-all wineboot -i > /dev/null 2>&1 || true
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
fi
sh "$here/run_windows_test.sh" "$WINEPREFIX" wine explorer /desktop=telvane,1024x768 "$program"
for picture in windows_progress windows_about windows_notice windows_long_summary; do
  [ -s "$picture.bmp" ] || { echo "the screenshot program wrote no $picture.bmp" >&2; exit 1; }
  convert "$picture.bmp" "$out/$picture.png"
  echo "$out/$picture.png"
done
