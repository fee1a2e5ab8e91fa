#!/usr/bin/env bash
# reprove.sh [--build DIR] [--figures] [--no-game] [LEVEL...]: proves the
# levels again after a change to the movement's tuning, to a level or to the
# rules of tools/sim/check.hpp.
#
# It writes the embedded level documents from tools/levels first (make_levels).
# For each LEVEL (a row of the level table, default every one) it finds the
# proofs again with `brenk-sim solve` and the slow hand of tools/sim/hand.hpp:
# tests/replays/level_N.replay at 60 fps and level_N_144.replay at 144 for a
# timed level, level_N.replay for the final level (THE END). Then the whole
# game (tests/replays/whole_game.replay, `brenk-sim solve game`), which plays
# every level. Then it redraws the maps (scripts/make_maps.sh) and writes the
# figures table of docs/levels.md from `brenk-sim check`, between its markers,
# and ends with the levels that have no proof (exit 1 when one has none).
#
# A search that finds no run, or whose run breaks a rule of `brenk-sim check`,
# is tried again with a wider beam; a proof in tests/replays is replaced only by
# a run that keeps every rule. The search is deterministic: the same solver on
# the same level finds the same proof (one found by an earlier solver may come
# out different, keeping the rules as well). Level 0's two proofs take seconds,
# THE END's 14 s, the whole game's 2.5 min; a long level or a beam of 500
# takes minutes.
#
#   --build DIR  the build tree, from the source directory (default build-test,
#                the tree of scripts/test.sh; scripts/play.sh's build/ has no tools); its
#                brenk-sim is built first
#   --figures    no searching: only the maps, the figures and the list
#   --no-game    the whole game is not searched again
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/markers.sh"
source "$root/scripts/proof_rules.sh"

usage() {
  echo "usage: $0 [--build DIR] [--figures] [--no-game] [LEVEL...]" >&2
  exit 2
}

build="build-test"
solving=1
game=1
levels=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --figures) solving=0; shift ;;
    --no-game) game=0; shift ;;
    -*) usage ;;
    *) levels+=("$1"); shift ;;
  esac
done

# The level table is the list of level documents in game/asset_list.inc; its
# last row is the final level.
count=$(grep -c '^BRENK_LEVEL(' "$root/game/asset_list.inc")
final=$((count - 1))
[ ${#levels[@]} -gt 0 ] || mapfile -t levels < <(seq 0 "$final")
for level in "${levels[@]}"; do
  if ! [[ "$level" =~ ^[0-9]+$ ]] || [ "$level" -gt "$final" ]; then
    echo "reprove: no level $level (0 to $final)" >&2
    exit 2
  fi
done

# Beams tried in turn (the solver's default first); a proof that once needed a
# wider one starts there, and so does one whose wider search the playtester
# follows better (level 1 at 60 fps: 58 % of its trials against 51 %).
beams=(150 200 500)
declare -A first_beam=([1_60]=200 [6_144]=200)

replays="$root/tests/replays"
doc="$root/docs/levels.md"
begin='<!-- figures: begin -->'
end='<!-- figures: end -->'
if ! grep -qx "$begin" "$doc" || ! grep -qx "$end" "$doc"; then
  echo "reprove: docs/levels.md has no lines $begin and $end" >&2
  exit 2
fi

build_sim "$root" "$build"
sim="$root/$build/brenk-sim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The proof of a timed level at 60 or 144 fps.
proof_file() { # level fps
  if [ "$2" = 144 ]; then echo "$replays/level_${1}_144.replay"; else echo "$replays/level_$1.replay"; fi
}

# Searches one proof at FPS into OUT, with wider beams after a failure; the
# run found replaces OUT when it keeps the rules.
solve_into() { # name out level|game fps
  local name=$1 out=$2 level=$3 fps=$4
  local try log="$work/solve.log" beam started order
  try="$work/$(basename "$out")"
  order=("${first_beam[${level}_$fps]:-${beams[0]}}")
  for beam in "${beams[@]}"; do [ "$beam" = "${order[0]}" ] || order+=("$beam"); done
  for beam in "${order[@]}"; do
    started=$SECONDS
    rm -f "$try"
    if "$sim" solve "$level" "$try" --fps "$fps" --beam "$beam" >"$log" 2>&1 &&
      { [ "$level" = game ] || [ "$level" = "$final" ] || "$sim" check "$level" "$try" | proof_holds "$try"; }; then
      if cmp -s "$try" "$out"; then
        echo "$name: the same proof again (beam $beam, $((SECONDS - started)) s)"
      else
        mv "$try" "$out"
        echo "$name: a new proof (beam $beam, $((SECONDS - started)) s): $(grep -m 1 '^run 1' "$log" || true)"
      fi
      return 0
    fi
    echo "$name: no proof with beam $beam ($((SECONDS - started)) s): $(tail -n 1 "$log")"
  done
  echo "$name: no proof found; $(basename "$out") is left as it was"
}

if [ "$solving" = 1 ]; then
  for level in "${levels[@]}"; do
    if [ "$level" = "$final" ]; then
      solve_into "level $level" "$replays/level_$level.replay" "$level" 60
    else
      for rate in 60 144; do
        solve_into "level $level at $rate fps" "$(proof_file "$level" "$rate")" "$level" "$rate"
      done
    fi
  done
  [ "$game" = 0 ] || solve_into "the whole game" "$replays/whole_game.replay" game 60
fi

(cd "$root" && scripts/make_maps.sh "$build")

# The figures of every timed level, and the proofs that fail or are missing.
missing=()
heading="$work/heading"
rows="$work/rows"
: >"$rows"
for level in $(seq 0 $((final - 1))); do
  files=()
  for rate in 60 144; do
    file=$(proof_file "$level" "$rate")
    [ ! -f "$file" ] || files+=("$file")
  done
  "$sim" check "$level" "${files[@]}" >"$work/check" || true
  for rate in 60 144; do
    file=$(proof_file "$level" "$rate")
    proof_holds "$file" <"$work/check" || missing+=("level $level at $rate fps")
  done
  grep ' FAILS$' "$work/check" | sed "s/^ */level $level: /" || true
  sed -n 's/^table heading: //p' "$work/check" >"$heading"
  sed -n 's/^table row: //p' "$work/check" >>"$rows"
done
"$sim" play "$replays/level_$final.replay" >/dev/null 2>&1 || missing+=("level $final (THE END)")
"$sim" play "$replays/whole_game.replay" >/dev/null 2>&1 || missing+=("the whole game")

table="$work/table"
{
  echo "$begin"
  echo
  cat "$heading" "$rows"
  echo
  echo "$end"
} >"$table"
replace_between "$doc" "$begin" "$end" "$table"
echo "reprove: the maps are in docs/maps, the figures in docs/levels.md"

if [ ${#missing[@]} -eq 0 ]; then
  echo "reprove: every level has its proofs, and the whole game is played through"
else
  echo "reprove: no proof that keeps the rules:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
