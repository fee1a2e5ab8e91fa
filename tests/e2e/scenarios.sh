# scenarios.sh: the end-to-end scenarios, one function each (run by run.sh).

# A fresh directory: the two start lines, the window, Escape survives, close ends with 0.
scenario_startup() {
    start_game
    wait_for_line "No save found"
    [ "$(head -n 2 "$GAME_DIR/stdout")" = $'shader works!\nNo save found' ] ||
        fail "start-up lines: $(cat "$GAME_DIR/stdout")"
    local geometry
    geometry=$(xdotool getwindowgeometry "$GAME_WINDOW" | awk '/Geometry/ {print $2}')
    [ "$geometry" = "1280x720" ] || fail "window is $geometry"
    xprop -id "$GAME_WINDOW" WM_NAME | grep -q '"Brenk"' || fail "window title: $(xprop -id "$GAME_WINDOW" WM_NAME)"
    key Escape Escape
    sleep 0.3
    kill -0 "$GAME_PID" || fail "Escape on the title ended the game"
    local status=0
    close_game || status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    [ ! -e "$GAME_DIR/brenk_save" ] || fail "a save file was written without a save occasion"
    grep -q '^INFO' "$GAME_DIR/stdout" && fail "raylib's INFO lines reach standard output"
    return 0
}

# A broken save: "Save found", the game runs, and the file is left alone.
scenario_broken_save() {
    local dir="$E2E_TMP/broken"
    mkdir -p "$dir"
    printf '{' >"$dir/brenk_save"
    start_game "$dir"
    wait_for_line "Save found"
    sleep 0.5
    kill -0 "$GAME_PID" || fail "the game ended on a broken save"
    local status=0
    close_game || status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(cat "$dir/brenk_save")" = "{" ] || fail "the broken save was changed"
}
