#!/bin/sh
# Runs a Windows test program under Wine on a private X server, so that its
# windows are real and never appear on a person's own screen:
#
#   sh run_windows_test.sh WINEPREFIX EMULATOR... PROGRAM [ARGUMENTS]
#
# WINEPREFIX is the Wine prefix to use (made on first use; keep it in the
# build folder); EMULATOR is wine or the build's emulator command, PROGRAM
# the .exe. The program's exit status is the script's.
set -eu
[ $# -ge 3 ] || { echo "usage: $0 WINEPREFIX EMULATOR... PROGRAM [ARGUMENTS]" >&2; exit 64; }
WINEPREFIX=$1
shift
export WINEPREFIX
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
# No prompts to install Mono or Gecko.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEDLLOVERRIDES
mkdir -p "$WINEPREFIX"

# Without Xvfb or the emulator the test is skipped, with the reason.
command -v Xvfb > /dev/null || { echo "Xvfb is missing (Debian package xvfb)"; exit 77; }
command -v "$1" > /dev/null || { echo "$1 is missing (Debian package wine)"; exit 77; }
# Xvfb picks a free display and writes its number once it takes connections.
fifo=$(mktemp -u "${TMPDIR:-/tmp}/telvane-xvfb.XXXXXX")
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$fifo" > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null; rm -f "$fifo"' EXIT
read -r number < "$fifo"
[ -n "$number" ] || { echo "Xvfb reported no display"; exit 1; }
DISPLAY=:$number
export DISPLAY

# The prefix is made once (wineboot), before the program, so that its
# making does not count against the program.
[ -f "$WINEPREFIX/system.reg" ] || "$1" wineboot -i > /dev/null 2>&1 || true
status=0
"$@" || status=$?
exit "$status"
