#!/usr/bin/env bash
# test.sh: sets up, builds and runs every test: unit tests, replays and the
# end-to-end tests of the real game under Xvfb; then the unit tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer; then a short, fixed
# run of each reader's fuzz target (scripts/fuzz.sh runs them longer); then
# the Debian package (installed, started and removed, where the test runs as
# root), the Windows build under Wine (where Wine can be installed) and the
# web build under Node.js and headless Chromium (where they can be installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/build.sh" build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DBRENK_SANITIZE=ON
cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DBRENK_FUZZ=ON -DBRENK_TESTS=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_save fuzz_level fuzz_replay

echo "== sanitizers: unit tests"
(cd "$root/build-asan" && ctest -LE e2e -j "$jobs" --output-on-failure)

echo "== all tests"
(cd "$root/build-test" && ctest -j "$jobs" --output-on-failure)

echo "== fuzzing: a short fixed run of each reader"
(cd "$root/build-fuzz" && rm -rf fuzz_work && ctest -L fuzz -j "$jobs" --output-on-failure)

echo "== Debian package"
"$root/scripts/package_deb.sh" "$root/build-test"
status=0
"$root/tests/package/package_test.sh" "$root"/build-test/brenk_*_amd64.deb "$root/build-test/close_window" || status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || exit "$status"

echo "== Windows build under Wine"
"$root/scripts/test_windows.sh" "$root/build-test/brenk-sim"

echo "== web build under Node.js and headless Chromium"
"$root/scripts/test_web.sh" "$root/build-test/brenk-sim"
