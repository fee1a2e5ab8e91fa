#!/usr/bin/env bash
# frame_clock.sh [BUILD_DIR] [SECONDS]: the frame times this machine's real
# game gives at each desktop cap, the figures of the playtester's desktop60
# and desktop144 clocks (tools/sim/playtest.cpp). Starts the game of BUILD_DIR
# (default build-test) on a private X server, as the end-to-end tests do,
# with a save whose cap is 60, then 144, records SECONDS (default 30) of its
# title screen with --record, and prints per cap: the frames, how much an
# ordinary frame (shorter than 1.5 periods) outlasts the period on average
# and its standard deviation, and the share and mean length of the long
# frames. The first second (start-up) is left out. The window is made small
# (FRAME_CLOCK_SIZE, default "320 180"; "" keeps the game's own) so that a
# software renderer draws a frame well within the period, as a graphics card
# does: what is measured is then the cap's own pacing and the system's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-test}
seconds=${2:-30}
source "$root/tests/e2e/lib.sh"
e2e_setup "$root/$build/brenk" "$root/$build/close_window"
for fps in 60 144; do
  dir=$(mktemp -d "$E2E_TMP/game.XXXXXX")
  printf '{"mouse_sense": 0.32, "target_fps": %d, "DO_NOT_CHANGE": 358, "volume": 0.06}\n' "$fps" >"$dir/brenk_save"
  start_game "$dir" --record "$dir/session.replay"
  size=${FRAME_CLOCK_SIZE-320 180}
  # shellcheck disable=SC2086 # the width and the height
  [ -z "$size" ] || xdotool windowsize "$GAME_WINDOW" $size
  sleep "$seconds"
  kill "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null || true
  # A frame line: count, seconds, mouse x and y, keys.
  awk -v fps="$fps" '
    /^1 / && NF >= 5 { t += $2; if (t < 1) next
      d = $2 * 1000; p = 1000 / fps; n++
      if (d < 1.5 * p) { k++; e = d - p; s += e; s2 += e * e } else { long++; ls += d } }
    END { m = k ? s / k : 0
      printf "cap %d: %d frames; ordinary frames %.2f ms late on average, deviation %.2f ms; long frames %.2f %%, %.1f ms on average\n",
        fps, n, m, k ? sqrt(s2 / k - m * m) : 0, n ? 100 * long / n : 0, long ? ls / long : 0 }' "$dir/session.replay"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
