#!/bin/sh
# scripts/format over two files written here: --check names the unformatted
# one, not the other, says how to fix it and fails; formatting it fixes it.
# $1: the source root; $2: a folder of the test's own (made anew).
set -eu
root=$1
dir=$2
fail() { echo "format_test: $*" >&2; exit 1; }

rm -rf "$dir"
mkdir -p "$dir"
printf 'int Answer() { return 42; }\n' >"$dir/formatted.cpp"
printf '#include <vector>\n#include <string>\nint  Answer( ){return 42;}\n' >"$dir/messy.cpp"

if "$root/scripts/format" --check "$dir/formatted.cpp" "$dir/messy.cpp" 2>"$dir/out"; then
  fail "--check passed an unformatted file"
fi
grep -q "^1 file(s) not formatted" "$dir/out" || fail "no count: $(cat "$dir/out")"
grep -q "^  $dir/messy.cpp\$" "$dir/out" || fail "the unformatted file is not named: $(cat "$dir/out")"
! grep -q "formatted.cpp" "$dir/out" || fail "the formatted file is named: $(cat "$dir/out")"
grep -q "scripts/format" "$dir/out" || fail "no command to fix it: $(cat "$dir/out")"

"$root/scripts/format" "$dir/messy.cpp"
[ "$(cat "$dir/messy.cpp")" = "$(printf '#include <string>\n#include <vector>\nint Answer() { return 42; }')" ] ||
  fail "formatted as: $(cat "$dir/messy.cpp")"
"$root/scripts/format" --check "$dir/formatted.cpp" "$dir/messy.cpp" ||
  fail "--check refused the files it formatted"
rm -rf "$dir"
echo "scripts/format names the unformatted file and formats it"
