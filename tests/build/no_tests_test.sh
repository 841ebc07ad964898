#!/bin/sh
# Configures the source tree $1 into $2 with the tests and the benchmark off
# and GoogleTest made unfindable, and checks that no test and no benchmark
# program is in it. $3 and $4: the C and C++ compilers of the tree under test.
set -eu
src=$1
tree=$2
fail() { echo "no_tests_test: $*" >&2; exit 1; }

rm -rf "$tree"
cmake -S "$src" -B "$tree" -DTELVANE_BUILD_TESTS=OFF -DTELVANE_BUILD_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_C_COMPILER="$3" -DCMAKE_CXX_COMPILER="$4" \
  >"$tree.log" 2>&1 || { cat "$tree.log" >&2; fail "the tree did not configure"; }
# The targets, whatever the generator: each has its folder NAME.dir.
has() { grep -q "/$1[.]dir\$" "$tree/CMakeFiles/TargetDirectories.txt"; }
for t in telvane qordump telvane_store telvane_convert; do
  has "$t" || fail "no target $t"
done
for t in run_tests db_tests telvane_test_support telvane_bench telvane_floor; do
  if has "$t"; then fail "the target $t is there"; fi
done
[ ! -f "$tree/CTestTestfile.cmake" ] || fail "ctest files were made"
rm -rf "$tree" "$tree.log"
echo "configured without GoogleTest: the program, qordump, no tests, no benchmark"
