#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the fuzz targets of the three readers (save,
# level, replay) with clang, libFuzzer, AddressSanitizer and UBSan, and runs
# each for SECONDS (default 60), one after another. Inputs found go to
# build-fuzz/fuzz_corpus/READER and are kept for the next run; an input that
# breaks a reader or a property is kept in build-fuzz/fuzz_corpus/READER/crashes.
# Ends with each target's speed and coverage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz"

source "$root/scripts/toolchain.sh"
ensure_setup
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$fuzz_cc" \
  -DCMAKE_CXX_COMPILER="$fuzz_cxx" -DBRENK_FUZZ=ON -DBRENK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_save fuzz_level fuzz_replay

status=0
summary=""
for reader in save level replay; do
  work="$build/fuzz_corpus/$reader"
  log="$work/last_run.log"
  mkdir -p "$work"
  echo "== fuzzing the $reader reader for $seconds s"
  "$root/tests/fuzz/run.sh" "$build/fuzz_$reader" "$reader" "$work" -max_total_time="$seconds" >"$log" 2>&1 ||
    { status=1; echo "FAIL: the $reader reader: see $log"; tail -n 30 "$log"; }
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  speed=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  units=$(find "$work/corpus" -type f | wc -l)
  summary+="$reader: ${runs:-?} runs, ${speed:-?} execs/s, ${cov:-cov: ?}, corpus $units inputs"$'\n'
done
echo "== summary ($seconds s each)"
printf '%s' "$summary"
exit $status
