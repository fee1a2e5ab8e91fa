#!/usr/bin/env bash
# test.sh: sets up, builds and runs every test: unit tests, replays and the
# end-to-end tests of the real game under Xvfb; then the unit tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/build.sh" build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DBRENK_SANITIZE=ON

echo "== sanitizers: unit tests"
(cd "$root/build-asan" && ctest -LE e2e -j "$jobs" --output-on-failure)

echo "== all tests"
(cd "$root/build-test" && ctest -j "$jobs" --output-on-failure)
