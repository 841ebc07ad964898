# Shared helpers of the scripts in this folder. Source it; do not run it.

# Installs the Debian packages of a list in this folder (default: packages)
# that are missing. Installs nothing when all are present; uses sudo only
# when not root. A name:i386 adds the i386 architecture to dpkg first when it
# is not there yet.
ensure_packages() {
  local list_file=${1:-packages} list missing=() p
  list=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$(dirname "${BASH_SOURCE[0]}")/$list_file")
  for p in $list; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local keep=()
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    dpkg --print-foreign-architectures | grep -qx i386 || "${sudo[@]}" dpkg --add-architecture i386
    # The i386 libraries only: apt must not take unixodbc:i386, which would
    # replace the amd64 unixodbc (a trailing "-" forbids the package).
    keep=(unixodbc:i386-)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" "${keep[@]}"
}

# Installs the Debian package `package` when no command `command` is there
# (one that came another way, such as npm with Node.js, is kept).
ensure_command() {
  command -v "$1" >/dev/null && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing missing package: $2"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$2"
}

# Configures and builds the tree into the folder given (default build/), with
# $TELVANE_JOBS jobs (default: one per processor).
build_tree() {
  local dir=${1:-build}; shift || true
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "${TELVANE_JOBS:-$(nproc)}"
}

# The Windows build folder of an architecture (x86_64, i686).
windows_build_dir() {
  case "$1" in
    x86_64) echo build-windows ;;
    i686) echo build-windows32 ;;
    *) echo "unknown Windows architecture $1" >&2; return 2 ;;
  esac
}

# Cross-builds each architecture given into its folder and runs its tests
# under Wine, one Wine server per prefix kept running for the whole suite.
# The Linux tree (build/) is built first: the Windows program repeats its
# end-to-end runs and compares the stores (tests/windows/same_bytes.sh).
test_windows_builds() {
  local arch dir status=0
  build_tree build
  for arch in "$@"; do
    dir=$(windows_build_dir "$arch")
    build_tree "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$arch.cmake -DTELVANE_LINUX_BUILD="$PWD/build"
    # One server for the suite, its services started before the first test.
    WINEPREFIX="$PWD/$dir/wineprefix" wineserver -p5 >/dev/null 2>&1 &
    "$dir/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
    ctest --test-dir "$dir" --output-on-failure -j "${TELVANE_JOBS:-$(nproc)}" || status=1
    WINEPREFIX="$PWD/$dir/wineprefix" wineserver -k 2>/dev/null || true
  done
  return $status
}
