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
    wait_frames 5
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
    wait_frames 10
    kill -0 "$GAME_PID" || fail "the game ended on a broken save"
    local status=0
    close_game || status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(cat "$dir/brenk_save")" = "{" ] || fail "the broken save was changed"
}

# Menu colours and the game's background colours, as screenshots show them.
MENU_BACKGROUND="19,3,16"
# The ghost (255, 255, 255, 200) over the level's red, through the lens and the composition.
GHOST_OVER_RED="205,61,65"
LEVEL_RED="255,24,31"

DEFAULT_SAVE_WITH_VOLUME_007=$'{\n\t"mouse_sense": 0.31999999,\n\t"target_fps": 60,\n\t"DO_NOT_CHANGE": 358,\n\t"volume": 0.07000000\n}'

# Keeps a screenshot for the README when BRENK_SCREENSHOTS names a directory.
keep_screenshot() {
    [ -n "${BRENK_SCREENSHOTS:-}" ] || return 0
    mkdir -p "$BRENK_SCREENSHOTS"
    screenshot "$BRENK_SCREENSHOTS/$1.png"
}

# Counts the pixels of a colour in a picture.
count_colour() {
    convert "$1" -fill black +opaque "rgb($2)" -fill white -opaque "rgb($2)" -format '%[fx:int(mean*w*h+0.5)]' info:
}

# The road of one level: title, settings, level list, a level through the lens, back, exit.
scenario_menus() {
    start_game
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen's background is not showing"
    local shot="$E2E_TMP/title.png"
    screenshot "$shot"
    [ "$(count_colour "$shot" 255,24,31)" -gt 200 ] || fail "no heading text on the title screen"
    keep_screenshot title

    # Settings, one Volume step, Back: the save file is the default text with volume 0.07.
    key Down Return Down Down Down Return
    wait_frames_until "$STEP_FRAMES" 5 test -f "$GAME_DIR/brenk_save" || fail "the Volume step did not save"
    [ "$(cat "$GAME_DIR/brenk_save")" = "$DEFAULT_SAVE_WITH_VOLUME_007" ] ||
        fail "save text after one Volume step: $(cat "$GAME_DIR/brenk_save")"
    key Down Return

    # Start, then LEVEL 0: the lensed level over the red background.
    key Return
    keep_screenshot level_list
    key Down Return
    wait_for_pixel 5 5 "$LEVEL_RED" || fail "the level is not showing over the red background"
    wait_frames 10
    keep_screenshot level

    # Escape: the level list at once.
    key Escape
    wait_for_pixel 5 5 "$MENU_BACKGROUND" 10 || fail "Escape did not return to the level list"

    # BACK to the title, then Exit.
    key Up Return Down Down Return
    local status=0
    wait_for_exit || status=$?
    [ "$status" = 0 ] || fail "Exit ended with status $status"
}

# RMS amplitude (0..1) of what the sink plays over the next $1 seconds.
record_rms() {
    local raw="$E2E_TMP/record.raw"
    timeout "$1" parec -d brenk_sink.monitor --raw --format=s16le --rate=48000 --channels=1 >"$raw" 2>/dev/null
    sox -t raw -r 48000 -e signed -b 16 -c 1 "$raw" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'
}

clip_rms() {
    sox "$BRENK_SOUND_DIR/$1.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'
}

# dB of a ratio of two amplitudes.
db() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a <= 0 || b <= 0) print -999; else printf "%.2f\n", 20 * log(a / b) / log(10) }'
}

within() { # value low high
    awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'
}

# The title music plays at the saved volume, stops when a level starts, and a
# Volume step raises what is heard.
scenario_audio() {
    start_game
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen is not showing"
    local heard expected
    heard=$(record_rms 9.5) # one whole loop of the title music
    # raylib mixes a centred sound into stereo at 0.6875 of its level on each
    # side (its pan law), then the master volume scales it.
    expected=$(awk -v r="$(clip_rms title_music)" 'BEGIN { print r * 0.6875 * 0.06 }')
    echo "title music: heard RMS $heard, clip RMS x 0.6875 x 0.06 = $expected ($(db "$heard" "$expected") dB)"
    within "$(db "$heard" "$expected")" -1.5 1.5 || fail "the title music is not heard at the default volume"

    key Return Down Return
    wait_for_pixel 5 5 "$LEVEL_RED" || fail "LEVEL 0 did not start"
    # What the sound server already holds plays out (sound time, not frames).
    wait_frames 5
    sleep 1
    local quiet
    quiet=$(record_rms 1)
    echo "in LEVEL 0: heard RMS $quiet ($(db "$quiet" "$heard") dB against the title)"
    within "$(db "$quiet" "$heard")" -999 -20 || fail "the music did not stop when the level started"
    key Escape
    local status=0
    close_game || status=$?
    [ "$status" = 0 ] || fail "exit status $status"
}

