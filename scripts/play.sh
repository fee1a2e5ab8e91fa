#!/usr/bin/env bash
# play.sh: sets up, builds and starts Brenk. The save file "brenk_save" is
# kept in the directory you start it from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/toolchain.sh"
"$root/scripts/build.sh" "$play_build_dir" "${play_cmake_args[@]}"
exec "$root/$play_build_dir/brenk"
