#!/usr/bin/env bash
# Installs everything Brenk needs on a fresh Debian 12 machine, as root.
# Safe to run again: packages already present are kept, and the raylib/GLFW
# builds are skipped when the local prefix already holds the pinned versions.
# setup.sh --check answers, without root and without installing, whether
# anything is missing (exit 0: nothing is).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$root/.deps/prefix"
work="$root/.deps/work"

glfw_version="3.4-3"      # from the Debian 13 source index
raylib_version="6.0+ds-2" # from the Debian unstable source index

packages=(
  build-essential cmake pkg-config dpkg-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libxext-dev
  libgl1-mesa-dev libegl1-mesa-dev libgl1-mesa-dri
  libasound2-dev libpulse-dev zlib1g-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick pulseaudio pulseaudio-utils sox
)

# Packages not installed yet, from one dpkg query.
missing_packages() {
  local installed
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/install ok installed$/ {print $1}' || true)
  for p in "${packages[@]}"; do
    grep -qx "$p" <<<"$installed" || echo "$p"
  done
}

stamp="$prefix/.versions"
want="glfw $glfw_version raylib $raylib_version"
deps_built() { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; }

# --check: whether anything is missing, without installing or needing root.
if [ "${1:-}" = "--check" ]; then
  [ -z "$(missing_packages)" ] && deps_built
  exit
fi

mapfile -t need_install < <(missing_packages)
if [ ${#need_install[@]} -gt 0 ]; then
  echo "setup: installing ${need_install[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${need_install[@]}"
fi

if deps_built; then
  echo "setup: raylib and GLFW already built ($want)"
  exit 0
fi

# Debian's source packages of GLFW and raylib, fetched and checked by apt
# (scripts/fetch_sources.sh); the raylib taken may be a newer 6.x.
rm -rf "$work"
raylib_version=$("$root/scripts/fetch_sources.sh" "$work" "$glfw_version" "$raylib_version")
want="glfw $glfw_version raylib $raylib_version"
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
echo "setup: built $want into .deps/prefix"