# From volume 0.01, one Volume step doubles the amplitude heard: +6 dB.
scenario_volume() {
    local dir="$E2E_TMP/volume"
    mkdir -p "$dir"
    printf '{"volume": 0.01}' >"$dir/brenk_save"
    start_game "$dir"
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen is not showing"
    key Down Return Down Down Down
    wait_frames 10
    local before after
    before=$(record_rms 2)
    key Return
    after=$(record_rms 2)
    echo "menu music: $before at 0.01, $after at 0.02 ($(db "$after" "$before") dB)"
    within "$(db "$after" "$before")" 3 9 || fail "a Volume step did not raise the level by about 6 dB"
    local status=0
    close_game || status=$?
    [ "$status" = 0 ] || fail "exit status $status"
}

# The pinned replays, and brenk-sim beside the game.
REPLAYS=$(cd "$here/../replays" && pwd)
BRENK_SIM=${BRENK_SIM:-$(dirname "${BRENK:-.}")/brenk-sim}

# A short session recorded with its trace: the level list, LEVEL 0, mouse
# motion, a restart, Escape, close. brenk-sim's trace of the recording must
# equal the game's own, line for line: the simulator plays the game's game.
scenario_record() {
    start_game "" --record session.replay --trace session.trace
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen is not showing"
    key Return Down Return
    wait_for_pixel 5 5 "$LEVEL_RED" || fail "LEVEL 0 did not start"
    local i
    for i in 1 2 3 4 5 6; do
        xdotool mousemove_relative -- -30 40
        wait_frames 1
    done
    key r
    for i in 1 2 3 4; do
        xdotool mousemove_relative -- 50 -20
        wait_frames 1
    done
    key Escape
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "Escape did not return to the level list"
    local status=0
    close_game || status=$?
    [ "$status" = 0 ] || fail "exit status $status"

    local rec="$GAME_DIR/session.replay"
    head -n 3 "$rec" | grep -qx 'save 0.32 60 358 0.06' || fail "the recording's save line: $(head -n 3 "$rec")"
    awk 'frames && ($3 != 0 || $4 != 0) { moved = 1 } /^frames$/ { frames = 1 } END { exit !moved }' "$rec" ||
        fail "the recording holds no mouse motion"
    grep -q ' clock=' "$rec" || fail "the recording holds no clock reading"
    grep -qx 'run 2: level 0, unfinished, .*' "$GAME_DIR/session.trace" ||
        fail "the game's trace does not end with the restart's and Escape's runs: $(tail -n 3 "$GAME_DIR/session.trace")"
    "$BRENK_SIM" trace "$rec" >"$GAME_DIR/sim.trace" || fail "brenk-sim trace of the recording failed"
    diff "$GAME_DIR/session.trace" "$GAME_DIR/sim.trace" >"$GAME_DIR/trace.diff" ||
        fail "brenk-sim's trace differs from the game's: $(head -n 20 "$GAME_DIR/trace.diff")"
    "$BRENK_SIM" play "$rec" >/dev/null || fail "brenk-sim play of the recording failed"
    echo "recorded $(grep -c . "$GAME_DIR/session.trace") trace lines, $(wc -c <"$rec") bytes of replay"
}

# The proof of LEVEL 0 played in the window: the same report as brenk-sim
# play, status 0, and the save file beside it neither read nor written.
scenario_replay() {
    local dir="$E2E_TMP/replay" proof="$REPLAYS/level_0.replay"
    mkdir -p "$dir"
    GAME_DIR=$dir
    printf '{"volume": 0.5}' >"$dir/brenk_save"
    local status=0
    (cd "$dir" && timeout 150 "$BRENK" --replay "$proof" >"$dir/stdout" 2>"$dir/stderr") || status=$?
    [ "$status" = 0 ] || fail "--replay of the level 0 proof: status $status; $(cat "$dir/stdout" "$dir/stderr")"
    "$BRENK_SIM" play "$proof" >"$dir/sim" || fail "brenk-sim play of the level 0 proof failed"
    sed -n "\\|^$proof\$|,\$p" "$dir/stdout" >"$dir/report"
    diff "$dir/sim" "$dir/report" || fail "the game's report differs from brenk-sim's"
    grep -qx 'No save found' "$dir/stdout" || fail "the replay read the save file"
    [ "$(cat "$dir/brenk_save")" = '{"volume": 0.5}' ] || fail "the replay changed the save file"
    [ ! -e "$dir/brenk_save.tmp" ] || fail "the replay wrote beside the save file"
    cat "$dir/report"
}

