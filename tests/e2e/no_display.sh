#!/usr/bin/env bash
# no_display.sh BRENK: the real binary where no window can be opened (no X
# display named, or one that does not exist): one line of the game's on the
# error stream naming the reason, nothing about the shader, exit status 1,
# no save written.
set -u
brenk=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() { # NAME then the environment changes for env
    local name=$1
    shift
    local status=0
    (cd "$work" && timeout 60 env "$@" "$brenk" >"$work/out" 2>"$work/err" </dev/null) || status=$?
    # raylib's own warnings, marked as its, may come before the game's line.
    local lines
    lines=$(grep -vc '^raylib: ' "$work/err")
    if [ "$status" != 1 ]; then
        echo "FAIL: $name: exit status $status, not 1"
        failures=$((failures + 1))
    fi
    if [ "$lines" != 1 ] || ! grep -q '^cannot open a window: .' "$work/err"; then
        echo "FAIL: $name: the game's error lines are not one line \"cannot open a window: REASON\":"
        cat "$work/err"
        failures=$((failures + 1))
    fi
    if grep -qi 'shader' "$work/out" "$work/err"; then
        echo "FAIL: $name: the shader is blamed:"
        cat "$work/out"
        failures=$((failures + 1))
    fi
    if [ -e "$work/brenk_save" ]; then
        echo "FAIL: $name: a save was written"
        failures=$((failures + 1))
    fi
    echo "$name: $(grep -v '^raylib: ' "$work/err")"
}

# A display number with no server behind it.
display=:7
while [ -e "/tmp/.X11-unix/X${display#:}" ] || [ -e "/tmp/.X${display#:}-lock" ]; do display=":$((${display#:} + 1))"; done

check "no display named" -u DISPLAY -u WAYLAND_DISPLAY
check "a display that does not exist" -u WAYLAND_DISPLAY DISPLAY="$display"

[ "$failures" = 0 ] && echo "PASS: no_display"
[ "$failures" = 0 ]
