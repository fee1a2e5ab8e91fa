#!/usr/bin/env bash
# test.sh: sets up, builds and runs every test: unit tests, replays and the
# end-to-end tests of the real game under Xvfb; the players' build (what
# scripts/play.sh builds) started to its title; then the unit tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer; then a short, fixed
# run of each reader's fuzz target (scripts/fuzz.sh runs them longer); then
# the Debian package (installed, started and removed, where the test runs as
# root), the Windows build under Wine (where Wine can be installed) and the
# web build under Node.js and headless Chromium (where they can be installed).
# Each stage says how long it took, and the end lists them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/toolchain.sh"
jobs=$(nproc)

times=""
current=""
started=$SECONDS
report_times() {
  local status=$?
  printf '== stage times\n%s== total: %d s%s\n' "$times" $((SECONDS - started)) \
    "$([ "$status" = 0 ] || echo ", stopped by a failure in \"$current\" (status $status)")"
}
trap report_times EXIT
stage() { # name command...
  local start=$SECONDS
  current=$1
  shift
  echo "== $current"
  "$@"
  times+=$(printf '%6d s  %s' $((SECONDS - start)) "$current")$'\n'
}

build_fuzz() {
  cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$fuzz_cc" \
    -DCMAKE_CXX_COMPILER="$fuzz_cxx" -DBRENK_FUZZ=ON -DBRENK_TESTS=OFF >/dev/null
  cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_save fuzz_level fuzz_replay
}
# The sanitizer tree runs the unit tests only: it builds only them.
build_asan() {
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DBRENK_SANITIZE=ON >/dev/null
  cmake --build "$root/build-asan" -j "$jobs" --target brenk_tests
}
in_dir() { (cd "$1" && shift && "$@"); }
fuzz_run() { (cd "$root/build-fuzz" && rm -rf fuzz_work && ctest -L fuzz -j "$jobs" --output-on-failure); }
package_test() {
  "$root/scripts/package_deb.sh" "$root/build-test"
  local status=0
  "$root/tests/package/package_test.sh" "$root"/build-test/brenk_*_amd64.deb "$root/build-test/close_window" ||
    status=$?
  [ "$status" = 0 ] || [ "$status" = 77 ]
}

stage "set-up" ensure_setup
stage "build: tests" "$root/scripts/build.sh" build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "build: the players' build" "$root/scripts/build.sh" "$play_build_dir" "${play_cmake_args[@]}"
stage "build: sanitizers" build_asan
stage "build: fuzz targets" build_fuzz
stage "sanitizers: unit tests" in_dir "$root/build-asan" ctest -L unit -j "$jobs" --output-on-failure
stage "all tests" in_dir "$root/build-test" ctest -j "$jobs" --output-on-failure
stage "the players' build to its title" "$root/tests/release/title.sh" "$root/$play_build_dir/brenk" \
  "$root/build-test/close_window"
stage "fuzzing: a short fixed run of each reader" fuzz_run
stage "Debian package" package_test
stage "Windows build under Wine" "$root/scripts/test_windows.sh" "$root/build-test/brenk-sim"
stage "web build under Node.js and headless Chromium" "$root/scripts/test_web.sh" "$root/build-test/brenk-sim"
