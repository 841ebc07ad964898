#!/bin/sh
# Installs the component "tools" of the build tree $1 into a fresh folder:
# qordump into bin/ and its manual $2 (tools/qordump.md) into
# share/doc/telvane/, nothing else; the installed tool runs and tells its usage.
set -eu
build=$(cd "$1" && pwd)
manual=$2
prefix=$build/install-tools-test
fail() { echo "install_test: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --component tools --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/qordump" ] || fail "the component tools did not install bin/qordump"
doc=$prefix/share/doc/telvane/qordump.md
[ -f "$doc" ] || fail "the component tools did not install $doc"
cmp -s "$doc" "$manual" || fail "$doc is not $manual"
others=$(cd "$prefix" && find . -type f ! -path ./bin/qordump ! -path ./share/doc/telvane/qordump.md)
[ -z "$others" ] || fail "the component tools installed more than qordump and its manual: $others"
"$prefix/bin/qordump" --help >"$prefix/help" || fail "the installed qordump --help failed"
grep -q '^Usage: qordump' "$prefix/help" || fail "no usage from the installed qordump: $(cat "$prefix/help")"
rm -rf "$prefix"
echo "tools: bin/qordump and share/doc/telvane/qordump.md"
