#!/usr/bin/env bash
# output_lines.sh BRENK: standard output carries the game's own lines and
# nothing else, wherever the machine falls short: no window, no audio device,
# a driver that refuses the lens shader. raylib's warnings go to the error
# stream, marked as raylib's, and so do ALSA's own lines; INFO lines go nowhere.
set -u
brenk=$(realpath "$1")
work=$(mktemp -d /tmp/brenk-output.XXXXXX)
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

fail() {
    echo "FAIL: $1"
    echo "--- standard output:"
    cat "$work/out"
    echo "--- error stream:"
    cat "$work/err"
    failures=$((failures + 1))
}

# Runs the game in a fresh folder with the environment changes given, until
# it ends or standard output holds $2 lines (then it is stopped). Sets status.
run_game() { # NAME LINES ENV...
    local lines=$2
    shift 2
    rm -rf "$work/game" && mkdir "$work/game"
    (cd "$work/game" && exec env "$@" "$brenk" >"$work/out" 2>"$work/err" </dev/null) &
    game_pid=$!
    local deadline=$((SECONDS + 60))
    while kill -0 "$game_pid" 2>/dev/null && [ "$(wc -l <"$work/out")" -lt "$lines" ] && [ $SECONDS -lt $deadline ]; do
        sleep 0.1
    done
    sleep 0.5 # anything printed after the lines awaited
    kill "$game_pid" 2>/dev/null
    status=0
    wait "$game_pid" || status=$?
    game_pid=""
}

# The game's lines exactly; raylib's lines only on the error stream, marked.
check() { # NAME EXPECTED_STDOUT RAYLIB_LINE_EXPECTED
    local name=$1 expected=$2 raylib_line=$3
    [ "$(cat "$work/out")" = "$expected" ] || fail "$name: standard output is not the game's lines alone"
    grep -q 'INFO' "$work/out" "$work/err" && fail "$name: raylib's INFO lines are printed"
    grep -qF "raylib: WARNING: $raylib_line" "$work/err" || fail "$name: raylib's warning \"$raylib_line\" is missing"
    echo "$name: $(grep -c '^raylib: ' "$work/err") raylib lines on the error stream"
}

# Once a window is open the game itself has nothing to say on the error
# stream: every line there is a library's, marked (ALSA's too).
all_marked() { # NAME
    grep -qv '^raylib: ' "$work/err" && fail "$1: unmarked lines on the error stream"
    echo "$1: $(grep -c '^raylib: WARNING: ALSA: ' "$work/err") of them ALSA's"
}

run_game "no display" 1 -u DISPLAY -u WAYLAND_DISPLAY
check "no display" "" "GLFW: Failed to initialize GLFW"
grep -q '^cannot open a window: ' "$work/err" || fail "no display: the reason is not given"

# A private X server with Mesa's software OpenGL, and no sound server at all.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1920x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t 20 display <&"$displayfd" || {
    echo "FAIL: Xvfb did not start"
    exit 1
}
exec {displayfd}<&-
: >"$work/no_alsa.conf"
no_audio=(DISPLAY=":$display" PULSE_SERVER="unix:$work/no_pulse" ALSA_CONFIG_PATH="$work/no_alsa.conf"
    JACK_NO_START_SERVER=1 XDG_RUNTIME_DIR="$work" HOME="$work" LIBGL_ALWAYS_SOFTWARE=1)

run_game "no audio device" 2 "${no_audio[@]}"
check "no audio device" $'shader works!\nNo save found' "AUDIO: Failed to initialize playback device"
all_marked "no audio device"
grep -qF 'raylib: WARNING: ALSA: ' "$work/err" || fail "no audio device: ALSA's own lines are missing"

# No sound server, the machine's own ALSA configuration: whatever ALSA says
# (on a machine without a sound card, dozens of lines) is marked.
no_server=()
for setting in "${no_audio[@]}"; do
    case $setting in ALSA_CONFIG_PATH=*) ;; *) no_server+=("$setting") ;; esac
done
run_game "no sound server" 2 "${no_server[@]}"
[ "$(cat "$work/out")" = $'shader works!\nNo save found' ] || fail "no sound server: standard output is not the game's lines alone"
all_marked "no sound server"

# A driver that offers OpenGL 3.3 but no GLSL 3.30 refuses the lens shader.
run_game "shader refused" 2 "${no_audio[@]}" MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=120
check "shader refused" $'Shader is aaaahhhaha!!!!\nplease update... graphics driver?' "SHADER:"
[ "$status" = 1 ] || fail "shader refused: exit status $status, not 1"
all_marked "shader refused"

[ "$failures" = 0 ] && echo "PASS: output_lines"
[ "$failures" = 0 ]
