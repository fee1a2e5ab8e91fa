#!/usr/bin/env bash
# play.sh: sets up, builds and starts Brenk. The save file "brenk_save" is
# kept in the directory you start it from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=Release -DBRENK_TESTS=OFF
exec "$root/build/brenk"
