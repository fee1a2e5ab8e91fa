#!/usr/bin/env bash
# make_screenshots.sh [BUILD_DIR]: plays the end-to-end menu scenario with the
# real game and keeps its screenshots in docs/screenshots/ for the README.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd)
BRENK_SCREENSHOTS="$root/docs/screenshots" BRENK_SOUND_DIR="$build/assets/sounds" \
  "$root/tests/e2e/run.sh" menus "$build/brenk" "$build/close_window"
