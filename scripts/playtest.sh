#!/usr/bin/env bash
# playtest.sh [BUILD_DIR] [TRIALS] [LEVELS...]: the difficulty curve. Plays
# every level (or the ones given) with brenk-sim playtest at 60 and 144 fps,
# TRIALS trials each (default 100), and writes the table into docs/levels.md
# between its markers, with the date, the trial counts and the time taken,
# and each level's pass rates into the README's table of the curve.
# BUILD_DIR is a tree with the tools (default build-test, the one
# scripts/test.sh builds; scripts/play.sh's build/ has none).
# PLAYTEST_TRIALS_N overrides the trial count of level N (for the long levels).
# The trials are shared among as many workers as the machine has processors
# (PLAYTEST_WORKERS sets it); the figures are the same with any number.
# With LEVELS given, the other levels' rows of the table stay as they were
# measured, and a line under the table's heading says which were measured again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/markers.sh"
sim="$root/${1:-build-test}/brenk-sim"
if [ ! -x "$sim" ]; then
  echo "playtest: no $sim: build the tools first (scripts/test.sh builds build-test)" >&2
  exit 2
fi
trials=${2:-100}
shift 2 || shift $# || true
levels=("$@")
workers=${PLAYTEST_WORKERS:-$(nproc)}
# Every level: one a BRENK_LEVEL line of the asset list.
final=$(($(grep -c '^BRENK_LEVEL(' "$root/game/asset_list.inc") - 1))
some=${#levels[@]}
[ "$some" -gt 0 ] || mapfile -t levels < <(seq 0 "$final")
doc="$root/docs/levels.md"
begin='<!-- playtest table: begin -->'
end='<!-- playtest table: end -->'

# The rows measured, the table's text and rows as they stand, the new table
# and the README's curve.
rows=$(mktemp)
old_text=$(mktemp)
old_rows=$(mktemp)
table=$(mktemp)
curve=$(mktemp)
trap 'rm -f "$rows" "$old_text" "$old_rows" "$table" "$curve"' EXIT
heading="| Level | fps | Trials | Passed (95 % interval) | Died | Late | Unfinished | Median share | Where runs die (share of deaths) | Passes through a spike | Where slow runs stall (share of trials) |"
columns=$(($(tr -cd '|' <<<"$heading" | wc -c) - 1))
started=$(date +%s)
for level in "${levels[@]}"; do
  var="PLAYTEST_TRIALS_$level"
  n=${!var:-$trials}
  for fps in 60 144; do
    t0=$(date +%s)
    (cd "$root" && "$sim" playtest "$level" --trials "$n" --fps "$fps" --row --workers "$workers") >>"$rows"
    echo "level $level at $fps fps: $n trials in $(($(date +%s) - t0)) s" >&2
  done
done
seconds=$(($(date +%s) - started))

# The table as it stands: its text above the rows, and its rows.
awk -v begin="$begin" -v end="$end" -v text="$old_text" -v rows="$old_rows" '
  $0 == begin { inside = 1; next }
  $0 == end { inside = 0 }
  !inside { next }
  /^\| Level \|/ || /^\|---/ { heading = 1; next }
  /^\| [0-9]+ \| [0-9]+ \|/ { print > rows; next }
  !heading && NF { print > text }
' "$doc"
took="$((seconds / 60)) min $((seconds % 60)) s"
if [ "$some" -gt 0 ] && [ -s "$old_rows" ]; then
  # Only some levels measured: the others keep their rows and their text.
  measured=" ${levels[*]} "
  # A row measured before runs stalled were counted gets "—" in that column.
  awk -F'|' -v measured="$measured" -v columns="$columns" '
    { l = $2; gsub(/ /, "", l); if (index(measured, " " l " ") > 0) next
      row = $0; for (i = NF - 2; i < columns; i++) row = row " — |"; print row }' \
    "$old_rows" >>"$rows"
  sort -t'|' -k2,2n -k3,3n -o "$rows" "$rows"
  # A line for an earlier measure of only levels measured now is dropped:
  # their rows are this measure's.
  text=$(awk -v measured="$measured" '
    /^Level\(s\) .* measured again / {
      n = split(substr($0, 10, index($0, " measured again") - 10), named, " "); old = 1
      for (i = 1; i <= n; i++) if (index(measured, " " named[i] " ") == 0) old = 0
      if (old) next
    }
    { print }' "$old_text")
  text+=$'\n'"Level(s) ${levels[*]} measured again $(date -u +%Y-%m-%d) in $took on $workers workers, with the same settings."
else
  text="Measured $(date -u +%Y-%m-%d) by \`scripts/playtest.sh\` in $took on $workers"
  text+=$'\n'"workers: defaults (stroke error 10 %, ±1 frame at 60 fps and ±2 at 144, reaction 150 ms), seed 1."
fi
{
  echo "$begin"
  echo
  echo "$text"
  echo
  echo "$heading"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  cat "$rows"
  echo
  echo "$end"
} >"$table"

if grep -q "$begin" "$doc"; then
  replace_between "$doc" "$begin" "$end" "$table"
else
  { echo; cat "$table"; } >>"$doc"
fi
# The README's curve: each level's pass rate beside it, from the same rows.
readme="$root/README.md"
curve_begin='<!-- curve: begin -->'
curve_end='<!-- curve: end -->'
if grep -q "$curve_begin" "$readme"; then
  {
    echo "$curve_begin"
    echo "| Level | Passed at 60 fps (95 % interval) of trials | Passed at 144 fps |"
    echo "|---|---|---|"
    awk -F'|' -v final="$final" '
      { gsub(/ /, "", $2); gsub(/ /, "", $3); gsub(/ /, "", $4)
        pass = $5; sub(/^ */, "", pass); sub(/ *$/, "", pass)
        cell[$2 "," $3] = pass " of " $4; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
      END { for (i = 1; i <= n; i++) { l = order[i]
              name = (l == final) ? l " (THE END: finished)" : l
              a = cell[l ",60"]; b = cell[l ",144"]
              printf "| %s | %s | %s |\n", name, (a == "" ? "—" : a), (b == "" ? "—" : b) } }
    ' "$rows"
    echo "$curve_end"
  } >"$curve"
  replace_between "$readme" "$curve_begin" "$curve_end" "$curve"
fi
echo "playtest: the table is in docs/levels.md and the curve in README.md ($seconds s)" >&2
