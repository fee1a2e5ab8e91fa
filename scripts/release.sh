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
# (build-windows/deps); what the export builds of them is taken back.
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
# What the export built for itself is kept for the next time (not through a
# .deps that is a link to another tree's).
take_back() { # the cache's path in the tree
  if [ ! -L "$src/$1" ] && [ -f "$src/$1/.versions" ]; then
    rm -rf "${root:?}/$1"
    mkdir -p "$(dirname "$root/$1")"
    mv "$src/$1" "$root/$1"
  fi
}
take_back build-windows/deps
[ -L "$root/.deps" ] || take_back .deps/web-prefix

files=("brenk-$version-windows-x86_64.zip" "brenk_${version}_amd64.deb" "brenk-$version-web.zip")
# Each download carries the licences.
holds() { # what, the listing, the pattern of the file's line
  grep -q "$3" <<<"$2" || { echo "release: $1 has no licence file" >&2; exit 1; }
}
holds "the Windows zip" "$(python3 -m zipfile -l "$src/build-windows/${files[0]}")" '^Brenk/LICENSE.txt '
holds "the Debian package" "$(dpkg-deb -c "$src/build-deb/${files[1]}")" ' ./usr/share/doc/brenk/copyright$'
holds "the web zip" "$(python3 -m zipfile -l "$src/build-web/${files[2]}")" '^LICENSE.txt '
rm -rf "$root/dist"
mkdir -p "$root/dist"
cp "$src/build-windows/${files[0]}" "$src/build-deb/${files[1]}" "$src/build-web/${files[2]}" "$root/dist/"
(cd "$root/dist" && sha256sum "${files[@]}" >SHA256SUMS)
echo "release: dist/ after $((SECONDS - started)) s:"
(cd "$root/dist" && ls -l "${files[@]}" SHA256SUMS && cat SHA256SUMS)
