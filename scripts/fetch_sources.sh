#!/usr/bin/env bash
# fetch_sources.sh DIR GLFW_VERSION RAYLIB_VERSION: fetches Debian's source
# packages of GLFW and raylib and unpacks them into DIR/glfw and DIR/raylib,
# raylib with our patches (scripts/patches) applied; prints the raylib version
# taken (the newest 6.x when the pinned one is gone).
#
# The sources come through a private sources list and private state, so the
# machine's own apt configuration is never touched. The archive address is
# taken from the machine's own Debian source entry; apt checks every file
# against Debian's signed indices. The checked files are kept in
# .deps/sources, so the Linux set-up and the Windows build fetch them once.
set -euo pipefail
# raylib_patch_files: our changes to raylib.
source "$(dirname "$0")/toolchain.sh"
dir=$1
glfw_version=$2
raylib_version=$3
root=$(cd "$(dirname "$0")/.." && pwd)
cache="$root/.deps/sources"
# The raylib version taken for this pinned one, once fetched.
taken="$cache/raylib-for-$raylib_version"

dsc() { echo "$cache/$1_${2#*:}.dsc"; } # package version: its .dsc (no epoch in the name)

if [ -f "$taken" ] && [ -f "$(dsc glfw3 "$glfw_version")" ] && [ -f "$(dsc raylib "$(cat "$taken")")" ]; then
  raylib_version=$(cat "$taken")
  echo "fetch_sources: GLFW $glfw_version and raylib $raylib_version already fetched" >&2
else
  # A cache this user cannot write to (made by root) leaves the files in DIR.
  mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache="$dir/src"
  mkdir -p "$cache" "$dir/apt/lists/partial"
  mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  if [ -z "$mirror" ]; then
    mirror=$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list 2>/dev/null || true)
  fi
  [ -n "$mirror" ] || { echo "fetch_sources: cannot find the Debian archive in the apt configuration" >&2; exit 1; }
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "deb-src [signed-by=$keyring] $mirror trixie main"
    echo "deb-src [signed-by=$keyring] $mirror sid main"
  } > "$dir/apt/sources.list"
  # Unstable's index is signed to be fresh for a week only; a mirror that
  # serves a snapshot of the archive is older than that. Its signature is
  # checked all the same.
  apt_opts=(-o "Dir::Etc::SourceList=$dir/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
            -o "Dir::State::Lists=$dir/apt/lists" -o "Acquire::Check-Valid-Until=false")
  apt-get "${apt_opts[@]}" update -q >&2

  pinned=$raylib_version
  if ! apt-cache "${apt_opts[@]}" showsrc raylib | grep -qx "Version: $raylib_version"; then
    newest=$(apt-cache "${apt_opts[@]}" showsrc raylib | awk '/^Version: 6\./ {print $2}' | sort -V | tail -n 1)
    [ -n "$newest" ] || { echo "fetch_sources: no raylib 6.x source offered" >&2; exit 1; }
    echo "fetch_sources: raylib $raylib_version is no longer offered; taking $newest" >&2
    raylib_version=$newest
  fi
  (cd "$cache" && apt-get "${apt_opts[@]}" source --download-only "glfw3=$glfw_version" "raylib=$raylib_version" >&2)
  echo "$raylib_version" > "$cache/raylib-for-$pinned"
fi

rm -rf "$dir/glfw" "$dir/raylib"
mkdir -p "$dir"
dpkg-source --no-check -x "$(dsc glfw3 "$glfw_version")" "$dir/glfw" >/dev/null
dpkg-source --no-check -x "$(dsc raylib "$raylib_version")" "$dir/raylib" >/dev/null
# Our changes to raylib.
while read -r patch_file; do
  patch -p1 --quiet --forward -d "$dir/raylib" <"$patch_file" >&2 ||
    { echo "fetch_sources: $patch_file does not apply to raylib $raylib_version" >&2; exit 1; }
done < <(raylib_patch_files)
echo "$raylib_version"
