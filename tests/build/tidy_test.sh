#!/bin/sh
# scripts/tidy over a build of one file written here, which calls a function
# of its header: clean, then checked again only when the header changed, so
# that a fault the header's change makes in the file is found and named.
# $1: the source root; $2: a folder of the test's own (made anew); $3: the
# C++ compiler.
set -eu
root=$1
dir=$2
cxx=$3
fail() { echo "tidy_test: $*" >&2; exit 1; }

rm -rf "$dir"
mkdir -p "$dir/src" "$dir/obj" "$dir/build"
printf '#include <string>\nstd::string Name();\n' >"$dir/src/probe.h"
cat >"$dir/src/probe.cpp" <<'CPP'
#include <cstddef>

#include "probe.h"

std::size_t NameLength() {
  const std::string name = Name();
  return name.size();
}
CPP
cat >"$dir/build/compile_commands.json" <<JSON
[
{
  "directory": "$dir/obj",
  "command": "$cxx -std=c++20 -o probe.o -c $dir/src/probe.cpp",
  "file": "$dir/src/probe.cpp"
}
]
JSON
# As the build compiles it: the object and the dependency file beside it.
compile() { (cd "$dir/obj" && "$cxx" -std=c++20 -MD -MF probe.o.d -o probe.o -c "$dir/src/probe.cpp"); }
compile
"$root/scripts/tidy" --part 1/1 "$dir/build" >"$dir/out" 2>&1 || fail "a clean file failed: $(cat "$dir/out")"
verdict=$(ls "$dir/build/tidy-clean/"* 2>/dev/null) || fail "no verdict kept for the clean file"
before=$(stat -c %y "$verdict")
"$root/scripts/tidy" --part 1/1 "$dir/build" >"$dir/out" 2>&1 || fail "the unchanged file failed: $(cat "$dir/out")"
[ "$(stat -c %y "$verdict")" = "$before" ] || fail "the unchanged file was checked again"

# The header now hands out a reference: the copy in the file is needless.
printf '#include <string>\nconst std::string& Name();\n' >"$dir/src/probe.h"
compile
if "$root/scripts/tidy" --part 1/1 "$dir/build" >"$dir/out" 2>&1; then
  fail "the copy after the header's change was not found"
fi
grep -q "^$dir/src/probe.cpp:6:[0-9]*: error: .*\[performance-unnecessary-copy-initialization" "$dir/out" ||
  fail "the finding is not named: $(cat "$dir/out")"
grep -q "^scripts/tidy: clang-tidy found the faults above" "$dir/out" || fail "no closing line: $(cat "$dir/out")"
[ ! -e "$verdict" ] || fail "the verdict of the clean file was kept"
rm -rf "$dir"
echo "scripts/tidy checks a file again when its header changed and names the finding"
