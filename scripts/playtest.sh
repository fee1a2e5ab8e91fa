#!/usr/bin/env bash
# playtest.sh [BUILD_DIR] [TRIALS] [LEVELS...]: the difficulty curve on the
# frame clocks players meet. Plays every level (or the ones given) with
# brenk-sim playtest under every clock (PLAYTEST_CLOCKS, default all of them:
# constant 60 and 144, the desktop's caps, the browser's displays and caps,
# the slow machines), TRIALS trials (default 34) with each of the level's
# proofs (the level's own in tests/replays and the others kept in
# tools/levels/proofs/*, PLAYTEST_PROOFS sets the directories), and writes
# the table into docs/levels.md between its markers, with the date, the trial
# counts and the time each row took, and the pass rates under the clocks that
# matter most (PLAYTEST_README_CLOCKS) into the README's table of the curve.
# A level's rate is the mean over its proofs; the row gives their spread.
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
trials=${2:-34}
shift 2 || shift $# || true
levels=("$@")
workers=${PLAYTEST_WORKERS:-$(nproc)}
read -r -a clocks <<<"${PLAYTEST_CLOCKS:-constant60 constant144 desktop60 desktop144 web75-60 web90-60 web144-60 web165-144 web120-144 slow30 slow45}"
read -r -a readme_clocks <<<"${PLAYTEST_README_CLOCKS:-desktop60 desktop144 web75-60 web165-144 slow30}"
if [ -n "${PLAYTEST_PROOFS:-}" ]; then
  read -r -a proofs <<<"$PLAYTEST_PROOFS"
else
  proofs=(tests/replays)
  for dir in "$root"/tools/levels/proofs/*/; do [ -d "$dir" ] && proofs+=("tools/levels/proofs/$(basename "$dir")"); done
fi
proof_options=()
for dir in "${proofs[@]}"; do proof_options+=(--proofs "$dir"); done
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
heading="| Level | Clock | Trials | Passed (95 % interval; the proofs' spread) | Died | Late | Unfinished | Median share | Where runs die (share of deaths) | Passes through a spike | Where slow runs stall (share of trials) | Time |"
columns=$(($(tr -cd '|' <<<"$heading" | wc -c) - 1))
started=$(date +%s)
for level in "${levels[@]}"; do
  var="PLAYTEST_TRIALS_$level"
  n=${!var:-$trials}
  t_level=$(date +%s)
  for clock in "${clocks[@]}"; do
    t0=$(date +%s)
    row=$(cd "$root" && "$sim" playtest "$level" --trials "$n" --clock "$clock" --row --workers "$workers" \
      "${proof_options[@]}")
    took=$(($(date +%s) - t0))
    echo "$row $((took / 60)) min $((took % 60)) s |" >>"$rows"
    echo "level $level under $clock: $n trials with each of ${#proofs[@]} proofs in $took s" >&2
  done
  echo "level $level: every clock in $(($(date +%s) - t_level)) s" >&2
done
seconds=$(($(date +%s) - started))

# The table as it stands: its text above the rows, and its rows.
awk -v begin="$begin" -v end="$end" -v text="$old_text" -v rows="$old_rows" '
  $0 == begin { inside = 1; next }
  $0 == end { inside = 0 }
  !inside { next }
  /^\| Level \|/ || /^\|---/ { heading = 1; next }
  /^\| [0-9]+ \| [a-z0-9-]+ \|/ { print > rows; next }
  !heading && NF { print > text }
' "$doc"
took="$((seconds / 60)) min $((seconds % 60)) s"
if [ "$some" -gt 0 ] && [ -s "$old_rows" ]; then
  # Only some levels measured: the others keep their rows and their text.
  measured=" ${levels[*]} "
  # A row measured before a column was added gets "—" in it.
  awk -F'|' -v measured="$measured" -v columns="$columns" '
    { l = $2; gsub(/ /, "", l); if (index(measured, " " l " ") > 0) next
      row = $0; for (i = NF - 2; i < columns; i++) row = row " — |"; print row }' \
    "$old_rows" >>"$rows"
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
  text+=$'\n'"workers: defaults (stroke error 10 %, decisions ±17 ms, reaction 150 ms), seed 1;"
  text+=$'\n'"each level $trials trials with each of its ${#proofs[@]} proofs under each clock (the Trials column gives"
  text+=$'\n'"each row's count over all its proofs; the Time column how long the row took)."
fi
# The rows in level order, and in each level in the order of the clocks.
order=" ${clocks[*]} "
awk -F'|' -v order="$order" '
  { c = $3; gsub(/ /, "", c); rank = index(order, " " c " "); if (rank == 0) rank = 10000
    l = $2; gsub(/ /, "", l); printf "%d\t%d\t%s\n", l, rank, $0 }' "$rows" |
  sort -t$'\t' -k1,1n -k2,2n | cut -f3- >"$rows.sorted"
mv "$rows.sorted" "$rows"
{
  echo "$begin"
  echo
  echo "$text"
  echo
  echo "$heading"
  echo "|$(printf '%0.s---|' $(seq "$columns"))"
  cat "$rows"
  echo
  echo "$end"
} >"$table"

if grep -q "$begin" "$doc"; then
  replace_between "$doc" "$begin" "$end" "$table"
else
  { echo; cat "$table"; } >>"$doc"
fi
# The README's curve: each level's pass rate under the clocks that matter
# most, from the same rows.
readme="$root/README.md"
curve_begin='<!-- curve: begin -->'
curve_end='<!-- curve: end -->'
if grep -q "$curve_begin" "$readme"; then
  {
    echo "$curve_begin"
    head="| Level |"
    rule="|---|"
    for clock in "${readme_clocks[@]}"; do
      head+=" \`$clock\` |"
      rule+="---|"
    done
    echo "$head"
    echo "$rule"
    awk -F'|' -v final="$final" -v shown="${readme_clocks[*]}" '
      { gsub(/ /, "", $2); gsub(/ /, "", $3); gsub(/ /, "", $4)
        pass = $5; sub(/^ */, "", pass); sub(/ *$/, "", pass); sub(/; proofs .*\)/, ")", pass)
        cell[$2 "," $3] = pass " of " $4; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
      END { k = split(shown, names, " ")
            for (i = 1; i <= n; i++) { l = order[i]
              line = "| " ((l == final) ? l " (THE END: finished)" : l) " |"
              for (j = 1; j <= k; j++) { a = cell[l "," names[j]]; line = line " " (a == "" ? "—" : a) " |" }
              print line } }
    ' "$rows"
    echo "$curve_end"
  } >"$curve"
  replace_between "$readme" "$curve_begin" "$curve_end" "$curve"
fi
echo "playtest: the table is in docs/levels.md and the curve in README.md ($seconds s)" >&2
