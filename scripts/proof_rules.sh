# shellcheck shell=bash
# proof_rules.sh: sourced by the scripts that search proofs (reprove.sh,
# proof_spread.sh).
#
# build_sim ROOT BUILD: configures the tree ROOT/BUILD when it has no cache,
# writes the embedded level documents from the authored levels (make_levels)
# and builds brenk-sim. The documents come first: brenk-sim plays the embedded
# ones and takes its routes from the authored ones, so a proof searched before
# the documents were written would be of neither level.
build_sim() {
  local root=$1 build=$2
  [ -f "$root/$build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/$build" --target make_levels -j "$(nproc)" >/dev/null
  "$root/$build/make_levels" "$root/assets/levels" >/dev/null
  cmake --build "$root/$build" --target brenk-sim -j "$(nproc)" >/dev/null
}
#
# proof_holds FILE: whether the proof FILE keeps every rule in the output of
# `brenk-sim check` on stdin. The level's own rules (its start, a player who
# does nothing) are not the proof's, and show in the check of the figures.
proof_holds() {
  awk -v file="$1" '
    $0 == file { inside = 1; seen = 1; next }
    !/^  / { inside = 0 } # the next proof, or the table row
    inside && / FAILS$/ { failed = 1 }
    END { exit !(seen && !failed) }'
}
