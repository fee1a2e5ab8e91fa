#!/usr/bin/env bash
# package_windows.sh: builds the Windows game (scripts/build_windows.sh) and
# makes build-windows/brenk-<version>-windows-x86_64.zip: brenk.exe, a
# README for players, LICENSE.txt (scripts/licence_text.sh) and "Race your
# best.cmd" (the game with --ghosts), in a folder Brenk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-windows"
BRENK_WINDOWS_TESTS=${BRENK_WINDOWS_TESTS:-OFF} "$root/scripts/build_windows.sh"
version=$(sed -n 's/^project(brenk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
stage="$out/zip/Brenk"
rm -rf "$out/zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/brenk.exe" "$out/brenk.exe"
sed 's/$/\r/' "$root/packaging/README-windows.txt" >"$stage/README.txt" # Notepad's line ends
"$root/scripts/licence_text.sh" windows | sed 's/$/\r/' >"$stage/LICENSE.txt"
cp "$root/packaging/race-your-best.cmd" "$stage/Race your best.cmd"         # brenk.exe --ghosts
zip_file="$out/brenk-$version-windows-x86_64.zip"
rm -f "$zip_file"
(cd "$out/zip" && zip -q -9 -X -r "$zip_file" Brenk)
echo "$zip_file: $(stat -c %s "$zip_file") bytes"
