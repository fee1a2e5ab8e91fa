# lib.sh: the pieces of an end-to-end test of the real binary: a private X
# server (Xvfb) and sound server (PulseAudio with a null sink), the game
# started in a directory of its own, its frames counted, keys held until a
# frame has seen them, screenshots, and a window closed as a window manager
# would close it.
#
# Usage: source it, then call e2e_setup [BRENK CLOSE_WINDOW]; every process
# it starts is ended by the exit trap.
#
# Waits count the game's frames, not seconds: count_frames (beside
# close_window, or BRENK_COUNT_FRAMES) reads the X server's reports of what is
# drawn into the window, one picture a frame. A machine that draws a frame in
# 200 ms gets as many frames for a step as one that draws it in 16 ms. Every
# wait has a ceiling in seconds as well, so a game that stops drawing fails.
#
# A failing test keeps what it saw (a picture of the window, the game's output,
# its frame times, the X and sound servers' logs) in a folder of its own under
# BRENK_E2E_FAILURES (default: e2e_failures beside the game), and names it.

set -u

E2E_TMP=""
E2E_PIDS=()
E2E_NAME=${E2E_NAME:-e2e}
GAME_PID=""
GAME_WINDOW=""
GAME_DIR=""
COUNT_FRAMES=""
FRAMES_LOG=""
FRAMES_PID=""
X_PID=""

# The ceiling, in seconds, of any one wait on the game.
E2E_CEILING=${E2E_CEILING:-120}
# Frames a key is held, and then left up, so one of the game's input polls sees
# each: the first frame drawn after the key went down may have polled before.
KEY_FRAMES=${KEY_FRAMES:-3}

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$GAME_DIR" ] && [ -f "$GAME_DIR/stdout" ]; then
        echo "--- game output:" >&2
        cat "$GAME_DIR/stdout" "$GAME_DIR/stderr" >&2
    fi
    keep_what_was_seen "$*"
    exit 1
}

