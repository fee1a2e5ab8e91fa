#!/usr/bin/env bash
# view_check.sh BRENK_SIM VIEW_CHECK [EVERY]: every level proof's road, traced
# by the simulator every EVERY frames (default 45), drawn by the real driver
# with and without the shapes beyond the view: the pictures must be the same.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=$1
check=$2
every=${3:-45}
work=$(mktemp -d /tmp/brenk-view.XXXXXX)
trap 'rm -rf "$work"' EXIT
args=()
for proof in "$here"/../replays/level_*.replay; do
    name=$(basename "$proof" .replay)
    level=${name#level_}
    level=${level%_144}
    "$sim" trace "$proof" "$every" >"$work/$name.trace"
    args+=("$level" "$work/$name.trace")
done
exec "$here/../e2e/with_display.sh" "$check" "${args[@]}"
