#!/usr/bin/env bash
# proof_spread.sh [--build DIR] [--trials N] [--workers N] LEVEL FPS BEAM...:
# how much a level's pass rate owes to its proof. The playtester follows the
# line of the level's proof, and another proof of the same level, as good by
# every rule, can move the rate by 10 to 25 points; so a change to a level is
# judged over several proofs. For each BEAM this finds a proof of LEVEL at FPS
# with `brenk-sim solve --beam BEAM` (the searches run side by side), checks it
# against the rules of `brenk-sim check`, and plays N trials (default 200) of
# the playtester's defaults with it; then the same trials with the level's own
# proof in tests/replays. One line each, then the mean over the proofs that
# keep the rules. Nothing in tests/replays is changed.
#
# Like reprove.sh it writes the embedded level documents from tools/levels
# first: brenk-sim plays those and takes its routes from the authored ones.
# Both build the tree before they search, so run one at a time in a tree:
# two started together can rebuild make_levels while the other runs it.
#
#   --build DIR    the tools' tree (default build-test)
#   --trials N     trials per proof (default 200)
#   --workers N    playtest workers (default: the machine's processors)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/proof_rules.sh"

usage() {
  echo "usage: $0 [--build DIR] [--trials N] [--workers N] LEVEL 60|144 BEAM..." >&2
  exit 2
}

build="build-test"
trials=200
workers=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --trials) [ $# -ge 2 ] || usage; trials=$2; shift 2 ;;
    --workers) [ $# -ge 2 ] || usage; workers=$2; shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 3 ] || usage
level=$1 fps=$2
shift 2
beams=("$@")
final=$(($(grep -c '^BRENK_LEVEL(' "$root/game/asset_list.inc") - 1))
if ! [[ "$level" =~ ^[0-9]+$ ]] || [ "$level" -ge "$final" ]; then
  echo "proof_spread: no timed level $level (0 to $((final - 1)))" >&2
  exit 2
fi
[ "$fps" = 60 ] || [ "$fps" = 144 ] || usage
for beam in "${beams[@]}"; do [[ "$beam" =~ ^[1-9][0-9]*$ ]] || usage; done

build_sim "$root" "$build"
sim="$root/$build/brenk-sim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

name=level_$level
[ "$fps" = 60 ] || name=level_${level}_144

for beam in "${beams[@]}"; do
  mkdir -p "$work/$beam"
  "$sim" solve "$level" "$work/$beam/$name.replay" --fps "$fps" --beam "$beam" >"$work/$beam/solve.log" 2>&1 &
done
wait || true

# Plays the trials with the proof in DIR and prints one line: LABEL, then the
# pass rate and its interval, the deaths, late and unfinished runs.
measure() { # label dir
  (cd "$root" && "$sim" playtest "$level" --trials "$trials" --fps "$fps" --workers "$workers" --proofs "$2") \
    >"$work/playtest" 2>&1 || true
  local passed ends
  passed=$(sed -n 's/^  passed: [0-9]* (\(.*\))$/\1/p' "$work/playtest")
  ends=$(sed -n 's/^  died: \([0-9.]* %\).*late: \([0-9.]* %\), unfinished: \([0-9.]* %\)$/died \1, late \2, unfinished \3/p' "$work/playtest")
  echo "$1: ${passed:-no figure} ($ends)"
  sed -n 's/^  passed: [0-9]* (\([0-9.]*\) %.*/\1/p' "$work/playtest" >>"$work/rates"
}

echo "level $level at $fps fps, $trials trials a proof"
: >"$work/rates"
for beam in "${beams[@]}"; do
  file="$work/$beam/$name.replay"
  if [ ! -s "$file" ]; then
    echo "beam $beam: no proof ($(tail -n 1 "$work/$beam/solve.log"))"
    continue
  fi
  run=$(grep -m 1 -o 'passed, [0-9.]* s' "$work/$beam/solve.log" || true)
  same=
  for other in "${beams[@]}"; do
    [ "$other" != "$beam" ] || break
    if cmp -s "$file" "$work/$other/$name.replay"; then same=$other && break; fi
  done
  if [ -n "$same" ]; then
    echo "beam $beam: the proof of beam $same again"
    continue
  fi
  if ! "$sim" check "$level" "$file" | proof_holds "$file"; then
    echo "beam $beam (${run:-?}): breaks a rule of brenk-sim check, not played"
    continue
  fi
  measure "beam $beam (${run:-?})" "$work/$beam"
done
mean=$(awk '{ s += $1; n++ } END { if (n) printf "%.1f %% over %d proofs", s / n, n; else print "no proof" }' "$work/rates")
[ ! -f "$root/tests/replays/$name.replay" ] || measure "the level's own proof" "$root/tests/replays"
echo "mean of the searched proofs: $mean"
