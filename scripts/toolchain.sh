# shellcheck shell=bash disable=SC2034 # the names are for the scripts that source this
# toolchain.sh: sourced by the scripts. The one place that names the Debian
# packages the scripts install and the commands they then run from them, so
# the set-up and the scripts cannot drift apart.

# GLFW and raylib: Debian's source packages (scripts/fetch_sources.sh), built
# for Linux by setup.sh, for Windows by build_windows.sh and (raylib only) for
# the web by build_web.sh.
glfw_version="3.4-3"      # from the Debian 13 source index
raylib_version="6.0+ds-2" # from the Debian unstable source index

# Our changes to raylib's sources, scripts/patches/raylib-*.patch, applied by
# fetch_sources.sh to every raylib tree it unpacks. The built prefixes' stamps
# name them by raylib_patch_id, so a changed patch builds raylib again.
raylib_patch_files() { ls "$(dirname "${BASH_SOURCE[0]}")"/patches/raylib-*.patch | LC_ALL=C sort; }
raylib_patch_id() { raylib_patch_files | xargs cat | sha256sum | cut -c1-12; }

# clang for the fuzz targets (libFuzzer): Debian 12's clang, called by its
# versioned name (an unversioned clang comes only with another package).
clang_version=14
fuzz_cc=clang-$clang_version
fuzz_cxx=clang++-$clang_version

# What setup.sh installs on a minimal Debian 12, and what calls for it.
packages=(
  # the build: compilers, CMake, dpkg-source for the GLFW and raylib sources,
  # patch for our changes to raylib, git for the release's export
  build-essential cmake pkg-config dpkg-dev patch git
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libxext-dev
  libgl1-mesa-dev libegl1-mesa-dev libgl1-mesa-dri
  libasound2-dev libpulse-dev zlib1g-dev nlohmann-json3-dev
  # the tests, the benchmarks, the layout check, the fuzz targets
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  "clang-$clang_version" "libclang-rt-$clang_version-dev"
  # the end-to-end tests: X server, input, screenshots, sound server, recording
  xvfb xauth xdotool x11-utils imagemagick pulseaudio pulseaudio-utils sox
  # the Debian package (CPackDeb runs file) and its check, scripts/sound_report.sh
  file lintian python3
)

# What the Windows build (build_windows.sh) adds: MinGW-w64, zlib for it, zip.
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev zip)
# What its tests (test_windows.sh) add.
wine_packages=(wine wine64)
# What the web build (build_web.sh) and its tests (test_web.sh) add:
# Emscripten and its optimiser, Node.js, and Chromium driven through its
# DevTools protocol.
web_packages=(emscripten binaryen nodejs chromium python3-websocket cmake dpkg-dev g++ nlohmann-json3-dev zip
  imagemagick)

# The named packages that are not installed, one a line, from one dpkg query.
missing_packages() {
  local installed p
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '/install ok installed$/ {print $1}' || true)
  for p in "$@"; do
    grep -qx "$p" <<<"$installed" || echo "$p"
  done
}

# Installs the named packages that are missing, as root or else through
# $install_sudo (default sudo); the package lists are refreshed only when apt
# cannot find the packages without. Returns nonzero when they cannot be installed.
install_packages() {
  local need sudo_cmd=()
  mapfile -t need < <(missing_packages "$@")
  [ ${#need[@]} -gt 0 ] || return 0
  # shellcheck disable=SC2206 # a command and its options
  [ "$(id -u)" = 0 ] || sudo_cmd=(${install_sudo:-sudo})
  echo "installing ${need[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" ||
    { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
      "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"; }
}

# Runs scripts/setup.sh (as root, or through sudo) unless nothing is missing,
# which one package query tells without root.
ensure_setup() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  if "$root/scripts/setup.sh" --check; then
    echo "$(basename "$0"): nothing to install, set-up skipped"
  elif [ "$(id -u)" = 0 ]; then
    "$root/scripts/setup.sh"
  elif command -v sudo >/dev/null; then
    echo "$(basename "$0"): the set-up needs root: asking sudo"
    sudo "$root/scripts/setup.sh"
  else
    echo "$(basename "$0"): the set-up (scripts/setup.sh) needs root, and there is no sudo here:" \
      "run scripts/setup.sh in a root shell (su -), then this again" >&2
    return 1
  fi
}

# What scripts/play.sh builds, the players' build: scripts/test.sh builds the
# same and starts it to its title.
play_build_dir=build
play_cmake_args=(-DCMAKE_BUILD_TYPE=Release -DBRENK_TESTS=OFF)
