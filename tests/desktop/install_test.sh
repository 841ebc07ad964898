#!/bin/sh
# Installs the desktop component of the build tree $1 into a fresh folder and
# checks the desktop entry and the icons it names.
set -eu
build=$1
prefix=$build/install-test
rm -rf "$prefix"
cmake --install "$build" --component desktop --prefix "$prefix" >/dev/null
entry=$prefix/share/applications/telvane.desktop
fail() { echo "install_test: $*" >&2; exit 1; }
[ -f "$entry" ] || fail "no desktop entry at $entry"
for line in '[Desktop Entry]' 'Type=Application' 'Name=Personal Profile Conversion' \
            'Exec=telvane' 'Icon=telvane' 'Terminal=false'; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks the line: $line"
done
png=$prefix/share/icons/hicolor/32x32/apps/telvane.png
[ -s "$png" ] || fail "no icon at $png"
# A PNG of 32 by 32 pixels: the signature, then the IHDR width and height.
head -c 24 "$png" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a0000000d4948445200000020' \
  || fail "$png is no PNG 32 pixels wide"
[ "$(head -c 24 "$png" | tail -c 4 | od -An -tx1 | tr -d ' \n')" = 00000020 ] \
  || fail "$png is not 32 pixels high"
[ -s "$prefix/share/pixmaps/telvane.xpm" ] || fail "no XPM icon"
grep -q '"32 32 ' "$prefix/share/pixmaps/telvane.xpm" || fail "the XPM icon is not 32 by 32"
echo "installed: $entry, $png"
