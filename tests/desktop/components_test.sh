#!/bin/sh
# The program without Qt, and the two install components of the build tree
# $1, whose module is installed as $2 under the prefix: "terminal" installs the program alone, which links no Qt library and,
# asked for the desktop, says in one line where it looked for the module;
# "desktop" adds the module where the installed program finds it.
set -eu
build=$(cd "$1" && pwd)
module=$2
prefix=$build/install-components-test
fail() { echo "components_test: $*" >&2; exit 1; }

if ldd "$build/telvane" | grep -i 'libQt'; then
  fail "$build/telvane links Qt libraries (above)"
fi

rm -rf "$prefix"
cmake --install "$build" --component terminal --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/telvane" ] || fail "the component terminal did not install bin/telvane"
others=$(cd "$prefix" && find . -type f ! -path ./bin/telvane)
[ -z "$others" ] || fail "the component terminal installed more than the program: $others"
if ldd "$prefix/bin/telvane" | grep -i 'libQt'; then
  fail "the installed program links Qt libraries (above)"
fi

# The empty run (no morlex.ini) with the desktop asked for but no display:
# the module, when found, finds no window system and the terminal is used
# without a word about the module.
run() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY TELVANE_UI=desktop XDG_CONFIG_HOME="$prefix/no-config" \
    "$prefix/bin/telvane" </dev/null >"$prefix/out" 2>"$prefix/err" || status=$?
  [ "$status" = 1 ] || fail "the installed program exited with $status, not 1: $(cat "$prefix/err")"
  grep -q 'morlex.ini does not exist' "$prefix/err" || fail "no box about morlex.ini: $(cat "$prefix/err")"
}

run
line="telvane: no desktop module was found at $prefix/bin/telvane-desktop.so nor at $prefix/$module ("
head -n 1 "$prefix/err" | grep -qF "$line" \
  || fail "without the module the first line is not about it: $(head -n 1 "$prefix/err")"

cmake --install "$build" --component desktop --prefix "$prefix" >/dev/null
[ -f "$prefix/$module" ] || fail "the component desktop did not install $prefix/$module"
run
if grep 'telvane: ' "$prefix/err"; then
  fail "the installed program did not take the installed module (above)"
fi
echo "terminal: $prefix/bin/telvane without Qt; desktop: $prefix/$module, found"
