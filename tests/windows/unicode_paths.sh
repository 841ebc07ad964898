#!/bin/sh
# The Windows programs in folders whose names the ANSI code page cannot hold
# and in a folder whose path is longer than 300 characters: telvane.exe
# converts the demo source into each, finding the folder in a morlex.ini of
# another layout each time (Windows-1252, UTF-8 with a byte-order mark after
# a comment or another section, UTF-16), names the report by the path as
# written there, and a dry run afterwards only reads the store (while
# another program holds it open for reading alone, which a reader is let
# do and a writer is not; and, in the log's mode, from a private copy it
# removes); qordump.exe, given the store's path, checks it.
#
#   unicode_paths.sh WINDOWS_BUILD SOURCE_ROOT
set -u
windows=$(cd "$1" && pwd) root=$(cd "$2" && pwd)
work=$windows/unicode-paths
wine_run=$windows/wine-run
windir=$windows/wineprefix/drive_c/windows
for need in "$windows/telvane.exe" "$windows/qordump.exe" "$windows/hold_open.exe"; do
  [ -x "$need" ] || { echo "$need is missing: build $windows first" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing: apt-get install sqlite3" >&2; exit 1; }
command -v iconv >/dev/null || { echo "iconv is missing" >&2; exit 1; }
# Wine takes the names on its command line and of the host's files in the
# host's character set: UTF-8.
export LC_ALL=C.UTF-8

rm -rf "$work"
mkdir -p "$work"
cat "$root/demo/tables.sql" "$root/demo/source.sql" | sqlite3 "$work/source.db"
printf '[MS Access 2.0 Databases]\nDriver=SQLite3\nDatabase=%s\nNoCreat=1\nNoWCHAR=1\n' "$work/source.db" >"$work/odbc.ini"
printf '[Source]\r\nEncoding=UTF-8\r\n' >"$windir/telvane.ini"
trap 'rm -f "$windir/morlex.ini" "$windir/telvane.ini"' EXIT

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
telvane() {
  TELVANE_WINE_KEEP_ODBCINI=1 ODBCINI="$work/odbc.ini" TELVANE_UI=terminal \
    "$wine_run" "$windows/telvane.exe" "$@" </dev/null >"$work/out" 2>&1
}
faults=0
fault() { printf 'FAILED %s: %s\n' "$1" "$2"; faults=$((faults + 1)); }

# A folder of 300 characters and more as Windows writes it: five folders of
# 60 characters beneath the work folder.
long=$work
for part in 1 2 3 4 5; do long=$long/$(printf "%0${part}d-José-%054d" 0 0 | cut -c1-60); done

# name, layout of morlex.ini, folder
for layout in ansi utf8-comment utf8-section utf16le utf16be-long; do
  case $layout in
    ansi) folder="$work/José Núñez" ;;
    utf8-comment) folder="$work/Ελένη Παπαδοπούλου" ;;
    utf8-section) folder="$work/Ζωή & José (αρχεία)" ;;
    utf16le) folder="$work/東京のデータ" ;;
    utf16be-long) folder=$long ;;
  esac
  mkdir -p "$folder"
  user_dir=$(winpath "$folder")
  case $layout in
    ansi) printf '; Calvendra f\303\274r %s\r\n[Calvendra]\r\nuser_dir=%s\r\n' "$layout" "$user_dir" |
            iconv -f UTF-8 -t WINDOWS-1252 >"$windir/morlex.ini" ;;
    utf8-comment) printf '\357\273\277; Calvendra\r\n[Calvendra]\r\nuser_dir=%s\r\n' "$user_dir" >"$windir/morlex.ini" ;;
    utf8-section) printf '\357\273\277[Settings]\r\nPreviewPages=2\r\n[Calvendra]\r\nuser_dir=%s\r\n' "$user_dir" >"$windir/morlex.ini" ;;
    utf16le) { printf '\377\376'; printf '[Calvendra]\r\nuser_dir=%s\r\n' "$user_dir" | iconv -f UTF-8 -t UTF-16LE; } >"$windir/morlex.ini" ;;
    utf16be-long) { printf '\376\377'; printf '[Other]\r\nuser_dir=C:\\WRONG\r\n[Calvendra]\r\nuser_dir=%s\r\n' "$user_dir" | iconv -f UTF-8 -t UTF-16BE; } >"$windir/morlex.ini" ;;
  esac
  store=$folder/profiles.qor
  winstore=$user_dir\\profiles.qor

  telvane
  status=$?
  [ "$status" = 0 ] || fault "$layout" "the conversion ended with $status: $(cat "$work/out")"
  [ -f "$store" ] || fault "$layout" "no store in $folder"
  [ -f "$folder/telvane-report.txt" ] || fault "$layout" "no report in $folder"
  grep -qF "The report is in $user_dir\\telvane-report.txt." "$work/out" ||
    fault "$layout" "the summary does not name the report by the path as given: $(cat "$work/out")"
  if grep -qF '\\?\' "$work/out"; then fault "$layout" "a path is shown in the system's long form: $(cat "$work/out")"; fi
  if [ "$(ls -A "$folder" | wc -l)" != 2 ]; then fault "$layout" "more than the store and its report: $(ls -A "$folder")"; fi

  "$wine_run" "$windows/qordump.exe" --check "$winstore" >"$work/check" 2>&1 ||
    fault "$layout" "qordump.exe --check: $(cat "$work/check")"
  "$wine_run" "$windows/qordump.exe" "$winstore" >"$work/dump" 2>&1 ||
    fault "$layout" "qordump.exe: $(cat "$work/dump")"
  grep -q 'Núñez' "$work/dump" || fault "$layout" "qordump.exe does not show José Núñez: $(head -5 "$work/dump")"
  "$wine_run" "$windows/qordump.exe" --check "$user_dir\\missing.qor" >"$work/check" 2>&1
  grep -qF "$user_dir\\missing.qor" "$work/check" ||
    fault "$layout" "qordump.exe does not name a missing store by the path as given: $(cat "$work/check")"

  # The dry run: the store is held open by a reader that lets others read.
  cp "$store" "$work/before.qor"
  rm -f "$work/hold-in" "$work/hold-out"
  mkfifo "$work/hold-in" "$work/hold-out"
  "$wine_run" "$windows/hold_open.exe" "$winstore" <"$work/hold-in" >"$work/hold-out" 2>"$work/hold-err" &
  holder=$!
  exec 8>"$work/hold-in"
  read -r held <"$work/hold-out" || held=
  # (a line of a Windows program's text ends in CR LF)
  if [ "$(printf %s "$held" | tr -d '\r')" = held ]; then
    telvane --dry-run
    status=$?
    grep -q "looks converted already" "$work/out" && [ "$status" = 1 ] ||
      fault "$layout" "the dry run beside a reader ended with $status: $(cat "$work/out")"
  else
    fault "$layout" "the store could not be held open: $(cat "$work/hold-err")"
  fi
  echo >&8
  exec 8>&-
  wait "$holder"
  cmp -s "$work/before.qor" "$store" || fault "$layout" "the dry run changed the store"

  # A dry run of the store in the log's mode, which even a reading would
  # change: it reads a private copy in the temporary folder, removed at its
  # end, and makes nothing beside the store.
  sqlite3 "$store" "PRAGMA journal_mode = WAL;" >/dev/null
  cp "$store" "$work/before.qor"
  telvane --dry-run
  status=$?
  grep -q "looks converted already" "$work/out" && [ "$status" = 1 ] ||
    fault "$layout" "the dry run of the store in the log's mode ended with $status: $(cat "$work/out")"
  cmp -s "$work/before.qor" "$store" || fault "$layout" "the dry run changed the store in the log's mode"
  if [ "$(ls -A "$folder" | wc -l)" != 2 ]; then
    fault "$layout" "the dry run made files beside the store: $(ls -A "$folder")"
  fi
  left=$(find "$windows/wineprefix/drive_c" -name 'telvane-look-*' 2>/dev/null)
  [ -z "$left" ] || fault "$layout" "the dry run left its copy: $left"
done
echo "$faults failures"
[ "$faults" -eq 0 ]
