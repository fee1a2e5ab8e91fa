#!/usr/bin/env bash
# build_windows.sh: cross-compiles Brenk for 64-bit Windows into build-windows/:
# brenk.exe, brenk-sim.exe and brenk_tests.exe, static executables that need
# no DLL beside them. Installs MinGW-w64 first when it is missing (as root, or
# through sudo), and builds GLFW and raylib for Windows from the same Debian
# source packages as scripts/setup.sh, into build-windows/deps (skipped when
# that prefix already holds the same versions). Nothing is built again that
# has not changed: the host's sound generator and the copied JSON headers
# keep their times.
#
# BRENK_WINDOWS_TESTS=OFF builds the game alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-windows"
prefix="$out/deps"
jobs=$(nproc)

# The versions of GLFW and raylib, the package lists, install_packages.
source "$root/scripts/toolchain.sh"
install_packages "${windows_packages[@]}" cmake dpkg-dev libgtest-dev nlohmann-json3-dev

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# Static C and C++ runtimes and winpthreads: nothing beside brenk.exe but
# what every Windows has.
static_link="-static -static-libgcc -static-libstdc++"
# The same floating point as the Linux build: SSE2 (the x86-64 baseline), no
# contraction into fused multiply-adds.
fp_flags="-ffp-contract=off -fno-fast-math"

# The stamp names the versions asked for (a newer raylib may have been taken).
stamp="$prefix/.versions"
want="glfw $glfw_version raylib $raylib_version patches $(raylib_patch_id)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  echo "build_windows: GLFW, raylib and GoogleTest for Windows already built ($want)"
else
  work="$out/deps-work"
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  raylib_taken=$("$root/scripts/fetch_sources.sh" "$work" "$glfw_version" "$raylib_version")
  cmake -S "$work/glfw" -B "$work/glfw-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$fp_flags" \
    -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF >/dev/null
  cmake --build "$work/glfw-build" -j "$jobs" >/dev/null
  cmake --install "$work/glfw-build" >/dev/null
  cmake -S "$work/raylib" -B "$work/raylib-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBRENK_FIND_ROOT="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$fp_flags" -DBUILD_SHARED_LIBS=OFF -DBUILD_EXAMPLES=OFF \
    -DPLATFORM=Desktop -DUSE_EXTERNAL_GLFW=ON -DOPENGL_VERSION=3.3 >/dev/null
  cmake --build "$work/raylib-build" -j "$jobs" >/dev/null
  cmake --install "$work/raylib-build" >/dev/null
  # GoogleTest for the Windows unit tests, from the source Debian ships with libgtest-dev.
  cmake -S /usr/src/googletest -B "$work/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work/gtest-build" -j "$jobs" >/dev/null
  cmake --install "$work/gtest-build" >/dev/null
  echo "$want" > "$stamp"
  rm -rf "$work"
  echo "build_windows: built glfw $glfw_version raylib $raylib_taken for Windows into build-windows/deps"
fi

# nlohmann-json is headers only: Debian's copy serves, placed in our prefix so
# that the cross build does not search the build machine's /usr/include.
# Copied with its times, and only when it differs: nothing is rebuilt for it.
copy_tree() { # from to
  diff -rq "$1" "$2" >/dev/null 2>&1 && return 0
  rm -rf "$2"
  mkdir -p "$(dirname "$2")"
  cp -a "$1" "$2"
}
copy_tree /usr/include/nlohmann "$prefix/include/nlohmann"
copy_tree /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"

# The sound clips are made by the generator built for this machine: the
# Windows build embeds the same bytes as the Linux build. Built again only
# when a source of it is newer.
host="$out/host"
soundgen="$host/brenk-soundgen"
mkdir -p "$host"
if [ ! -x "$soundgen" ] || [ -n "$(find "$root/assets/sounds" -newer "$soundgen" -name '*.[ch]pp' -print -quit)" ]; then
  g++ -std=c++20 -O2 -Wall -Wextra -Werror $fp_flags "$root"/assets/sounds/*.cpp -o "$soundgen"
fi

cmake -S "$root" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRENK_DEPS="$prefix" -DBRENK_HOST_SOUNDGEN="$host/brenk-soundgen" \
  -DBRENK_FIND_ROOT="$prefix" \
  -DCMAKE_EXE_LINKER_FLAGS="$static_link" -DBRENK_TESTS="${BRENK_WINDOWS_TESTS:-ON}" >/dev/null
cmake --build "$out/build" -j "$jobs"
for exe in brenk brenk-sim brenk_tests; do
  [ -f "$out/build/$exe.exe" ] && cp "$out/build/$exe.exe" "$out/"
done
echo "build_windows: $(cd "$out" && ls -- *.exe | tr '\n' ' ')in build-windows/"
