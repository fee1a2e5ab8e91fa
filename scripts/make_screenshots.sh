#!/usr/bin/env bash
# make_screenshots.sh [BUILD_DIR]: plays the end-to-end menu scenario with the
# real game and keeps its screenshots in docs/screenshots/ for the README;
# then shoots a level proof played by the game (brenk --replay) as an
# animation, docs/screenshots/proof.gif (BRENK_ANIMATION_PROOF=level_N picks
# the proof; level_1 by default), and each of the three moves from its small
# replay in docs/screenshots/moves/ as hop.gif, row.gif and climb.gif.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd)
# The game embeds the level documents: build it again first, or a change to a
# level since the last build would be shot as it was.
cmake --build "$build" --target brenk close_window -j "$(nproc)" >/dev/null
export BRENK_SCREENSHOTS="$root/docs/screenshots" BRENK_SOUND_DIR="$build/assets/sounds"
"$root/tests/e2e/run.sh" menus "$build/brenk" "$build/close_window"
"$root/tests/e2e/run.sh" animation "$build/brenk" "$build/close_window"
for move in hop row climb; do
  BRENK_ANIMATION_REPLAY="$root/docs/screenshots/moves/$move.replay" BRENK_ANIMATION_NAME=$move \
    "$root/tests/e2e/run.sh" animation "$build/brenk" "$build/close_window"
done
