#!/usr/bin/env bash
# same_sound.sh BRENK_A BRENK_B [RATE...]: whether two builds of the game sound
# the same. Each plays the same scenes under Xvfb into a PulseAudio null sink
# that holds 32-bit float stereo at RATE (default 48000 and 44100, the two
# rates sound devices commonly run at), and the sink's monitor is recorded:
#
#   title    the title music, from its start
#   ending   the ending music, over the level list after the final level
#   spike    a spike death (its pinned replay): the spike sound
#
# The two recordings of a scene are aligned to the sample (they start at
# different moments) and compared over what both hold of the scene: the
# difference, as dB against the signal, and the largest difference of one
# sample against full scale. The same mix gives -inf.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/lib.sh"
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
A=$(abs "$1")
B=$(abs "$2")
shift 2
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(48000 44100)
REPLAYS=$(cd "$here/../tests/replays" && pwd)

E2E_TMP=$(mktemp -d /tmp/brenk-same-sound.XXXXXX)
trap e2e_cleanup EXIT
start_x_server
export HOME="$E2E_TMP"
export PULSE_RUNTIME_PATH="$E2E_TMP/pulse"
export XDG_RUNTIME_DIR="$E2E_TMP/pulse"
mkdir -p "$PULSE_RUNTIME_PATH"
chmod 700 "$PULSE_RUNTIME_PATH"

# record BRENK OUT SECONDS [OPTIONS...]: the sink's monitor while the game runs.
record() {
    local brenk=$1 out=$2 secs=$3
    shift 3
    GAME_DIR=$(mktemp -d "$E2E_TMP/game.XXXXXX")
    # Nothing of the last game left to play.
    wait_until 30 test -z "$(pactl list short sink-inputs 2>/dev/null)" || fail "the last game still plays"
    parec -d brenk_sink.monitor --raw --format=float32le --rate="$rate" --channels=2 --latency-msec=20 \
        >"$out" 2>/dev/null &
    local rec=$!
    E2E_PIDS+=($rec)
    sleep 0.5
    (cd "$GAME_DIR" && exec "$brenk" "$@" >"$GAME_DIR/stdout" 2>"$GAME_DIR/stderr") &
    GAME_PID=$!
    E2E_PIDS+=($GAME_PID)
    wait_until "$E2E_CEILING" window_or_end || fail "the game window did not appear"
    sleep "$secs"
    pactl list sink-inputs 2>/dev/null | sed -n 's/^[[:space:]]*Sample [A-Za-z]*: /      the game plays /p' |
        head -n 1 >>"$E2E_TMP/specs"
    kill "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    sleep 0.3
    kill "$rec" 2>/dev/null
    wait "$rec" 2>/dev/null
    GAME_PID=""
    GAME_WINDOW=""
}

# The final level for five frames, then Escape: its music goes on over the
# level list, where nothing else sounds.
printf '%s\n' "brenk-replay 1" "start level 9" "sensitivity 0.32" "expect runs unfinished@5" "frames" \
    "5 1/60 0 0 0" "1 1/60 0 0 0 ESCAPE" "900 1/60 0 0 0" >"$E2E_TMP/ending.replay"

