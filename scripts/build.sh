#!/usr/bin/env bash
# build.sh [BUILD_DIR] [CMAKE ARGS...]: installs what is missing, then builds.
# When nothing is missing, the set-up is skipped (one package query, no root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/toolchain.sh"
dir=${1:-build}
shift || true
ensure_setup
cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
cmake --build "$root/$dir" -j "$(nproc)"
