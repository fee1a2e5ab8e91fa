#!/usr/bin/env bash
# Installs everything Brenk needs on a fresh Debian 12 machine. Installing
# Debian packages needs root: run it in a root shell, or as a user who may use
# sudo (it then asks sudo for the packages alone, or run it with sudo).
# Safe to run again: packages already present are kept, and the raylib/GLFW
# builds are skipped when the local prefix already holds the pinned versions.
# setup.sh --check answers, without root and without installing, whether
# anything is missing (exit 0: nothing is).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$root/.deps/prefix"
work="$root/.deps/work"

# The package list, the versions of GLFW and raylib, missing_packages and
# install_packages.
source "$root/scripts/toolchain.sh"

# The stamp names the versions asked for (a newer raylib may have been taken).
stamp="$prefix/.versions"
want="glfw $glfw_version raylib $raylib_version patches $(raylib_patch_id)"
deps_built() { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; }

# --check: whether anything is missing, without installing or needing root.
if [ "${1:-}" = "--check" ]; then
  [ -z "$(missing_packages "${packages[@]}")" ] && deps_built
  exit
fi

missing=$(missing_packages "${packages[@]}" | tr '\n' ' ')
if [ -n "$missing" ] && [ "$(id -u)" != 0 ]; then
  sudo_cmd=${install_sudo:-sudo}
  if ! command -v "${sudo_cmd%% *}" >/dev/null; then
    echo "setup: these Debian packages must be installed, which needs root: $missing" >&2
    echo "setup: there is no ${sudo_cmd%% *} here: run scripts/setup.sh in a root shell (su -, or su -c scripts/setup.sh)" >&2
    exit 1
  fi
  echo "setup: installing Debian packages needs root: asking ${sudo_cmd%% *}"
fi
install_packages "${packages[@]}"

if deps_built; then
  echo "setup: raylib and GLFW already built ($want)"
  exit 0
fi

# Debian's source packages of GLFW and raylib, fetched and checked by apt
# (scripts/fetch_sources.sh); the raylib taken may be a newer 6.x.
rm -rf "$work"
raylib_taken=$("$root/scripts/fetch_sources.sh" "$work" "$glfw_version" "$raylib_version")
cd "$work"

jobs=$(nproc)
rm -rf "$prefix"
cmake -S glfw -B glfw-build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_WAYLAND=OFF -DGLFW_BUILD_X11=ON \
  -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF >/dev/null
cmake --build glfw-build -j "$jobs" >/dev/null
cmake --install glfw-build >/dev/null

cmake -S raylib -B raylib-build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_EXAMPLES=OFF \
  -DPLATFORM=Desktop -DUSE_EXTERNAL_GLFW=ON -DOPENGL_VERSION=3.3 >/dev/null
cmake --build raylib-build -j "$jobs" >/dev/null
cmake --install raylib-build >/dev/null

echo "$want" > "$stamp"
rm -rf "$work"
echo "setup: built glfw $glfw_version raylib $raylib_taken into .deps/prefix"
