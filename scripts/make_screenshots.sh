#!/usr/bin/env bash
# make_screenshots.sh [BUILD_DIR]: plays the end-to-end menu scenario with the
# real game and keeps its screenshots in docs/screenshots/ for the README;
# then shoots a level proof played by the game (brenk --replay) as an
# animation, docs/screenshots/proof.gif (BRENK_ANIMATION_PROOF=level_N picks
# the proof; level_1 by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd)
export BRENK_SCREENSHOTS="$root/docs/screenshots" BRENK_SOUND_DIR="$build/assets/sounds"
"$root/tests/e2e/run.sh" menus "$build/brenk" "$build/close_window"
"$root/tests/e2e/run.sh" animation "$build/brenk" "$build/close_window"
