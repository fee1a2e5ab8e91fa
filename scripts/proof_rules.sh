# shellcheck shell=bash
# proof_rules.sh: sourced by the scripts that search proofs (reprove.sh,
# proof_spread.sh).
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
