#!/usr/bin/env bash
# licence_text.sh windows|web: prints the LICENSE.txt that goes into that
# download: our licence, then the notices of every library built into it:
# those of the Linux build (packaging/copyright, the Debian package's copyright
# file) and the runtime of that build's compiler, from the copyright files of
# the Debian packages it comes from (installed with the compiler).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?windows or web}
case "$target" in
  windows)
    what="brenk.exe"
    holds=holds
    runtime_docs=(/usr/share/doc/mingw-w64-common/copyright /usr/share/doc/gcc-mingw-w64-base/copyright)
    runtime_note="brenk.exe also holds the runtime of MinGW-w64 (its C runtime and winpthreads: the ZPL 2.1,
public domain and permissive licences below) and of GCC (libgcc and libstdc++: the GPL 3 with the
GCC Runtime Library Exception, which sets no condition on a game compiled with them). Their notices
follow, from Debian's packages mingw-w64-common and gcc-mingw-w64-base."
    ;;
  web)
    what="brenk.js and brenk.wasm"
    holds=hold
    runtime_docs=(/usr/share/doc/emscripten/copyright)
    runtime_note="The page uses Emscripten's GLFW for the browser, not GLFW itself, and holds Emscripten's
runtime: its JavaScript glue and system libraries (the MIT or University of Illinois/NCSA licence),
musl's C library (MIT), LLVM's libc++, libc++abi and compiler-rt (the Apache 2.0 licence with the
LLVM exception, or MIT and NCSA) and dlmalloc (public domain). Their notices follow, from Debian's
package emscripten, which covers all of Emscripten."
    ;;
  *)
    echo "licence_text.sh: windows or web, not $target" >&2
    exit 2
    ;;
esac
for f in "${runtime_docs[@]}"; do
  [ -f "$f" ] || { echo "licence_text.sh: $f is missing (is the compiler installed?)" >&2; exit 1; }
done

cat <<TEXT
Brenk $(sed -n 's/^project(brenk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

Brenk's code, levels, sounds and pictures are under the zlib licence:

$(cat "$root/LICENSE")


==== The libraries built into $what

$what $holds raylib and the parts of its bundled libraries the game uses,
GLFW and nlohmann-json, under the licences that follow (the copyright
file of the Debian package).

$(cat "$root/packaging/copyright")


==== The compiler's runtime

$runtime_note
TEXT
for f in "${runtime_docs[@]}"; do
  printf '\n---- %s\n\n' "$f"
  cat "$f"
done
