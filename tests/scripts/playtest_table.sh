#!/usr/bin/env bash
# playtest_table.sh: scripts/playtest.sh writes the curve's table, and a run
# of some levels keeps the other levels' rows. Runs the script on a copy of
# the documents with a stand-in brenk-sim that prints a row per call.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/docs" "$work/game" "$work/sim"
cp "$source_dir/scripts/playtest.sh" "$source_dir/scripts/markers.sh" "$work/scripts/"
cp "$source_dir/game/asset_list.inc" "$work/game/"
printf '# Levels\n\nbefore\n\nafter\n' >"$work/docs/levels.md"
printf '# Brenk\n\n<!-- curve: begin -->\n<!-- curve: end -->\n' >"$work/README.md"
# The stand-in: `playtest LEVEL --trials N --clock C --row ... --proofs DIR...`;
# the pass rate is $PASS, the trials N a proof.
cat >"$work/sim/brenk-sim" <<'SIM'
#!/usr/bin/env bash
proofs=$(grep -o -- '--proofs' <<<"$*" | wc -l)
echo "| $2 | $6 | $(($4 * proofs)) | $PASS % (1–2; proofs 1–3) | 0 % | 0 % | 0 % | 50 % | — | 0 | — |"
SIM
chmod +x "$work/sim/brenk-sim"

fail() {
  echo "playtest_table: $*" >&2
  exit 1
}
row() { grep -c "^| $1 | $2 | [0-9]* | $3 % " "$work/docs/levels.md" || true; }
# Two clocks, the README showing the second first; two proofs.
export PLAYTEST_CLOCKS="constant60 web75-60" PLAYTEST_README_CLOCKS="web75-60 constant60"
export PLAYTEST_PROOFS="tests/replays other"
rows='^| [0-9]* | \(constant60\|web75-60\) |'

levels=$(grep -c '^BRENK_LEVEL(' "$work/game/asset_list.inc")
PASS=11 "$work/scripts/playtest.sh" sim 3 2>/dev/null
grep -q '^before$' "$work/docs/levels.md" || fail "the text before the table is gone"
[ "$(grep -c "$rows" "$work/docs/levels.md")" = $((2 * levels)) ] || fail "not a row per level and rate"
[ "$(row 1 web75-60 11)" = 1 ] || fail "level 1 under web75-60 is not in the table"
grep -q '^| 1 | web75-60 | 6 | 11 % (1–2; proofs 1–3) | .* | [0-9]* min [0-9]* s |$' "$work/docs/levels.md" ||
  fail "a row lacks its trials over both proofs, its spread or its time"
grep -q '^| Level | `web75-60` | `constant60` |$' "$work/README.md" || fail "the README's curve lacks its clocks"
grep -q '^| 1 | 11 % (1–2) of 6 | 11 % (1–2) of 6 |$' "$work/README.md" || fail "the README's curve lacks level 1"

# A row of an older table, without the last column, gets it.
sed -i 's/^\(| 3 | constant60 | .*\) [0-9]* min [0-9]* s |$/\1/' "$work/docs/levels.md"

# Levels 1 and 0 again: their rows change, the rest stay, in level order.
PASS=22 "$work/scripts/playtest.sh" sim 5 1 0 2>/dev/null
[ "$(grep -c "$rows" "$work/docs/levels.md")" = $((2 * levels)) ] || fail "rows lost or doubled"
for l in 0 1; do [ "$(row $l constant60 22)" = 1 ] && [ "$(row $l web75-60 22)" = 1 ] || fail "level $l not measured again"; done
[ "$(row 2 constant60 11)" = 1 ] || fail "level 2's row did not stay"
[ "$(grep -o "$rows" "$work/docs/levels.md" | awk -F'|' '{print $2}' | tr -d ' ' | uniq | tr '\n' ' ')" = \
  "$(seq 0 $((levels - 1)) | tr '\n' ' ')" ] || fail "rows out of level order"
grep -q 'Measured .* by `scripts/playtest.sh`' "$work/docs/levels.md" || fail "the first measure's line is gone"
grep -q '^Level(s) 1 0 measured again' "$work/docs/levels.md" || fail "no line says which levels were measured again"
grep -q '^| 2 | 11 % (1–2) of 6 | 11 % (1–2) of 6 |$' "$work/README.md" || fail "the README lost level 2"
[ "$(grep "$rows" "$work/docs/levels.md" | awk -F'|' '{print NF}' | sort -u)" = 14 ] ||
  fail "rows of different widths"
grep -q '^| 3 | constant60 | 6 | 11 % (1–2; proofs 1–3) | 0 % | 0 % | 0 % | 50 % | — | 0 | — | — |$' "$work/docs/levels.md" ||
  fail "the older row did not get the new column"
grep -q '^| 0 | 22 % (1–2) of 10 | 22 % (1–2) of 10 |$' "$work/README.md" || fail "the README's level 0 is stale"
echo "playtest_table: ok"
