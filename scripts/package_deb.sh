#!/usr/bin/env bash
# package_deb.sh [BUILD_DIR]: builds the game (alone, in build-deb, unless an
# existing build directory is named) and makes the Debian package
# BUILD_DIR/brenk_<version>_amd64.deb: the game in /usr/games, its menu entry,
# icons and manual page, the copyright file (packaging/copyright) and the
# changelog; dependencies found by dpkg-shlibdeps. tests/package/ holds it to
# lintian.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/toolchain.sh"
ensure_setup
if [ -n "${1:-}" ]; then
  build=$(cd "$1" && pwd)
else
  build="$root/build-deb"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENK_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target brenk brenk_package_files
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/brenk_*_amd64.deb
