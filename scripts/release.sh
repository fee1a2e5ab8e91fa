#!/usr/bin/env bash
# release.sh: makes a release: the Windows zip, the Debian package and the web
# zip of the version in CMakeLists.txt's project(), each built from a clean
# export of the committed tree (HEAD, in build-release/src), into dist/ with
# their SHA256SUMS. Refuses when the working tree has uncommitted changes,
# which the downloads would not hold, or when packaging/changelog has no entry
# for the version. Installs what the builds need first, as the three package
# scripts do (as root, or through sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

version=$(sed -n 's/^project(brenk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt's project()" >&2; exit 1; }
changelog_version=$(sed -n '1s/^brenk (\([^)]*\)).*/\1/p' packaging/changelog)
if [ "$changelog_version" != "$version" ]; then
  echo "release: the version is $version but packaging/changelog's last entry is $changelog_version:" >&2
  echo "release: add an entry for $version at its top" >&2
  exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: the working tree has uncommitted changes, which a release would not hold:" >&2
  git status --short --untracked-files=no >&2
  echo "release: commit or stash them first" >&2
  exit 1
fi

started=$SECONDS
work="$root/build-release"
src="$work/src"
rm -rf "$work"
mkdir -p "$src"
git archive --format=tar HEAD | tar -x -C "$src"
echo "release: brenk $version from $(git rev-parse --short HEAD), exported into build-release/src"

# The libraries built once from Debian's sources are taken from the working
# tree where it has them: GLFW and raylib for Linux (.deps/prefix, set up
# first) and for the web (.deps/web-prefix), those for Windows
# (build-windows/deps, which is also taken back when built here).
source scripts/toolchain.sh
ensure_setup
mkdir -p "$src/.deps" "$src/build-windows"
share() { # the cache's path in the tree
  if [ -f "$root/$1/.versions" ]; then ln -s "$root/$1" "$src/$1"; fi
}
share .deps/prefix
share .deps/web-prefix
share build-windows/deps
ln -s "$root/.deps/sources" "$src/.deps/sources"

"$src/scripts/package_deb.sh"
"$src/scripts/package_windows.sh"
"$src/scripts/package_web.sh"
if [ ! -L "$src/build-windows/deps" ] && [ -f "$src/build-windows/deps/.versions" ]; then
  rm -rf "$root/build-windows/deps"
  mkdir -p "$root/build-windows"
  mv "$src/build-windows/deps" "$root/build-windows/deps"
fi

files=("brenk-$version-windows-x86_64.zip" "brenk_${version}_amd64.deb" "brenk-$version-web.zip")
# Each download carries the licences.
python3 -m zipfile -l "$src/build-windows/${files[0]}" | grep -q '^Brenk/LICENSE.txt ' ||
  { echo "release: the Windows zip has no Brenk/LICENSE.txt" >&2; exit 1; }
python3 -m zipfile -l "$src/build-web/${files[2]}" | grep -q '^LICENSE.txt ' ||
  { echo "release: the web zip has no LICENSE.txt" >&2; exit 1; }
dpkg-deb -c "$src/build-deb/${files[1]}" | grep -q ' ./usr/share/doc/brenk/copyright$' ||
  { echo "release: the Debian package has no copyright file" >&2; exit 1; }
rm -rf "$root/dist"
mkdir -p "$root/dist"
cp "$src/build-windows/${files[0]}" "$src/build-deb/${files[1]}" "$src/build-web/${files[2]}" "$root/dist/"
(cd "$root/dist" && sha256sum "${files[@]}" >SHA256SUMS)
echo "release: dist/ after $((SECONDS - started)) s:"
(cd "$root/dist" && ls -l "${files[@]}" SHA256SUMS && cat SHA256SUMS)
