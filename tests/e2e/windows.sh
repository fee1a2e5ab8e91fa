#!/usr/bin/env bash
# windows.sh BRENK_EXE: the Windows build of the game under Wine, with its own
# X server and sound server: the start-up lines, the title, the save after
# Settings -> Volume -> Back byte for byte as on Linux, and Exit with status 0
# (status 3: Wine itself died as the process ended; see the end).
# WINEPREFIX must name a prepared prefix.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# The game's frames under Wine are not counted (count_frames is not tried
# there), so a key is held for a time: a frame under Wine with software OpenGL
# can take 200 ms on a busy machine, and a key must be down at one of the
# game's input polls. Other waits run to the ceiling.
KEY_SECONDS=${KEY_SECONDS:-0.2}
E2E_NAME=windows
BRENK_E2E_FAILURES=${BRENK_E2E_FAILURES:-$(cd "$(dirname "$1")" && pwd)/e2e_failures}
source "$here/lib.sh"
source "$here/scenarios.sh"

export BRENK_WINDOWS_EXE=$1
e2e_setup "$here/wine_run.sh"
# A Wine server of our own, started by the game below on this X display (one
# started earlier without a display would refuse the game its window).
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
# Wine's own processes for this prefix end with the test.
trap 'wineserver -k 2>/dev/null; e2e_cleanup' EXIT

DEFAULT_SAVE_AFTER_BACK=$DEFAULT_SAVE_WITH_VOLUME_007

# True once the game has said "saved game :sunglasses:" $1 times.
saves_printed() {
    [ "$(grep -cxF "saved game :sunglasses:" "$GAME_DIR/stdout")" -ge "$1" ]
}

start_game
# Wine starts slowly under load: the first lines may take a while.
wait_for_line "No save found"
wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen's background is not showing"
# Wine gives the keyboard to its active window: with no window manager to
# activate it, the X input focus is put on it by hand.
xdotool windowfocus "$GAME_WINDOW"
xdotool mousemove --window "$GAME_WINDOW" 640 360
sleep 0.5
[ "$(head -n 2 "$GAME_DIR/stdout")" = $'shader works!\nNo save found' ] ||
    fail "start-up lines: $(cat "$GAME_DIR/stdout")"
shot="$E2E_TMP/title.png"
screenshot "$shot"
[ "$(count_colour "$shot" 255,24,31)" -gt 200 ] || fail "no heading text on the title screen"

# Settings, one Volume step, Back: the same bytes as the Linux build writes.
key Down Return
sleep 0.5
key Down Down Down Return
wait_frames_until "$STEP_FRAMES" 5 saves_printed 1 || fail "the Volume step did not save"
key Down
sleep 0.3
key Return
wait_frames_until "$STEP_FRAMES" 5 saves_printed 2 || fail "Back did not save"
printf '%s' "$DEFAULT_SAVE_AFTER_BACK" | cmp -s - "$GAME_DIR/brenk_save" ||
    fail "save after Volume and Back: $(od -c "$GAME_DIR/brenk_save" | head -n 8)"
[ ! -e "$GAME_DIR/brenk_save.tmp" ] || fail "the temporary save file was left behind"

# Exit from the title.
sleep 0.5
key Down Down Return
status=0
wait_for_exit || status=$?
# Wine 8 itself now and then dies of a signal as the process ends, in its own
# code (ntdll.so) in the last thread left, after the game has closed its window
# and returned from main: in about one full test run in two or three here,
# with or without the game's sound device open. A fault of the game's own would be
# reported by Wine first ("Unhandled exception", "Unhandled page fault").
# That death is told apart (status 3), and the caller runs the test again.
if [ "$status" = 139 ] && ! grep -q "Unhandled" "$GAME_DIR/stderr"; then
    echo "WINE DIED ON ITS WAY OUT: status 139 after Exit, with no fault of the game's reported" >&2
    exit 3
fi
[ "$status" = 0 ] || fail "Exit ended with status $status"
echo "PASS: windows"
