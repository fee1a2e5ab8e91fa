#!/usr/bin/env bash
# package_web.sh: builds the page (scripts/build_web.sh) and makes
# build-web/brenk-<version>-web.zip: index.html, brenk.js, brenk.wasm, icon.png
# and the pictures of the moves the page shows, at the top of the archive, as
# game portals take them, with LICENSE.txt (scripts/licence_text.sh); any static file server serves the
# unpacked folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-web"
"$root/scripts/build_web.sh"
version=$(sed -n 's/^project(brenk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
page_files=(index.html brenk.js brenk.wasm icon.png hop.gif row.gif climb.gif)
zip_file="$out/brenk-$version-web.zip"
rm -f "$zip_file"
"$root/scripts/licence_text.sh" web >"$out/LICENSE.txt"
(cd "$out" && zip -q -9 -X "$zip_file" "${page_files[@]}" LICENSE.txt)
raw=0
gz=0
for f in "${page_files[@]}"; do
  raw=$((raw + $(stat -c %s "$out/$f")))
  gz=$((gz + $(gzip -9 -c "$out/$f" | wc -c)))
done
echo "$zip_file: $(stat -c %s "$zip_file") bytes; the page: $raw bytes, $gz bytes gzip-compressed"
