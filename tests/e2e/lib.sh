# lib.sh: the pieces of an end-to-end test of the real binary: a private X
# server (Xvfb) and sound server (PulseAudio with a null sink), the game
# started in a directory of its own, keys held across frames, screenshots,
# and a window closed as a window manager would close it.
#
# Usage: source it, then call e2e_setup [BRENK CLOSE_WINDOW]; every process
# it starts is ended by the exit trap.

set -u

E2E_TMP=""
E2E_PIDS=()
GAME_PID=""
GAME_WINDOW=""
GAME_DIR=""

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$GAME_DIR" ] && [ -f "$GAME_DIR/stdout" ]; then
        echo "--- game output:" >&2
        cat "$GAME_DIR/stdout" "$GAME_DIR/stderr" >&2
    fi
    exit 1
}

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
}

# Waits until a command succeeds, checking every 50 ms, for at most $1 seconds.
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

e2e_setup() {
    BRENK=${1:-}
    CLOSE_WINDOW=${2:-}
    E2E_TMP=$(mktemp -d /tmp/brenk-e2e.XXXXXX)
    trap e2e_cleanup EXIT

    # A display number the X server picks for itself.
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1920x1200x24 -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local display=""
    read -r -t 20 display <&"$displayfd" || fail "Xvfb did not start"
    exec {displayfd}<&-
    export DISPLAY=":$display"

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
    wait_until 20 pactl info >/dev/null || fail "PulseAudio did not start"
    pactl set-default-sink brenk_sink >/dev/null
}

# Starts the game in a fresh directory (or the given one; "" for a fresh one),
# with the options that follow, and waits for its window.
start_game() {
    local dir=${1:-}
    [ $# -gt 0 ] && shift
    GAME_DIR=${dir:-$(mktemp -d "$E2E_TMP/game.XXXXXX")}
    (cd "$GAME_DIR" && exec "$BRENK" "$@" >"$GAME_DIR/stdout" 2>"$GAME_DIR/stderr") &
    GAME_PID=$!
    E2E_PIDS+=($GAME_PID)
    wait_until 30 find_window || fail "the game window did not appear"
    # No window manager: keys go to the window under the pointer.
    xdotool mousemove --window "$GAME_WINDOW" 640 360
}

find_window() {
    GAME_WINDOW=$(xdotool search --name '^(Brenk|Zantu)$' 2>/dev/null | head -n 1)
    [ -n "$GAME_WINDOW" ]
}

# Holds a key across a few frames: raylib sees a press only when the key is
# down at one of its input polls, and under load a frame can take 150 ms.
KEY_HOLD=${KEY_HOLD:-0.25}
key() {
    local k
    for k in "$@"; do
        xdotool keydown "$k"
        sleep "$KEY_HOLD"
        xdotool keyup "$k"
        sleep "$KEY_HOLD"
    done
}

click() {
    xdotool mousedown "$1"
    sleep "$KEY_HOLD"
    xdotool mouseup "$1"
    sleep "$KEY_HOLD"
}

# Saves the game window's picture as PNG.
screenshot() {
    import -window "$GAME_WINDOW" "$1" 2>/dev/null
}

# The colour of one pixel of a picture, as "r,g,b".
pixel() {
    convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# Waits until the window's pixel at x,y has the colour r,g,b.
wait_for_pixel() {
    local x=$1 y=$2 want=$3 limit=${4:-10}
    local shot="$E2E_TMP/probe.png"
    wait_until "$limit" pixel_is "$shot" "$x" "$y" "$want"
}

pixel_is() {
    screenshot "$1" && [ "$(pixel "$1" "$2" "$3")" = "$4" ]
}

output_has_line() {
    grep -qxF "$1" "$GAME_DIR/stdout"
}

wait_for_line() {
    wait_until "${2:-10}" output_has_line "$1" || fail "the game never printed \"$1\""
}

# Asks the window to close and returns the game's exit status.
close_game() {
    "$CLOSE_WINDOW" "$GAME_WINDOW"
    wait_for_exit
}

# Waits for the game to end (at most $1 seconds, default 20) and returns its status.
wait_for_exit() {
    local deadline=$((SECONDS + ${1:-20}))
    while kill -0 "$GAME_PID" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && fail "the game did not exit"
        sleep 0.05
    done
    wait "$GAME_PID"
}
