#!/usr/bin/env bash
# build.sh [BUILD_DIR] [CMAKE ARGS...]: installs what is missing, then builds.
# When nothing is missing, the set-up is skipped (one package query, no root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
shift || true
if "$root/scripts/setup.sh" --check; then
  echo "build: nothing to install, set-up skipped"
elif [ "$(id -u)" = 0 ]; then
  "$root/scripts/setup.sh"
else
  sudo "$root/scripts/setup.sh"
fi
cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
cmake --build "$root/$dir" -j "$(nproc)"
