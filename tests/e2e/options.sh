#!/usr/bin/env bash
# options.sh BRENK: the real binary's options where no window can open: --help
# and --version answer and exit 0; --record refuses, with status 2 and before
# any file is touched, the paths that would destroy, clash or hang; an
# existing recording is only emptied once the game has started.
set -u
here=$(cd "$(dirname "$0")" && pwd)
brenk=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the game in $work with no display, so that a path let through shows
# as the window's failure (status 1) rather than a session.
run() {
    status=0
    (cd "$work" && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$brenk" "$@" >"$work/out" 2>"$work/err" \
        </dev/null) || status=$?
}

run --help
[ "$status" = 0 ] || fail "--help: status $status"
head -n 1 "$work/out" | grep -qx 'usage: brenk \[--ghosts\] \[--ghost FILE\] \[--replay FILE | --record FILE \[--trace FILE\]\]' ||
    fail "--help: $(cat "$work/out")"
grep -q -- '--trace FILE' "$work/out" || fail "--help does not tell of --trace"
[ ! -s "$work/err" ] || fail "--help wrote on the error stream: $(cat "$work/err")"

# The manual page's synopsis names every option --help tells of.
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' "$here/../../packaging/brenk.6" | sed 's/\\-/-/g')
while read -r option; do
    grep -q -- "$option" <<<"$synopsis" || fail "the manual page's synopsis lacks $option"
done < <(grep -o -- '--[a-z]*' "$work/out" | sort -u)

run --version
[ "$status" = 0 ] || fail "--version: status $status"
grep -qx 'brenk [0-9]*\.[0-9]*\.[0-9]*' "$work/out" || fail "--version: $(cat "$work/out")"

run --help --version
[ "$status" = 2 ] || fail "--help --version: status $status"

# Refusals: ARGS|what the error stream says. Every file keeps its content.
save='{"DO_NOT_CHANGE": 78}'
mkfifo "$work/fifo"
while IFS='|' read -r args want; do
    printf 'keep me\n' >"$work/precious.replay"
    printf '%s' "$save" >"$work/brenk_save"
    ln -sf brenk_save "$work/save_link"
    # shellcheck disable=SC2086
    run $args
    [ "$status" = 2 ] || fail "brenk $args: status $status; $(cat "$work/err")"
    grep -qF "$want" "$work/err" || fail "brenk $args: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "brenk $args started the game: $(cat "$work/out")"
    [ "$(cat "$work/precious.replay")" = 'keep me' ] || fail "brenk $args emptied precious.replay"
    [ "$(cat "$work/brenk_save")" = "$save" ] || fail "brenk $args changed the save"
    [ ! -e "$work/x" ] || fail "brenk $args left a file x"
    rm -f "$work/x"
done <<'CASES'
--record precious.replay --trace /nonexistent/t|brenk: cannot write the trace "/nonexistent/t": No such file or directory
--record brenk_save|brenk: cannot write the recording "brenk_save": it is the save file
--record save_link|brenk: cannot write the recording "save_link": it is the save file
--record ./brenk_save --trace precious.replay|brenk: cannot write the recording "./brenk_save": it is the save file
--record x --trace x|brenk: cannot write the recording "x": it is the trace too
--record x --trace brenk_save|brenk: cannot write the trace "brenk_save": it is the save file
--record fifo|brenk: cannot write the recording "fifo": not a regular file
--record precious.replay --trace fifo|brenk: cannot write the trace "fifo": not a regular file
--record .|brenk: cannot write the recording ".": not a regular file
CASES

# No save at all: recording under its name is still refused, and leaves no file.
rm -f "$work/brenk_save"
run --record brenk_save
[ "$status" = 2 ] || fail "--record brenk_save without a save: status $status"
[ ! -e "$work/brenk_save" ] || fail "--record brenk_save without a save left a file"

# Accepted paths, but no window: the existing files keep their content.
printf 'old trace\n' >"$work/old.trace"
run --record precious.replay --trace old.trace
[ "$status" = 1 ] || fail "--record with no window: status $status; $(cat "$work/err")"
grep -q '^cannot open a window: ' "$work/err" || fail "--record with no window: $(cat "$work/err")"
[ "$(cat "$work/precious.replay")" = 'keep me' ] || fail "a recording the game never began was emptied"
[ "$(cat "$work/old.trace")" = 'old trace' ] || fail "a trace the game never began was emptied"
run --record fresh.replay
[ ! -e "$work/fresh.replay" ] || fail "a recording the game never began was left behind"

[ "$failures" = 0 ] && echo "PASS: options"
[ "$failures" = 0 ]