# Keeps a picture of the window and the logs of the failing test for the reader.
keep_what_was_seen() {
    local root=${BRENK_E2E_FAILURES:-$(dirname "${BRENK:-./brenk}")/e2e_failures}
    local dir
    dir="$root/$E2E_NAME.$(date +%Y%m%d-%H%M%S).$$"
    mkdir -p "$dir" || return 0
    echo "$1" >"$dir/reason"
    if [ -n "$GAME_WINDOW" ] && [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        timeout 30 import -window "$GAME_WINDOW" "$dir/window.png" 2>/dev/null ||
            echo "the window could not be shot" >"$dir/window.txt"
    else
        echo "the game had ended" >"$dir/window.txt"
    fi
    [ -n "$E2E_TMP" ] && [ -f "$E2E_TMP/probe.png" ] && cp "$E2E_TMP/probe.png" "$dir/last_probe.png"
    if [ -n "$GAME_DIR" ]; then
        local f
        for f in stdout stderr; do [ -f "$GAME_DIR/$f" ] && cp "$GAME_DIR/$f" "$dir/game.$f"; done
    fi
    [ -n "$FRAMES_LOG" ] && [ -f "$FRAMES_LOG" ] && cp "$FRAMES_LOG" "$dir/frames" && frame_summary >"$dir/frame_times"
    [ -n "$X_PID" ] && { timeout 30 xdpyinfo >"$dir/xdpyinfo" 2>&1 || echo "xdpyinfo: status $?" >>"$dir/xdpyinfo"; }
    [ -n "$E2E_TMP" ] && cp "$E2E_TMP"/*.log "$dir/" 2>/dev/null
    echo "FAIL: what the test saw is kept in $dir" >&2
}

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
}

# Waits until a command succeeds, checking every 50 ms, for at most $1 seconds
# (for the servers and the window, before there are frames to count).
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    while ! "$@" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.05
    done
    return 0
}

# True when nothing on this machine holds display number $1: no lock file, no
# socket file, and no abstract socket of that name. Abstract sockets are shared
# by every root on the machine (a test in a chroot has its own /tmp but not
# its own abstract sockets), and X clients try the abstract socket first.
display_free() {
    [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ] &&
        ! grep -q " @/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

# True when the X server $1 listens on the abstract socket of display $2.
listens_on() {
    local inode
    inode=$(awk -v name="@/tmp/.X11-unix/X$2" '$8 == name { print $7 }' /proc/net/unix 2>/dev/null)
    [ -n "$inode" ] || return 1
    ls -l "/proc/$1/fd" 2>/dev/null | grep -q "socket:\[$inode\]"
}

# Starts an X server of our own and names it in DISPLAY. Display numbers are
# tried from a random start, and a server that lost its number to another
# (or its abstract socket to a server in another root) is ended for the next.
# No reset: a server that resets when its last client leaves (pactl is one)
# refuses the clients that come meanwhile.
start_x_server() {
    local n=$((100 + RANDOM % 800)) tries pid display fd deadline
    for tries in 1 2 3 4 5 6 7 8 9 10; do
        n=$((n + 1 + RANDOM % 7))
        display_free "$n" || continue
        exec {fd}<> <(:)
        Xvfb ":$n" -displayfd "$fd" -screen 0 1920x1200x24 -nolisten tcp -noreset -audit 4 >>"$E2E_TMP/xvfb.log" 2>&1 &
        pid=$!
        display=""
        deadline=$((SECONDS + 60))
        while [ -z "$display" ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
            read -r -t 1 display <&"$fd"
        done
        exec {fd}<&-
        if [ "$display" = "$n" ] && listens_on "$pid" "$n"; then
            E2E_PIDS+=($pid)
            X_PID=$pid
            export DISPLAY=":$n"
            return 0
        fi
        echo "display :$n was taken; trying another" >>"$E2E_TMP/xvfb.log"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    fail "Xvfb did not start"
}

e2e_setup() {
    BRENK=${1:-}
    CLOSE_WINDOW=${2:-}
    if [ -n "${BRENK_COUNT_FRAMES:-}" ]; then
        COUNT_FRAMES=$BRENK_COUNT_FRAMES
    elif [ -n "$CLOSE_WINDOW" ]; then
        COUNT_FRAMES=$(dirname "$CLOSE_WINDOW")/count_frames
    fi
    [ -z "$COUNT_FRAMES" ] || [ -x "$COUNT_FRAMES" ] || fail "no frame counter at $COUNT_FRAMES"
    E2E_TMP=$(mktemp -d /tmp/brenk-e2e.XXXXXX)
    trap e2e_cleanup EXIT

    start_x_server

    # A sound server of our own: its own runtime directory, a null sink.
    export PULSE_RUNTIME_PATH="$E2E_TMP/pulse"
    export XDG_RUNTIME_DIR="$E2E_TMP/pulse"
    export HOME="$E2E_TMP"
    mkdir -p "$PULSE_RUNTIME_PATH"
    chmod 700 "$PULSE_RUNTIME_PATH"
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit \
        --load="module-null-sink sink_name=brenk_sink" --load=module-native-protocol-unix \
        --use-pid-file=no >"$E2E_TMP/pulse.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 60 pactl info >/dev/null || fail "PulseAudio did not start"
    pactl set-default-sink brenk_sink >/dev/null
}

# Starts the game in a fresh directory (or the given one; "" for a fresh one),
# with the options that follow, waits for its window and its first frame, and
# counts its frames from then on.
start_game() {
    local dir=${1:-}
    [ $# -gt 0 ] && shift
    GAME_DIR=${dir:-$(mktemp -d "$E2E_TMP/game.XXXXXX")}
    GAME_WINDOW=""
    (cd "$GAME_DIR" && exec "$BRENK" "$@" >"$GAME_DIR/stdout" 2>"$GAME_DIR/stderr") &
    GAME_PID=$!
    E2E_PIDS+=($GAME_PID)
    wait_until "$E2E_CEILING" window_or_end || fail "the game window did not appear"
    [ -n "$GAME_WINDOW" ] || fail "the game ended before its window appeared"
    if [ -n "$COUNT_FRAMES" ]; then
        FRAMES_LOG=$(mktemp "$E2E_TMP/frames.XXXXXX")
        "$COUNT_FRAMES" "$GAME_WINDOW" >"$FRAMES_LOG" 2>>"$E2E_TMP/count_frames.log" &
        FRAMES_PID=$!
        E2E_PIDS+=($FRAMES_PID)
        wait_until "$E2E_CEILING" test -s "$FRAMES_LOG" || fail "the game drew no frame"
    fi
    # No window manager: keys go to the window under the pointer.
    xdotool mousemove --window "$GAME_WINDOW" 640 360
}

window_or_end() {
    find_window || ! kill -0 "$GAME_PID" 2>/dev/null
}

find_window() {
    GAME_WINDOW=$(xdotool search --name '^(Brenk|Zantu)$' 2>/dev/null | head -n 1)
    [ -n "$GAME_WINDOW" ]
}

# The frames the game has drawn since its counter started.
frames_drawn() {
    local last=""
    [ -n "$FRAMES_LOG" ] && last=$(tail -n 1 "$FRAMES_LOG" 2>/dev/null)
    last=${last%% *}
    echo "${last:-0}"
}

# "N frames, median M ms, mean A ms, slowest S ms" of the frames counted so far.
frame_summary() {
    awk 'NR > 1 { d[NR - 1] = $2 - t; sum += $2 - t } { t = $2; n = $1 }
         END {
             if (NR < 2) { print NR " frames"; exit }
             m = NR - 1
             for (i = 2; i <= m; i++) { v = d[i]; for (j = i - 1; j >= 1 && d[j] > v; j--) d[j + 1] = d[j]; d[j + 1] = v }
             printf "%d frames, median %d ms, mean %.1f ms, slowest %d ms\n", n, d[int((m + 1) / 2)], sum / m, d[m]
         }' "$FRAMES_LOG"
}

# True while the game can still draw: its process and its window are there.
game_draws() {
    kill -0 "$GAME_PID" 2>/dev/null && { [ -z "$FRAMES_PID" ] || kill -0 "$FRAMES_PID" 2>/dev/null; }
}

# Returns once the game has drawn $1 frames more, all of them drawn after any
# input sent before the call; at once when the game has ended. Without a frame
# counter (the game under Wine), waits $1 x KEY_SECONDS instead.
wait_frames() {
    if [ -z "$COUNT_FRAMES" ]; then
        sleep "$(awk -v n="$1" -v s="${KEY_SECONDS:-0.2}" 'BEGIN { print n * s }')"
        return 0
    fi
    game_draws || return 0
    local status=0
    timeout "$E2E_CEILING" "$COUNT_FRAMES" "$GAME_WINDOW" "$1" || status=$?
    [ "$status" = 124 ] && fail "the game drew no $1 frames in $E2E_CEILING s"
    return 0
}

# Waits until a command succeeds while the game draws at most $1 frames (and at
# least $2 seconds pass: the checks take their own time), or the ceiling
# passes. Without a frame counter, only the ceiling ends it.
wait_frames_until() {
    local budget=$1 floor=$2
    shift 2
    local start=$SECONDS first
    first=$(frames_drawn)
    while ! "$@" 2>/dev/null; do
        if [ $((SECONDS - start)) -ge "$E2E_CEILING" ]; then return 1; fi
        if [ -n "$COUNT_FRAMES" ] && [ $((SECONDS - start)) -ge "$floor" ] &&
            [ $(($(frames_drawn) - first)) -ge "$budget" ]; then return 1; fi
        sleep 0.05
    done
    return 0
}

# Frames a screen or line may take to show after the step that calls for it.
STEP_FRAMES=${STEP_FRAMES:-120}

# Holds each key until a frame has seen it down, then leaves it up until a
# frame has seen it up: raylib sees a press only when the key is down at one of
# its input polls, and a press and release within one poll are lost.
key() {
    local k
    for k in "$@"; do
        xdotool keydown "$k"
        wait_frames "$KEY_FRAMES"
        xdotool keyup "$k"
        wait_frames "$KEY_FRAMES"
    done
}

click() {
    xdotool mousedown "$1"
    wait_frames "$KEY_FRAMES"
    xdotool mouseup "$1"
    wait_frames "$KEY_FRAMES"
}

# Saves the game window's picture as PNG.
screenshot() {
    import -window "$GAME_WINDOW" "$1" 2>/dev/null
}

# The colour of one pixel of a picture, as "r,g,b".
pixel() {
    convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# Waits until the window's pixel at x,y has the colour r,g,b, for at most
# $4 frames (default STEP_FRAMES).
wait_for_pixel() {
    local x=$1 y=$2 want=$3 budget=${4:-$STEP_FRAMES}
    local shot="$E2E_TMP/probe.png"
    wait_frames_until "$budget" 5 pixel_is "$shot" "$x" "$y" "$want"
}

pixel_is() {
    screenshot "$1" && [ "$(pixel "$1" "$2" "$3")" = "$4" ]
}

output_has_line() {
    grep -qxF "$1" "$GAME_DIR/stdout"
}

wait_for_line() {
    wait_frames_until "${2:-$STEP_FRAMES}" 5 output_has_line "$1" || fail "the game never printed \"$1\""
}

# Asks the window to close and returns the game's exit status.
close_game() {
    "$CLOSE_WINDOW" "$GAME_WINDOW"
    wait_for_exit
}

# Waits for the game to end (at most $1 seconds, default the ceiling) and
# returns its status. Once its window is closed it draws no more frames to count.
wait_for_exit() {
    local deadline=$((SECONDS + ${1:-$E2E_CEILING}))
    while kill -0 "$GAME_PID" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && fail "the game did not exit"
        sleep 0.05
    done
    wait "$GAME_PID"
}