# Runs the game with options, without a window; sets RAN_STATUS.
run_game() {
    RAN_STATUS=0
    (cd "$GAME_DIR" && timeout 60 "$BRENK" "$@" >"$GAME_DIR/stdout" 2>"$GAME_DIR/stderr") || RAN_STATUS=$?
}

# Bad input: a clear message and status 2, no window, the save left alone;
# and Escape ends a replay early (its expectation then fails: status 1).
scenario_replay_errors() {
    GAME_DIR="$E2E_TMP/errors"
    mkdir -p "$GAME_DIR"
    local save='{"DO_NOT_CHANGE": 78}'
    printf '%s' "$save" >"$GAME_DIR/brenk_save"
    printf 'brenk-replay 1\nstart level 0\nsensitivity fast\n' >"$GAME_DIR/bad.replay"

    local file want
    while IFS='|' read -r file want; do
        run_game --replay "$file"
        [ "$RAN_STATUS" = 2 ] || fail "--replay $file: status $RAN_STATUS"
        local sim_status=0
        (cd "$GAME_DIR" && "$BRENK_SIM" play "$file" 2>"$GAME_DIR/sim.stderr" >/dev/null) || sim_status=$?
        [ "$sim_status" = 2 ] || fail "brenk-sim play $file: status $sim_status"
        diff "$GAME_DIR/sim.stderr" "$GAME_DIR/stderr" || fail "--replay $file: not brenk-sim's message"
        [ ! -s "$GAME_DIR/stdout" ] || fail "--replay $file started the game: $(cat "$GAME_DIR/stdout")"
        grep -qxF "$want" "$GAME_DIR/stderr" || fail "--replay $file: $(cat "$GAME_DIR/stderr")"
    done <<'CASES'
bad.replay|bad.replay:3: "sensitivity" takes one finite number
missing.replay|missing.replay: cannot read the replay file
CASES

    local args
    while IFS='|' read -r args want; do
        # shellcheck disable=SC2086
        run_game $args
        [ "$RAN_STATUS" = 2 ] || fail "brenk $args: status $RAN_STATUS"
        grep -qF "$want" "$GAME_DIR/stderr" || fail "brenk $args: $(cat "$GAME_DIR/stderr")"
        [ ! -s "$GAME_DIR/stdout" ] || fail "brenk $args started the game"
    done <<'CASES'
--record none/session.replay|brenk: cannot write the recording "none/session.replay": No such file or directory
--record session.replay --trace none/session.trace|brenk: cannot write the trace "none/session.trace"
--fly|usage: brenk [--ghosts] [--ghost FILE] [--replay FILE | --record FILE [--trace FILE]]
--replay|usage: brenk
--trace session.trace|usage: brenk
CASES
    [ "$(cat "$GAME_DIR/brenk_save")" = "$save" ] || fail "the save file was changed"
    [ ! -e "$GAME_DIR/brenk_save.tmp" ] || fail "a save was written beside the save file"

    start_game "$GAME_DIR" --replay "$REPLAYS/level_0.replay"
    # Escape held until the game ends: a press and release within one slow frame would go unseen.
    xdotool keydown Escape
    local status=0
    wait_for_exit 120 || status=$?
    xdotool keyup Escape
    [ "$status" = 1 ] || fail "a replay ended by Escape: status $status"
    grep -q '^the viewer stopped the replay after [0-9]* of [0-9]* frames$' "$GAME_DIR/stderr" ||
        fail "no word of the stop: $(cat "$GAME_DIR/stderr")"
    grep -q '^  FAILS: ' "$GAME_DIR/stdout" ||
        fail "the stopped replay's report: $(cat "$GAME_DIR/stdout")"
    [ "$(cat "$GAME_DIR/brenk_save")" = "$save" ] || fail "the replay changed the save file"
}

drawn_at_least() { [ "$(frames_drawn)" -ge "$1" ]; }

