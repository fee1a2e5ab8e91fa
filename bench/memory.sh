#!/usr/bin/env bash
# memory.sh BRENK [SECONDS]: the desktop game's resident memory under Xvfb
# (Mesa's software OpenGL), on the title and in LEVEL 8 (its pinned replay),
# each with a sound server (PulseAudio, a null sink) and without one (no
# server to reach: raylib's audio falls back to a device of its own).
#
# Each figure is read from /proc SECONDS (default 4) after the window shows:
# resident memory (VmRSS), and of it the anonymous part and the file-backed
# part (the executable's pages, the embedded assets among them, and the
# libraries'), then the peak (VmHWM). With BRENK_MEMORY_MAPS=1 the largest
# resident mappings are listed too.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/lib.sh"
BRENK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seconds=${2:-4}
REPLAYS=$(cd "$here/../tests/replays" && pwd)

E2E_TMP=$(mktemp -d /tmp/brenk-memory.XXXXXX)
trap e2e_cleanup EXIT
start_x_server
export HOME="$E2E_TMP"

status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

# The largest resident mappings of process $1, in MB.
largest_maps() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 ? $6 : "[anonymous]") }
         /^Rss:/ { rss[name] += $2 }
         END { for (n in rss) if (rss[n] >= 2048) printf "      %7.1f MB  %s\n", rss[n] / 1024, n }' \
        "/proc/$1/smaps" | sort -rn | head -n 8
}

# measure LABEL [OPTIONS...]: starts the game, waits, prints one line.
measure() {
    local label=$1
    shift
    GAME_DIR=$(mktemp -d "$E2E_TMP/game.XXXXXX")
    (cd "$GAME_DIR" && exec "$BRENK" "$@" >"$GAME_DIR/stdout" 2>"$GAME_DIR/stderr") &
    GAME_PID=$!
    E2E_PIDS+=($GAME_PID)
    wait_until "$E2E_CEILING" window_or_end || fail "the game window did not appear"
    [ -n "$GAME_WINDOW" ] || fail "the game ended before its window appeared"
    sleep "$seconds"
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before it was measured"
    local rss anon file hwm
    rss=$(status_kb "$GAME_PID" VmRSS)
    anon=$(status_kb "$GAME_PID" RssAnon)
    file=$(status_kb "$GAME_PID" RssFile)
    hwm=$(status_kb "$GAME_PID" VmHWM)
    awk -v l="$label" -v r="$rss" -v a="$anon" -v f="$file" -v h="$hwm" 'BEGIN {
        printf "%-28s resident %6.1f MB (anonymous %6.1f, files %5.1f), peak %6.1f MB\n",
               l, r / 1024, a / 1024, f / 1024, h / 1024 }'
    [ "${BRENK_MEMORY_MAPS:-0}" = 1 ] && largest_maps "$GAME_PID"
    grep -h "AUDIO: Device initialized\|Backend:\|Format:\|Channels:\|Sample rate:" "$GAME_DIR/stdout" \
        "$GAME_DIR/stderr" 2>/dev/null | sed -n 's/^ *INFO: *\(.*\)$/      \1/p' | head -n 5 >"$GAME_DIR/audio"
    [ "${BRENK_MEMORY_MAPS:-0}" = 1 ] && cat "$GAME_DIR/audio"
    kill "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
    GAME_WINDOW=""
}

phases() { # SUFFIX
    measure "title, $1"
    measure "LEVEL 8, $1" --replay "$REPLAYS/level_8.replay"
}

# No sound server to reach (and none started for the game).
(
    export PULSE_SERVER="unix:$E2E_TMP/no-server"
    phases "no sound server"
)

# A sound server of our own: its own runtime directory, a null sink.
export PULSE_RUNTIME_PATH="$E2E_TMP/pulse"
export XDG_RUNTIME_DIR="$E2E_TMP/pulse"
mkdir -p "$PULSE_RUNTIME_PATH"
chmod 700 "$PULSE_RUNTIME_PATH"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit \
    --load="module-null-sink sink_name=brenk_sink" --load=module-native-protocol-unix \
    --use-pid-file=no >"$E2E_TMP/pulse.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 60 pactl info >/dev/null || fail "PulseAudio did not start"
pactl set-default-sink brenk_sink >/dev/null
phases "sound server"
