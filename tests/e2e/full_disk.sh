#!/usr/bin/env bash
# full_disk.sh BRENK CLOSE_WINDOW BRENK_SIM: a recording whose disk fills up
# while the game plays. The game says why the writing stopped ("No space left
# on device") and exits 1 at its end; the file reads up to its last whole
# line, the unfinished one left out with a note. The small disk is a tmpfs
# mounted in a mount namespace of the test's own; where none can be made (not
# root), the test is skipped (status 77).
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "${BRENK_FULL_DISK_INSIDE:-}" != 1 ]; then
    unshare -m true 2>/dev/null || {
        echo "SKIP: no mount namespace of our own"
        exit 77
    }
    exec env BRENK_FULL_DISK_INSIDE=1 unshare -m --propagation private "$0" "$@"
fi

source "$here/lib.sh"
e2e_setup "$1" "$2"
sim=$3
disk="$E2E_TMP/disk"
mkdir -p "$disk"
# Two pages: one taken by a filler, so the recording has 4096 bytes.
mount -t tmpfs -o size=8k tmpfs "$disk" || {
    echo "SKIP: no tmpfs can be mounted"
    exit 77
}
trap 'umount -l "$disk"; e2e_cleanup' EXIT
head -c 4096 /dev/zero >"$disk/filler"

start_game "" --record "$disk/session.replay"
# Real frame times differ, so each frame is a line of its own: a few seconds fill it.
wait_until 90 grep -q 'could not be written on' "$GAME_DIR/stderr" || fail "the disk never filled"
status=0
close_game || status=$?
[ "$status" = 1 ] || fail "a recording that could not be written: status $status"
grep -qx "brenk: the recording \"$disk/session.replay\" could not be written on: No space left on device" \
    "$GAME_DIR/stderr" || fail "the reason: $(cat "$GAME_DIR/stderr")"
"$sim" play "$disk/session.replay" >"$E2E_TMP/play.out" 2>"$E2E_TMP/play.err" ||
    fail "the cut recording is not read: $(cat "$E2E_TMP/play.err")"
# The disk may fill at the end of a line or in the middle of one, which is left out with a note.
if [ "$(tail -c 1 "$disk/session.replay" | od -An -c | tr -d ' ')" != '\n' ]; then
    grep -q 'the last line has no line feed (a recording cut short?): it is left out$' "$E2E_TMP/play.err" ||
        fail "no note of the cut line: $(cat "$E2E_TMP/play.err")"
fi
echo "PASS: full_disk ($(wc -c <"$disk/session.replay") bytes, $(grep -o '[0-9]* frames' "$E2E_TMP/play.out"))"
