#!/usr/bin/env bash
# run.sh FUZZER READER WORK_DIR [LIBFUZZER OPTIONS...]: runs one fuzz target
# from its seed corpus and dictionary in tests/fuzz. New inputs go to WORK_DIR,
# never into the seed corpus; a failing input is kept in WORK_DIR/crashes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$1
reader=$2
work=$3
shift 3
mkdir -p "$work/corpus" "$work/crashes"
exec "$fuzzer" -dict="$here/$reader.dict" -artifact_prefix="$work/crashes/" -print_final_stats=1 \
  "$@" "$work/corpus" "$here/corpus/$reader"
