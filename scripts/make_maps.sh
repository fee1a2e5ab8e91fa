#!/usr/bin/env bash
# make_maps.sh [BUILD_DIR]: draws docs/maps/level_N.png for every level, with
# the body's path from tests/replays/level_N.replay over it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim="$root/${1:-build}/brenk-sim"
mkdir -p "$root/docs/maps"
for i in 0 1 2 3 4 5 6 7 8 9; do
  replay="$root/tests/replays/level_$i.replay"
  if [ -f "$replay" ]; then
    "$sim" map "$i" "$replay" "$root/docs/maps/level_$i.png"
  else
    "$sim" map "$i" "$root/docs/maps/level_$i.png"
  fi
done
