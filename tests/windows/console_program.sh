#!/bin/sh
# The Windows programs as a console and a script meet them, under Wine:
# telvane.exe is a program of the Windows subsystem and telvane.com a console
# program; the launcher runs telvane.exe with its arguments and ends with
# its status; text reaches a file or pipe as UTF-8 and a console (a Wine
# console on a pseudo-terminal, through `script`) as the characters
# themselves; the report file has a UTF-8 byte-order mark and CR LF line
# ends.
#
#   console_program.sh WINDOWS_BUILD SOURCE_ROOT
set -u
windows=$(cd "$1" && pwd) root=$(cd "$2" && pwd)
work=$windows/console-program
wine_run=$windows/wine-run
windir=$windows/wineprefix/drive_c/windows
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing: apt-get install sqlite3" >&2; exit 1; }
command -v script >/dev/null || { echo "script is missing (Debian package bsdutils)" >&2; exit 1; }
# The console cases need a pseudo-terminal; a machine without one skips them
# (and says so).
console=1
script -qec true /dev/null </dev/null >/dev/null 2>&1 || { console=0; echo "no pseudo-terminal: the console cases are skipped"; }

# The PE subsystem of a program: 2 windows, 3 console.
subsystem() {
  pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -t u2 -j $((pe + 92)) -N 2 "$1" | tr -d ' '
}
[ "$(subsystem "$windows/telvane.exe")" = 2 ] || fail "telvane.exe is not a program of the Windows subsystem"
[ "$(subsystem "$windows/telvane.com")" = 3 ] || fail "telvane.com is not a console program"
[ "$(subsystem "$windows/qordump.exe")" = 3 ] || fail "qordump.exe is not a console program"

rm -rf "$work"
mkdir -p "$work/data"
# The demo's tables and persons, and two more: one whose name is beyond
# ASCII (with a long comment, an item for information), one whose first
# name Windows-1252 cannot hold (status 2).
{
  cat "$root/demo/tables.sql" "$root/demo/source.sql"
  echo "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (20, 'José', 'Núñez'), (21, 'Łukasz', 'Nowak');"
  echo "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHComment) VALUES (20, 1, 'Asthma', '$(printf '%0200d' 0)');"
} | sqlite3 "$work/source.db"
printf '[MS Access 2.0 Databases]\nDriver=SQLite3\nDatabase=%s\nNoCreat=1\nNoWCHAR=1\n' "$work/source.db" >"$work/odbc.ini"
winwork=$(printf 'Z:%s' "$work" | tr / '\\')
printf '[Calvendra]\r\nuser_dir=%s\\data\r\n' "$winwork" >"$windir/morlex.ini"
printf '[Source]\r\nEncoding=UTF-8\r\n' >"$windir/telvane.ini"
trap 'rm -f "$windir/morlex.ini" "$windir/telvane.ini"' EXIT
run() { TELVANE_WINE_KEEP_ODBCINI=1 ODBCINI="$work/odbc.ini" TELVANE_UI=terminal "$wine_run" "$@"; }
name='José Núñez'

# The launcher: the arguments on, the status back, the text as UTF-8 bytes
# to a pipe.
run "$windows/telvane.com" --dry-run </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 2 ] || fail "telvane.com --dry-run ended with $status, not 2: $(cat "$work/out" "$work/err")"
grep -q "Dry run: nothing was stored" "$work/out" || fail "telvane.com --dry-run showed no dry run: $(cat "$work/out")"
grep -q "person 20 $name:" "$work/out" || fail "the name is not UTF-8 in the pipe: $(grep 'person 20' "$work/out")"
run "$windows/telvane.com" --no-such-option </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] || fail "telvane.com with an unknown option ended with $status, not 1"
grep -q 'unknown option "--no-such-option"' "$work/err" || fail "no usage for an unknown option: $(cat "$work/err")"
[ ! -e "$work/data/profiles.qor" ] || fail "a dry run or a refused option made a store"

if [ "$console" = 1 ]; then
  # On a console: the launcher's console is the program's, every character
  # shown as itself (the console's code page does not hold them all).
  # (Its input is no console, so that the box at the end does not wait.)
  LC_ALL=C.UTF-8 TELVANE_WINE_KEEP_ODBCINI=1 ODBCINI="$work/odbc.ini" TELVANE_UI=terminal \
    script -qec "'$wine_run' '$windows/telvane.com' --dry-run </dev/null; echo \"status \$?\"" /dev/null </dev/null |
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r' >"$work/console"
  grep -q "person 20 $name:" "$work/console" || fail "the console does not show \"$name\": $(grep 'person 20' "$work/console")"
  grep -q "^status 2$" "$work/console" || fail "the launcher on a console did not end with 2: $(tail -3 "$work/console")"
fi

# telvane.exe itself with standard streams given (as a script starts it):
# it writes to them and ends with the run's status.
run "$windows/telvane.exe" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 2 ] || fail "telvane.exe ended with $status, not 2: $(cat "$work/out" "$work/err")"
# (The summary of a run with items that change data is a warning: stderr.)
grep -q "The report is in" "$work/err" || fail "telvane.exe wrote no summary: $(cat "$work/out" "$work/err")"
report=$work/data/telvane-report.txt
if [ -f "$report" ]; then
  [ "$(od -An -t x1 -N 3 "$report" | tr -d ' ')" = efbbbf ] || fail "the report has no UTF-8 byte-order mark"
  lines=$(wc -l <"$report")
  crlf=$(grep -c "$(printf '\r')\$" "$report")
  [ "$lines" -gt 3 ] && [ "$lines" = "$crlf" ] || fail "the report's $lines lines do not all end with CR LF ($crlf do)"
  grep -q "$name" "$report" || fail "the report does not hold \"$name\" in UTF-8"
else
  fail "telvane.exe wrote no report"
fi
run "$windows/qordump.exe" "$winwork\\data\\profiles.qor" </dev/null >"$work/out" 2>&1
grep -q '"José"' "$work/out" || fail "qordump.exe does not show \"José\" in UTF-8 to a pipe"
if [ "$console" = 1 ]; then
  LC_ALL=C.UTF-8 script -qec "'$wine_run' '$windows/qordump.exe' '$winwork\\data\\profiles.qor'" /dev/null \
    </dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r' >"$work/console"
  grep -q '"José"' "$work/console" || fail "qordump.exe does not show \"José\" on a console"
fi

# A launcher without its program says so and ends with 1.
mkdir -p "$work/alone"
cp "$windows/telvane.com" "$work/alone/"
run "$work/alone/telvane.com" --version </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] || fail "a launcher without telvane.exe ended with $status, not 1"
grep -q "cannot start .*telvane.exe" "$work/err" || fail "a launcher without telvane.exe said: $(cat "$work/err")"

[ "$failures" = 0 ] && echo "telvane.exe, telvane.com and qordump.exe behave as a console and a script expect"
exit $((failures > 0))
