#!/bin/sh
# The Windows program against the Linux program on the same sources: every
# run of the Linux end-to-end tests (tests/convert/run_test.cpp, recorded
# through TELVANE_RECORD_RUNS) and the demo source is repeated with the
# Windows telvane.exe under Wine, from the same source database, settings,
# arguments and store. The two must end with the same status, and leave the
# same store: block for block (name, identifier, bytes) and byte for byte
# but for the header's fields of SQLite's version (both free the space of
# what they remove in zeros), byte for byte where the Linux run left the
# store as it was, none where Linux left none; and
# qordump.exe must find the Windows store sound where qordump finds the
# Linux one sound.
#
#   same_bytes.sh LINUX_BUILD WINDOWS_BUILD SOURCE_ROOT
set -u
linux=$(cd "$1" && pwd) windows=$(cd "$2" && pwd) root=$(cd "$3" && pwd)
work=$windows/same-bytes
wine_run=$windows/wine-run
prefix=$windows/wineprefix
windir=$prefix/drive_c/windows

for need in "$linux/run_tests" "$linux/telvane" "$linux/qordump" "$windows/telvane.exe" "$windows/qordump.exe"; do
  if [ ! -x "$need" ]; then
    echo "$need is missing: build the Linux tree into $linux (scripts/test) and this one first" >&2
    exit 1
  fi
done
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing: apt-get install sqlite3" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/records" "$work/run"

# The Linux runs, recorded.
if ! TELVANE_RECORD_RUNS="$work/records" "$linux/run_tests" >"$work/linux-runs.log" 2>&1; then
  echo "the Linux end-to-end tests failed (see $work/linux-runs.log)" >&2
  exit 1
fi
# The demo source, converted by the Linux program into a new store.
demo=$work/records/demo
mkdir -p "$demo/data" "$demo/config"
cat "$root/demo/tables.sql" "$root/demo/source.sql" | sqlite3 "$demo/source.db"
printf '[MS Access 2.0 Databases]\nDriver=SQLite3\nDatabase=%s\nNoCreat=1\nNoWCHAR=1\n' "$demo/source.db" >"$demo/odbc.ini"
printf '[Calvendra]\nuser_dir=%s\n' "$demo/data" >"$demo/config/morlex.ini"
: >"$demo/args"
ODBCINI="$demo/odbc.ini" XDG_CONFIG_HOME="$demo/config" TELVANE_UI=terminal "$linux/telvane" </dev/null >/dev/null 2>&1
echo $? >"$demo/status"
cp "$demo/data/profiles.qor" "$demo/after.qor"

# The blocks of a store, one line each: name, identifier, bytes in hex.
blocks() { sqlite3 -readonly "$1" "SELECT name, id, hex(data) FROM block ORDER BY name, id"; }

# Where two store files differ, beyond the two fields of the header in which
# each SQLite writes its own version (bytes 92 to 99: the change count at
# which the version was written, and the version number): the first few
# places, as "page P byte B" (the page size from the header), or their sizes.
file_differences() {
  size1=$(wc -c <"$1") size2=$(wc -c <"$2")
  if [ "$size1" != "$size2" ]; then
    echo "$size1 and $size2 bytes"
    return
  fi
  page=$(od -An -tu1 -j16 -N2 "$1" | awk '{ p = $1 * 256 + $2; print p == 1 ? 65536 : p }')
  cmp -l "$1" "$2" | awk -v page="$page" '$1 < 93 || $1 > 100 {
    o = $1 - 1; printf "page %d byte %d; ", int(o / page) + 1, o % page; if (++n == 5) exit }'
}

# The build's Wine prefix was made when the build was configured
# (cmake/windows.cmake), and scripts/test keeps one Wine server running for
# the whole suite.
trap 'rm -f "$windir/morlex.ini" "$windir/telvane.ini"' EXIT

faults=0 runs=0 stores=0
fault() { echo "DIFFERS $1: $2"; faults=$((faults + 1)); }
for record in "$work"/records/*; do
  name=$(basename "$record")
  # Each run in a folder of its own, left as the run left it until this
  # script runs again: no run meets a folder, store or lock of the one
  # before, and a difference can be looked at afterwards.
  run=$work/run/$name
  mkdir -p "$run/data"
  winrun=$(printf 'Z:%s' "$run" | tr / '\\')
  printf '[MS Access 2.0 Databases]\nDriver=SQLite3\nDatabase=%s\nNoCreat=1\nNoWCHAR=1\n' "$run/source.db" >"$run/odbc.ini"
  printf '[Calvendra]\r\nuser_dir=%s\\data\r\n' "$winrun" >"$windir/morlex.ini"
  cp "$record/source.db" "$run/source.db"
  [ -f "$record/before.qor" ] && cp "$record/before.qor" "$run/data/profiles.qor"
  # Without telvane.ini Linux reads driver text as UTF-8, Windows in the ANSI
  # code page; the SQLite driver delivers UTF-8, so that is named here.
  if [ -f "$record/telvane.ini" ]; then
    cp "$record/telvane.ini" "$windir/telvane.ini"
  else
    printf '[Source]\r\nEncoding=UTF-8\r\n' >"$windir/telvane.ini"
  fi
  set --
  while IFS= read -r arg; do set -- "$@" "$arg"; done <"$record/args"
  TELVANE_WINE_KEEP_ODBCINI=1 ODBCINI="$run/odbc.ini" TELVANE_UI=terminal \
    "$wine_run" "$windows/telvane.exe" "$@" </dev/null >"$run/out" 2>"$run/err"
  status=$?
  runs=$((runs + 1))
  expected=$(cat "$record/status")
  [ "$status" = "$expected" ] || fault "$name" "status $status, on Linux $expected ($(cat "$run/out" "$run/err" | head -c 400))"
  store=$run/data/profiles.qor
  if [ -f "$record/after.qor" ]; then
    if [ ! -f "$store" ]; then
      fault "$name" "no store, on Linux one"
    elif [ -f "$record/before.qor" ] && cmp -s "$record/before.qor" "$record/after.qor"; then
      cmp -s "$record/before.qor" "$store" || fault "$name" "the store changed, on Linux it stayed byte for byte"
    else
      stores=$((stores + 1))
      # Each side's blocks once, into a file kept for a look afterwards.
      blocks "$record/after.qor" >"$run/$name.linux.blocks"
      blocks "$store" >"$run/$name.windows.blocks"
      if ! cmp -s "$run/$name.linux.blocks" "$run/$name.windows.blocks"; then
        fault "$name" "the blocks differ (< Linux, > Windows): $(diff "$run/$name.linux.blocks" "$run/$name.windows.blocks" | head -3)"
      fi
      differences=$(file_differences "$record/after.qor" "$store")
      [ -z "$differences" ] || fault "$name" "the files differ beyond SQLite's version: $differences"
      if "$linux/qordump" --check "$record/after.qor" >/dev/null 2>&1; then
        "$wine_run" "$windows/qordump.exe" --check "$(printf 'Z:%s' "$store" | tr / '\\')" >"$run/check" 2>&1 ||
          fault "$name" "qordump.exe --check: $(cat "$run/check")"
      fi
    fi
  elif [ -f "$store" ] && [ ! -f "$record/before.qor" ]; then
    fault "$name" "a store was made, on Linux none"
  fi
done
echo "$runs runs repeated with the Windows program, $stores stores compared block for block, $faults differences"
[ "$faults" -eq 0 ]
