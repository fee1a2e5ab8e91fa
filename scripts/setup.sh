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

# Source packages come through a private sources list and private state, so
# the machine's own apt configuration is never touched. The archive address is
# taken from the machine's own Debian source entry.
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/src"
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
if [ -z "$mirror" ]; then
  mirror=$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list 2>/dev/null || true)
fi
[ -n "$mirror" ] || { echo "setup: cannot find the Debian archive in the apt configuration" >&2; exit 1; }
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
{
  echo "deb-src [signed-by=$keyring] $mirror trixie main"
  echo "deb-src [signed-by=$keyring] $mirror sid main"
} > "$work/apt/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$work/apt/lists")
apt-get "${apt_opts[@]}" update -q

if ! apt-cache "${apt_opts[@]}" showsrc raylib | grep -qx "Version: $raylib_version"; then
  newest=$(apt-cache "${apt_opts[@]}" showsrc raylib | awk '/^Version: 6\./ {print $2}' | sort -V | tail -n 1)
  [ -n "$newest" ] || { echo "setup: no raylib 6.x source offered" >&2; exit 1; }
  echo "setup: raylib $raylib_version is no longer offered; taking $newest"
  raylib_version=$newest
  want="glfw $glfw_version raylib $raylib_version"
fi

cd "$work/src"
apt-get "${apt_opts[@]}" source --download-only "glfw3=$glfw_version" "raylib=$raylib_version"
dpkg-source --no-check -x glfw3_*.dsc glfw >/dev/null
dpkg-source --no-check -x raylib_*.dsc raylib >/dev/null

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
