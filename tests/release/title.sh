#!/usr/bin/env bash
# title.sh BRENK CLOSE_WINDOW: the players' build (what scripts/play.sh
# builds) under a private X server and sound server: its start-up lines, the
# title screen with its heading, and closing the window ends it with status 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/../e2e/scenarios.sh"

e2e_setup "$1" "$2"
start_game
wait_for_line "No save found"
[ "$(head -n 2 "$GAME_DIR/stdout")" = $'shader works!\nNo save found' ] ||
    fail "start-up lines: $(cat "$GAME_DIR/stdout")"
wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen's background is not showing"
shot="$E2E_TMP/title.png"
screenshot "$shot"
[ "$(count_colour "$shot" "$LEVEL_RED")" -gt 200 ] || fail "no heading text on the title screen"
status=0
close_game || status=$?
[ "$status" = 0 ] || fail "exit status $status"
echo "PASS: the players' build to its title"
