#!/usr/bin/env bash
# under_load.sh [BUILD_DIR] [RUNS]: runs the end-to-end tests RUNS times in a
# row (default 3) while two busy loops, at the tests' own niceness, take the
# processor from them: a check that their waits hold on a slow machine. Prints
# each test's time in each run and the frame times each game showed; stops at
# the first failing run. Not part of scripts/test.sh: it takes minutes.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd)
runs=${2:-3}

loops=()
stop_loops() {
    [ ${#loops[@]} -gt 0 ] || return 0
    kill "${loops[@]}" 2>/dev/null
    wait "${loops[@]}" 2>/dev/null
}
trap stop_loops EXIT
for _ in 1 2; do
    sh -c 'while :; do :; done' &
    loops+=($!)
done
echo "busy loops: ${loops[*]} (niceness $(nice))"

for run in $(seq "$runs"); do
    log="$build/e2e_under_load.$run.log"
    start=$SECONDS
    status=0
    (cd "$build" && ctest -L e2e --output-on-failure) >"$log" 2>&1 || status=$?
    # Every test's whole output, passing or not.
    cp "$build/Testing/Temporary/LastTest.log" "$log.tests"
    echo "== run $run: status $status in $((SECONDS - start)) s (output: $log, $log.tests)"
    grep -E '^ *[0-9]+/[0-9]+ Test +#' "$log" | sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: //'
    grep -h '^frames of ' "$log.tests" | sed 's/^/  /'
    if [ "$status" != 0 ]; then
        grep -E '^FAIL' "$log" | sed 's/^/  /'
        exit 1
    fi
done
echo "== $runs runs in a row passed under two busy loops"
