#!/bin/bash
# run.sh BRENK_SIM: the peak memory of `brenk-sim play` on the replays that
# cost the most memory for their size, beside the file's size and what it
# printed. Each file is made in a temporary folder and removed afterwards.
#
#   bench/replay_memory/run.sh build-test/brenk-sim
set -euo pipefail
sim=$(realpath "${1:?usage: run.sh BRENK_SIM}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
header='brenk-replay 1
start level 0
sensitivity 0.32
expect any
frames'

# Ten million restarts in 92 bytes: a run in every frame.
printf '%s\n10000000 1/16777216 0 0 0 R\n' "$header" >"$work/restarts.replay"
# One frame line of 60 MiB: the same key, two bytes a word.
{
    printf '%s\n1 1/60 0 0 0' "$header"
    head -c $((30 << 20)) /dev/zero | tr '\0' 'R' | sed 's/R/ R/g'
    printf '\n'
} >"$work/long_line.replay"
# An "expect runs" line of 60 MiB: an expected run in every five bytes.
{
    printf 'brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect runs'
    head -c $((12 << 20)) /dev/zero | tr '\0' 'd' | sed 's/d/ died/g'
    printf '\nframes\n1 1/60 0 0 0\n'
} >"$work/expect_runs.replay"
# Ten million frame lines of ten bytes, none equal to the one before.
{
    printf '%s\n' "$header"
    awk 'BEGIN { for (i = 0; i < 5000000; i++) print "1 0 0 0 0\n1 0 1 0 0" }'
} >"$work/many_lines.replay"

printf '%-20s %12s %12s %14s %8s\n' replay "file bytes" "peak RSS" "printed bytes" "RSS/file"
for name in restarts long_line expect_runs many_lines; do
    file="$work/$name.replay"
    bytes=$(stat -c %s "$file")
    /usr/bin/time -f %M -o "$work/rss" "$sim" play "$file" >"$work/out" 2>"$work/err" || true
    rss_kib=$(tail -n 1 "$work/rss")
    printf '%-20s %12d %9d MiB %14d %8.1f\n' "$name" "$bytes" $((rss_kib >> 10)) "$(stat -c %s "$work/out")" \
        "$(echo "$rss_kib * 1024 / $bytes" | bc -l)"
done
