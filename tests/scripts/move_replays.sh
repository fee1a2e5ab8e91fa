#!/usr/bin/env bash
# move_replays.sh BRENK_SIM: the README's pictures of the three moves come from
# the replays in docs/screenshots/moves/; each must still show its move when
# the movement changes: the hop rises, the row goes forward along the floor,
# the climb goes up the stairs.
set -euo pipefail
sim=$1
moves=$(cd "$(dirname "$0")/../../docs/screenshots/moves" && pwd)
status=0
# move, the least rise above the start, the least advance to the right (units)
while read -r move rise advance; do
  read -r up forward < <("$sim" trace "$moves/$move.replay" | awk '
    $1 ~ /^[0-9]+$/ { if (n++ == 0) { x0 = $2; y0 = $3; top = $3 } if ($3 < top) top = $3; x = $2 }
    END { printf "%d %d\n", y0 - top, x - x0 }')
  if [ "$up" -lt "$rise" ] || [ "$forward" -lt "$advance" ]; then
    echo "FAIL: $move.replay rises $up and goes $forward forward (at least $rise and $advance wanted):" \
      "make it show its move again, then scripts/make_screenshots.sh" >&2
    status=1
  fi
done <<'TABLE'
hop 80 0
row 0 1500
climb 400 400
TABLE
[ "$status" = 0 ] && echo "PASS: the moves' replays show their moves"
exit "$status"
