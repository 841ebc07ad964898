#!/bin/sh
# Writes the program icon as a Windows icon file: one 32 by 32 image in the
# 16 standard colours, with the XPM's transparent pixels in its mask. The
# Windows build runs it at build time on app/icons/telvane.xpm, so that the
# icon's pixels have one source.
#
#   sh scripts/xpm_to_ico.sh app/icons/telvane.xpm build-windows/telvane.ico
#
# Every colour of the XPM must be one of the 16 standard colours; another one
# stops the script with its name.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 ICON.xpm OUT.ico" >&2; exit 64; }
LC_ALL=C
export LC_ALL
tmp="$2.tmp.$$"
trap 'rm -f "$tmp"' EXIT
awk '
  BEGIN {
    # The 16 standard colours in the order of the palette.
    split("000000 800000 008000 808000 000080 800080 008080 C0C0C0 808080 FF0000 00FF00 FFFF00 0000FF FF00FF 00FFFF FFFFFF", std, " ")
    for (i = 1; i <= 16; i++) index_of[std[i]] = i - 1
    hex = "0123456789ABCDEF"
  }
  # Only the quoted lines of the XPM carry data.
  /^"/ {
    line = $0
    sub(/^"/, "", line); sub(/",?[ \t]*$/, "", line)
    if (!have_header) {
      split(line, h, " ")
      width = h[1]; height = h[2]; colors = h[3]; cpp = h[4]
      if (width != 32 || height != 32 || cpp != 1) { print "the icon must be 32 by 32 with one character per pixel" > "/dev/stderr"; exit 1 }
      have_header = 1
      next
    }
    if (colors_read < colors) {
      ch = substr(line, 1, 1)
      value = toupper(line); sub(/.*C /, "", value); sub(/^#/, "", value)
      if (value == "NONE") { transparent[ch] = 1; pixel_index[ch] = 0 }
      else if (value in index_of) pixel_index[ch] = index_of[value]
      else { print "colour " value " is none of the 16 standard colours" > "/dev/stderr"; exit 1 }
      colors_read++
      next
    }
    rows[rows_read++] = line
  }
  function byte(v) { printf "%c", v % 256 }
  function word(v) { byte(v); byte(int(v / 256)) }
  function dword(v) { word(v % 65536); word(int(v / 65536)) }
  END {
    if (rows_read != 32) { print "the icon has " rows_read " rows, not 32" > "/dev/stderr"; exit 1 }
    xor_size = 32 * 16; and_size = 32 * 4
    image = 40 + 16 * 4 + xor_size + and_size
    # The directory: one icon image.
    word(0); word(1); word(1)
    byte(32); byte(32); byte(16); byte(0); word(1); word(4); dword(image); dword(22)
    # The image header: the height counts the colour bitmap and the mask.
    dword(40); dword(32); dword(64); word(1); word(4); dword(0); dword(xor_size + and_size)
    dword(0); dword(0); dword(16); dword(0)
    for (i = 1; i <= 16; i++) {
      c = std[i]
      byte((index(hex, substr(c, 5, 1)) - 1) * 16 + index(hex, substr(c, 6, 1)) - 1)
      byte((index(hex, substr(c, 3, 1)) - 1) * 16 + index(hex, substr(c, 4, 1)) - 1)
      byte((index(hex, substr(c, 1, 1)) - 1) * 16 + index(hex, substr(c, 2, 1)) - 1)
      byte(0)
    }
    # Both bitmaps run from the bottom row up; colour: two pixels a byte.
    for (y = 31; y >= 0; y--)
      for (x = 1; x <= 32; x += 2)
        byte(pixel_index[substr(rows[y], x, 1)] * 16 + pixel_index[substr(rows[y], x + 1, 1)])
    # The mask: a set bit lets the background through.
    for (y = 31; y >= 0; y--)
      for (x = 1; x <= 32; x += 8) {
        bits = 0
        for (b = 0; b < 8; b++) bits = bits * 2 + (substr(rows[y], x + b, 1) in transparent ? 1 : 0)
        byte(bits)
      }
  }
' "$1" > "$tmp"
mv "$tmp" "$2"
trap - EXIT