for rate in "${rates[@]}"; do
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit \
        --load="module-null-sink sink_name=brenk_sink format=float32le rate=$rate channels=2" \
        --load=module-native-protocol-unix --use-pid-file=no >"$E2E_TMP/pulse.log" 2>&1 &
    pulse=$!
    E2E_PIDS+=($pulse)
    wait_until 60 pactl info >/dev/null || fail "PulseAudio did not start"
    pactl set-default-sink brenk_sink >/dev/null
    : >"$E2E_TMP/specs"
    for build in a b; do
        brenk=$A
        [ $build = b ] && brenk=$B
        record "$brenk" "$E2E_TMP/title.$build" 5
        record "$brenk" "$E2E_TMP/ending.$build" 6 --replay "$E2E_TMP/ending.replay"
        record "$brenk" "$E2E_TMP/spike.$build" 4 --replay "$REPLAYS/spike.replay"
    done
    [ -n "${SAME_SOUND_KEEP:-}" ] && mkdir -p "$SAME_SOUND_KEEP/$rate" && cp "$E2E_TMP"/*.[ab] "$SAME_SOUND_KEEP/$rate/"
    echo "sink at $rate Hz, 32-bit float stereo:"
    sort -u "$E2E_TMP/specs"
    # The ending's first half second is left out: the title music is heard for
    # a frame or two before the level starts, cut wherever that frame ends.
    for scene in title:0 ending:0.5 spike:0; do
        python3 - "${scene%%:*}" "$E2E_TMP/${scene%%:*}.a" "$E2E_TMP/${scene%%:*}.b" "$rate" "${scene#*:}" <<'PY'
import array, math, sys
scene, pa, pb = sys.argv[1:4]
rate = float(sys.argv[4])
skip = int(float(sys.argv[5]) * rate)
def load(p):
    a = array.array("f")
    with open(p, "rb") as f:
        blob = f.read()
    a.frombytes(blob[: len(blob) // 8 * 8])
    return a
a, b = load(pa), load(pb)
# Where the game's sound starts and ends in a recording (frames).
def extent(x):
    loud = [i for i in range(0, len(x), 2) if abs(x[i]) > 1e-5 or abs(x[i + 1]) > 1e-5]
    return (loud[0] // 2, loud[-1] // 2) if loud else None
ea, eb = extent(a), extent(b)
if ea is None or eb is None:
    print("  %-7s silent in %s" % (scene, "both" if ea is None and eb is None else ("A" if ea is None else "B")))
    sys.exit(0)
def sse(i, j, n):
    d = 0.0
    for k in range(2 * n):
        e = a[2 * i + k] - b[2 * j + k]
        d += e * e
    return d
# From A's first sound (and the skip) for as long as both sound (less up to
# 50 ms: a game is ended by a signal), in blocks of 20 ms. Each block is
# compared at the lag of the last one when it matches there to -60 dB, else at
# the lag that matches it best in all of B: a recording may hold a gap the
# other does not.
block = int(rate / 50)
margin = min(int(rate / 20), (ea[1] - ea[0]) // 5)
start_a = ea[0] + skip
lag = eb[0] - ea[0]
sig = dif = big = 0.0
blocks = 0
lags = set()
i = start_a
while i + block <= ea[1] - margin and i + lag + block <= eb[1] - margin:
    energy = sum(a[2 * i + k] * a[2 * i + k] for k in range(2 * block))
    def cost(l):
        j = i + l
        return sse(i, j, block) if 0 <= j and j + block <= len(b) // 2 else float("inf")
    here = cost(lag)
    if here > 1e-6 * energy:
        x0 = a[2 * i]
        for j in range(0, len(b) // 2 - block):
            if abs(b[2 * j] - x0) <= 1e-3 * abs(x0) + 1e-7:
                c = cost(j - i)
                if c < here:
                    here, lag = c, j - i
        if i + lag + block > eb[1] - margin:
            break
    lags.add(lag)
    blocks += 1
    j = i + lag
    for k in range(2 * block):
        x, y = a[2 * i + k], b[2 * j + k]
        sig += x * x
        dif += (x - y) * (x - y)
        big = max(big, abs(x - y))
    i += block
db = lambda v: "-inf" if v <= 0 else "%.1f" % (10 * math.log10(v))
print("  %-7s %6.2f s compared: difference %s dB against the signal, largest %s dBFS (%d lags)" % (
    scene, blocks * block / rate, db(dif / sig) if sig > 0 else "-", db(big * big), len(lags)))
PY
    done
    kill "$pulse" 2>/dev/null
    wait "$pulse" 2>/dev/null
done
