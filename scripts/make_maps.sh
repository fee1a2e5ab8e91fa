#!/usr/bin/env bash
# make_maps.sh [BUILD_DIR]: draws docs/maps/level_N.png for every level, with
# the body's path from tests/replays/level_N.replay over it.
# BUILD_DIR holds brenk-sim (default build-test, the tools' tree of scripts/test.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim="$root/${1:-build-test}/brenk-sim"
mkdir -p "$root/docs/maps"
levels=$(grep -c '^BRENK_LEVEL(' "$root/game/asset_list.inc") # a BRENK_LEVEL line a level
for ((i = 0; i < levels; ++i)); do
  replay="$root/tests/replays/level_$i.replay"
  if [ -f "$replay" ]; then
    "$sim" map "$i" "$replay" "$root/docs/maps/level_$i.png"
  else
    "$sim" map "$i" "$root/docs/maps/level_$i.png"
  fi
done
