# shellcheck shell=bash
# markers.sh: sourced by the scripts that write a generated part of a
# document (the figures and the curve in docs/levels.md, the curve in the
# README).
#
# replace_between FILE BEGIN END PART: FILE with the lines from its line BEGIN
# to its line END (both whole lines) replaced by the lines of the file PART,
# which holds the markers itself. FILE is written anew beside itself and moved
# into place, so a failure leaves it as it was.
replace_between() {
  local file=$1 begin=$2 end=$3 part=$4
  awk -v begin="$begin" -v end="$end" -v part="$part" '
    $0 == begin { while ((getline line < part) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0; next }
    !skipping { print }
  ' "$file" >"$file.new"
  mv "$file.new" "$file"
}