# A recording with a long pause in it (a machine suspended in mid-game) plays
# in the window; the viewer is heard during the pause: Escape ends the replay
# at once, before the frame it waited for (the last one too), and a stopped
# replay fails even when it expects nothing. The replay's save is said to be
# its own, and the player's save is left alone.
scenario_replay_pause() {
    GAME_DIR="$E2E_TMP/pause"
    mkdir -p "$GAME_DIR"
    local save='{"DO_NOT_CHANGE": 78}' tail frames
    printf '%s' "$save" >"$GAME_DIR/brenk_save"
    # The frames after the pause, and the report of a stop while the frame
    # after it waits to be due.
    for tail in '30 1/60 0 0 0\n|31 of 61' '1 1/60 0 0 0\n|31 of 32'; do
        frames=${tail#*|}
        printf "brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect any\nframes\n30 1/60 0 0 0\n1 62.317196 0 0 0\n${tail%%|*}" \
            >"$GAME_DIR/pause.replay"
        "$BRENK_SIM" play "$GAME_DIR/pause.replay" >/dev/null || fail "brenk-sim does not play the long pause"

        start_game "$GAME_DIR" --replay pause.replay
        wait_for_line "the replay plays with a save of its own, held in memory: brenk_save is not read or written"
        # Well into the pause: the 31st frame is shown for a minute.
        [ -z "$COUNT_FRAMES" ] || wait_until "$E2E_CEILING" drawn_at_least 25 || fail "the replay drew no 25 frames"
        sleep 2
        xdotool keydown Escape
        local status=0 pressed=$SECONDS
        wait_for_exit 30 || status=$?
        xdotool keyup Escape
        [ $((SECONDS - pressed)) -le 10 ] || fail "Escape took $((SECONDS - pressed)) s to end the replay"
        [ "$status" = 1 ] || fail "a replay expecting anything, stopped by Escape ($frames): status $status"
        grep -qx "  FAILS: stopped after $frames frames" "$GAME_DIR/stdout" ||
            fail "the stopped replay's report: $(cat "$GAME_DIR/stdout")"
        [ "$(cat "$GAME_DIR/brenk_save")" = "$save" ] || fail "the replay changed the save file"
    done
}

# Waits until the game stops drawing (a long frame of a replay holds its
# picture) and shoots the window into $1.
shoot_held_frame() {
    local before=-1 now
    while now=$(frames_drawn) && [ "$now" != "$before" ]; do
        before=$now
        sleep 0.7
    done
    timeout 20 import -window "$GAME_WINDOW" "$1" 2>/dev/null || fail "no picture of the window"
}

# $1 with its verdict held for 20 s: the proof, then a frame that waits 20 s
# for the next, in which the picture stands still.
held_proof() {
    cat "$REPLAYS/$1"
    printf '1 20 0 0 0\n1 1/60 0 0 0\n'
}

# Pixels of the picture $1 within 6 % of the colour $2.
pixels_like() {
    convert "$1" -fuzz 6% -fill white -opaque "rgb($2)" -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Race your best: with --ghosts the proof of LEVEL 0 at 144 fps is kept as the
# best, then the proof at 60 fps races it: the ghost shows in the window, the
# verdict gives the difference, and the faster run, kept in its place, plays
# with brenk-sim to the same run time. With no ghost to race, the window's
# pixels are those of the game without --ghosts.
scenario_ghosts() {
    local plain="$E2E_TMP/plain" raced="$E2E_TMP/raced"
    mkdir -p "$plain" "$raced"
    held_proof level_0.replay >"$E2E_TMP/held.replay"

    start_game "$plain" --replay "$E2E_TMP/held.replay"
    shoot_held_frame "$E2E_TMP/plain.png"
    xdotool keydown Escape
    wait_for_exit 60 >/dev/null
    xdotool keyup Escape
    [ ! -e "$plain/brenk_ghosts" ] || fail "without --ghosts, a ghost was kept"

    # The first pass with --ghosts: nothing to race yet, the pixels of today's game.
    start_game "$raced" --ghosts --replay "$E2E_TMP/held.replay"
    shoot_held_frame "$E2E_TMP/first.png"
    xdotool keydown Escape
    wait_for_exit 60 >/dev/null
    xdotool keyup Escape
    local differ
    differ=$(compare -metric AE "$E2E_TMP/plain.png" "$E2E_TMP/first.png" null: 2>&1)
    [ "$differ" = 0 ] || fail "with no ghost to race, $differ pixels differ from the game without --ghosts"
    [ -f "$raced/brenk_ghosts/level_0.replay" ] || fail "the first pass was not kept: $(cat "$raced/stderr")"

    # The slower run at 144 fps is no best; kept in its place by hand, then raced.
    (cd "$raced" && rm brenk_ghosts/level_0.replay &&
        timeout 60 "$BRENK" --ghosts --replay "$REPLAYS/level_0_144.replay" >stdout 2>stderr) ||
        fail "--ghosts --replay of the 144 fps proof: $(cat "$raced/stderr")"
    "$BRENK_SIM" play "$raced/brenk_ghosts/level_0.replay" | grep -q '^  run 1: level 0, passed, 2.055555424 s' ||
        fail "the kept 144 fps run: $("$BRENK_SIM" play "$raced/brenk_ghosts/level_0.replay")"

    start_game "$raced" --ghosts --replay "$E2E_TMP/held.replay"
    shoot_held_frame "$E2E_TMP/race.png"
    xdotool keydown Escape
    wait_for_exit 60 >/dev/null
    xdotool keyup Escape
    # Escape ended the held replay; nothing else is said (no ghost set aside, no run refused).
    ! grep -v '^the viewer stopped the replay after \|^raylib: \|^ALSA lib ' "$raced/stderr" ||
        fail "the race said: $(cat "$raced/stderr")"
    # The ghost over the level's red, and its figure's edge over the dark colliders.
    local ghost_red plain_red
    ghost_red=$(pixels_like "$E2E_TMP/race.png" "$GHOST_OVER_RED")
    plain_red=$(pixels_like "$E2E_TMP/plain.png" "$GHOST_OVER_RED")
    echo "ghost-coloured pixels: $ghost_red raced, $plain_red without a ghost"
    [ "$ghost_red" -ge 300 ] && [ "$plain_red" -lt 30 ] || fail "no ghost in the window: $ghost_red pixels of its colour"
    differ=$(compare -metric AE "$E2E_TMP/plain.png" "$E2E_TMP/race.png" null: 2>&1)
    echo "the race differs from the plain run in $differ pixels"
    local kept
    kept=$("$BRENK_SIM" play "$raced/brenk_ghosts/level_0.replay") || fail "brenk-sim play of the kept best: $kept"
    grep -q '^  run 1: level 0, passed, 1.866666816 s, 112 frames$' <<<"$kept" ||
        fail "the kept best does not play to the proof's run time: $kept"
    "$BRENK_SIM" play "$REPLAYS/level_0.replay" | grep -q '^  run 1: level 0, passed, 1.866666816 s, 112 frames$' ||
        fail "the proof's own run time changed"
    [ ! -e "$raced/brenk_save" ] || fail "a replay with --ghosts wrote the save"

    # Played by hand with the kept best raced: LEVEL 0 from the list, motion,
    # a restart, Escape. Nothing is said, and the kept best stays as it was.
    cp "$raced/brenk_ghosts/level_0.replay" "$E2E_TMP/kept.replay"
    start_game "$raced" --ghosts
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen is not showing"
    key Return Down Return
    wait_for_pixel 5 5 "$LEVEL_RED" || fail "LEVEL 0 did not start"
    # The ghost races off from the start at the run clock's pace.
    local i most=0 count
    for i in 1 2 3 4 5 6; do
        timeout 20 import -window "$GAME_WINDOW" "$E2E_TMP/played.png" 2>/dev/null || continue
        count=$(pixels_like "$E2E_TMP/played.png" "$GHOST_OVER_RED")
        [ "$count" -gt "$most" ] && most=$count
    done
    echo "played by hand: at most $most ghost-coloured pixels"
    [ "$most" -ge 300 ] || fail "no ghost in the level played by hand: at most $most pixels of its colour"
    for i in 1 2 3 4; do
        xdotool mousemove_relative -- -30 40
        wait_frames 1
    done
    key r
    wait_frames 10
    key Escape
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "Escape did not return to the level list"
    local status=0
    close_game || status=$?
    [ "$status" = 0 ] || fail "played with --ghosts: exit status $status"
    ! grep -v '^raylib: \|^ALSA lib ' "$raced/stderr" || fail "played with --ghosts: $(cat "$raced/stderr")"
    cmp -s "$raced/brenk_ghosts/level_0.replay" "$E2E_TMP/kept.replay" || fail "a run that did not pass was kept"
}

# For the README (run by scripts/make_screenshots.sh, not by the tests): a level
# proof played by the real game, shot as it plays, as an animated GIF in
# $BRENK_SCREENSHOTS, proof.gif; or the replay $BRENK_ANIMATION_REPLAY, as
# $BRENK_ANIMATION_NAME.gif. The shots come as fast as the machine takes them;
# the animation lasts as long as the replay plays in the game.
scenario_animation() {
    [ -n "${BRENK_SCREENSHOTS:-}" ] || fail "BRENK_SCREENSHOTS names no directory"
    local proof=${BRENK_ANIMATION_REPLAY:-$REPLAYS/${BRENK_ANIMATION_PROOF:-level_1}.replay}
    local name=${BRENK_ANIMATION_NAME:-proof} shots="$E2E_TMP/shots"
    mkdir -p "$shots" "$BRENK_SCREENSHOTS"
    start_game "" --replay "$proof"
    wait_for_pixel 5 5 "$LEVEL_RED" 60 || fail "the level is not showing"
    local n=0 shot
    while kill -0 "$GAME_PID" 2>/dev/null; do
        shot="$shots/$(printf '%04d' $n).png"
        timeout 10 import -window "$GAME_WINDOW" "$shot" 2>/dev/null || break
        # Only whole pictures of the level: not the window as it closes.
        if [ "$(pixel "$shot" 5 5)" = "$LEVEL_RED" ]; then n=$((n + 1)); else rm -f "$shot"; fi
    done
    local status=0
    wait_for_exit 120 || status=$?
    [ "$status" = 0 ] || fail "the proof did not hold in the window: $(cat "$GAME_DIR/stdout")"
    [ "$n" -ge 10 ] || fail "only $n pictures"
    local frames delay
    frames=$(sed -n 's/^  \([0-9]*\) frames, progress code .*/\1/p' "$GAME_DIR/stdout")
    delay=$((frames * 100 / 60 / n)) # centiseconds a picture, so the whole lasts the proof's time
    [ "$delay" -ge 2 ] || delay=2
    # The last picture (the verdict) stays a while before the loop starts again.
    local last="$shots/$(printf '%04d' $((n - 1))).png"
    mv "$last" "$E2E_TMP/last.png"
    convert -delay "$delay" -loop 0 "$shots"/*.png -delay 200 "$E2E_TMP/last.png" -resize 480x270 -colors 64 \
        -layers Optimize "$BRENK_SCREENSHOTS/$name.gif"
    echo "$name.gif: $n pictures, $delay cs each, $(wc -c <"$BRENK_SCREENSHOTS/$name.gif") bytes"
}

# A stop asked for during a long frame is seen at the next frame: the game is
# held (SIGSTOP) while Escape is pressed and let go, so that the press and its
# release reach it at one poll, as they would after a long frame; likewise the
# window's close. On a level Escape goes back to the level list; in --replay
# it stops the replay; a close ends the game.
scenario_long_frame() {
    start_game
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen's background is not showing"
    key Return Down Return
    wait_for_pixel 5 5 "$LEVEL_RED" || fail "LEVEL 0 is not showing"
    kill -STOP "$GAME_PID"
    xdotool key Escape
    sleep 0.5
    kill -CONT "$GAME_PID"
    wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "Escape in a long frame did not leave the level"
    kill -STOP "$GAME_PID"
    "$CLOSE_WINDOW" "$GAME_WINDOW"
    sleep 0.5
    kill -CONT "$GAME_PID"
    local status=0
    wait_for_exit 30 || status=$?
    [ "$status" = 0 ] || fail "a close in a long frame: exit status $status"

    GAME_DIR="$E2E_TMP/long_replay"
    mkdir -p "$GAME_DIR"
    printf 'brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect any\nframes\n1800 1/60 0 0 0\n' \
        >"$GAME_DIR/long.replay"
    start_game "$GAME_DIR" --replay long.replay
    wait_for_line "the replay plays with a save of its own, held in memory: brenk_save is not read or written"
    wait_frames 10
    kill -STOP "$GAME_PID"
    xdotool key Escape
    sleep 0.5
    kill -CONT "$GAME_PID"
    local continued=$SECONDS
    status=0
    wait_for_exit 40 || status=$?
    [ $((SECONDS - continued)) -le 10 ] || fail "Escape in a long frame took $((SECONDS - continued)) s to end the replay"
    [ "$status" = 1 ] || fail "a replay stopped by Escape in a long frame: status $status"
    grep -q '^  FAILS: stopped after [0-9]* of 1800 frames$' "$GAME_DIR/stdout" ||
        fail "the stopped replay's report: $(cat "$GAME_DIR/stdout")"
}
