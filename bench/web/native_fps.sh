#!/usr/bin/env bash
# native_fps.sh BRENK CLOSE_WINDOW [SECONDS]: the desktop game under Xvfb
# (Mesa's software OpenGL), uncapped: frames per second on the title and in
# LEVEL 0, from the frame times of a recording (brenk --record).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
e2e_setup "$1" "$2"
seconds=${3:-5}
dir="$E2E_TMP/native"
mkdir -p "$dir"
printf '{\n\t"mouse_sense": 0.31999999,\n\t"target_fps": 0,\n\t"DO_NOT_CHANGE": 358,\n\t"volume": 0.06000000\n}' \
  >"$dir/brenk_save"
KEY_HOLD=0.5
start_game "$dir" --record "$dir/session.replay"
sleep "$seconds"
key Return
sleep 0.5
key Down Return
wait_for_pixel 5 5 "255,24,31" 30 || fail "LEVEL 0 did not start"
sleep "$seconds"
close_game >/dev/null
# Frames before the first Enter are the title's; after the second, the level's
# (each phase without its first half second).
awk -v skip=0.5 '
  function value(t,   p) { if (index(t, "/")) { split(t, p, "/"); return p[1] / p[2] } return t + 0 }
  seen && NF >= 5 {
    n = $1; dt = value($2); enter = 0
    for (i = 6; i <= NF; i++) if ($i == "ENTER") enter = 1
    if (enter) { phase++; elapsed = 0 }
    for (k = 0; k < n; k++) {
      if (elapsed >= skip) { frames[phase]++; time[phase] += dt }
      elapsed += dt
    }
  }
  $1 == "frames" { seen = 1; phase = 0 }
  END {
    printf "native: title %.1f fps, LEVEL 0 %.1f fps\n", frames[0] / time[0], frames[2] / time[2]
  }' "$dir/session.replay"
