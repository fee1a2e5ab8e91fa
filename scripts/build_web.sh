#!/usr/bin/env bash
# build_web.sh: builds Brenk for the browser into build-web/: index.html,
# brenk.js and brenk.wasm, a page any static file server can serve; and for
# Node.js brenk-sim.js and brenk-soundgen.js (each with its .wasm), to hold the
# web build's replays and clips to the Linux build's (scripts/test_web.sh).
# Installs Emscripten and what the web tests need first when they are missing
# (as root, or through sudo), and builds raylib for the web from the same
# Debian source package as scripts/setup.sh, into .deps/web-prefix (skipped
# when that prefix already holds the same version).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-web"
prefix="$root/.deps/web-prefix"
jobs=$(nproc)

source "$root/scripts/toolchain.sh"
install_packages "${web_packages[@]}"
# Debian's Emscripten finds its JavaScript modules (acorn) there, whichever Node runs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

stamp="$prefix/.versions"
want="raylib $raylib_version patches $(raylib_patch_id) web"
if ! { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; }; then
  work="$root/.deps/web-work"
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  raylib_version=$("$root/scripts/fetch_sources.sh" "$work" "$glfw_version" "$raylib_version")
  # WebGL 2 (OpenGL ES 3); two GLFW calls Emscripten's GLFW lacks are declared
  # ahead of raylib's sources, and the game links their bodies.
  emcmake cmake -S "$work/raylib" -B "$work/raylib-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPLATFORM=Web -DGRAPHICS=GRAPHICS_API_OPENGL_ES3 \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_EXAMPLES=OFF \
    -DCMAKE_C_FLAGS="-include $root/platform/web/glfw_compat.h" >/dev/null
  cmake --build "$work/raylib-build" -j "$jobs" >/dev/null
  cmake --install "$work/raylib-build" >/dev/null
  echo "$want" > "$stamp"
  rm -rf "$work"
  echo "build_web: built $want into .deps/web-prefix"
fi

# nlohmann-json is headers only: Debian's copy serves, placed in our prefix so
# that the web build does not search the build machine's /usr/include.
rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

# The sound generator built for this machine: the tools embed its clips, and
# the page reserves their sizes (it makes the clips itself, cmake/web.cmake).
host="$out/host"
mkdir -p "$host"
g++ -std=c++20 -O2 -Wall -Wextra -Werror -ffp-contract=off -fno-fast-math "$root"/assets/sounds/*.cpp \
  -o "$host/brenk-soundgen"

emcmake cmake -S "$root" -B "$out/build" -DCMAKE_BUILD_TYPE=Release -DBRENK_DEPS="$prefix" \
  -Dnlohmann_json_DIR="$prefix/share/cmake/nlohmann_json" -DBRENK_HOST_SOUNDGEN="$host/brenk-soundgen" >/dev/null
cmake --build "$out/build" -j "$jobs" --target brenk brenk-sim brenk-soundgen
cp "$out/build/brenk.html" "$out/index.html"
cp "$out/build/brenk.js" "$out/build/brenk.wasm" "$out/"
for tool in brenk-sim brenk-soundgen; do
  cp "$out/build/$tool.js" "$out/build/$tool.wasm" "$out/"
done
cp "$root/assets/icon.png" "$out/icon.png"
# The page shows the three moves as the README does.
cp "$root"/docs/screenshots/{hop,row,climb}.gif "$out/"
echo "build_web: index.html brenk.js brenk.wasm icon.png hop.gif row.gif climb.gif (and brenk-sim.js," \
  "brenk-soundgen.js) in build-web/"
