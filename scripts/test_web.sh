#!/usr/bin/env bash
# test_web.sh [LINUX_BRENK_SIM]: builds the web build (scripts/build_web.sh)
# and tests it: brenk-sim under Node.js plays and traces every replay in
# tests/replays with text equal to the Linux build's, to the last float bit;
# the sound generator compiled to wasm writes the clips byte for byte as the
# Linux one does (the page makes its clips with it); and the page itself in
# headless Chromium, end to end (tests/web/page_test.py), with the input its
# game takes on displays faster than the frame cap (tests/web/input_test.py),
# its save where the browser's storage is full, stuck or missing
# (tests/web/storage_test.py), its ghosts (tests/web/ghosts_test.py), and the browser's own ways with Escape, the
# held pointer, full screen, the disk and frames (tests/web/edges_test.py).
# Where the packages cannot be installed, says so and skips (exit 0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-web"
linux_sim=${1:-$root/build-test/brenk-sim}

source "$root/scripts/toolchain.sh"
if ! install_sudo="sudo -n" install_packages "${web_packages[@]}" >/dev/null 2>&1; then
  echo "SKIP: web tests: $(missing_packages "${web_packages[@]}" | tr '\n' ' ')cannot be installed on this machine"
  exit 0
fi

start=$SECONDS
"$root/scripts/build_web.sh"
echo "== web: built in $((SECONDS - start)) s"

checks_name=web
source "$root/scripts/checks.sh"

# Node's own fetch would be asked for the wasm file by the page's loader; the
# tools load it synchronously, so nothing is fetched.
node_sim() { node "$out/brenk-sim.js" "$@"; }

same_text() { # what linux-output node-output
  [ "$2" = "$3" ] && return 0
  echo "$1 differs between Linux and Node.js:"
  diff <(echo "$2") <(echo "$3") | head -n 10
  return 1
}

all_replays_play() {
  local linux node status=0
  linux=$("$linux_sim" play tests/replays/*.replay) || status=$?
  node=$(node_sim play tests/replays/*.replay) || true
  same_text "play" "$linux" "$node" || return 1
  [ "$status" = 0 ] || { echo "$linux" | grep -B 3 FAILS; return 1; }
}

same_trace() {
  same_text "trace $1" "$("$linux_sim" trace "$1")" "$(node_sim trace "$1")"
}

same_clips() {
  local dir="$out/node-clips" f status=0
  rm -rf "$dir"
  node "$out/brenk-soundgen.js" "$dir"
  for f in "$out/build/assets/sounds/"*.wav; do
    cmp "$f" "$dir/$(basename "$f")" || status=1
  done
  return $status
}

cd "$root"
if [ -x "$linux_sim" ]; then
  check "replays played under Node.js" all_replays_play
  for replay in tests/replays/*.replay; do
    check "replay $(basename "$replay") traced under Node.js" same_trace "$replay"
  done
else
  fail replays "no Linux brenk-sim at $linux_sim to compare with"
fi
check "clips made in wasm equal the Linux generator's" same_clips
check "page in headless Chromium" /usr/bin/python3 "$root/tests/web/page_test.py" "$out" "$root/docs/screenshots/title.png"
check "input taken past the frame cap in headless Chromium" /usr/bin/python3 "$root/tests/web/input_test.py" "$out"
check "save with the storage full, stuck or missing in headless Chromium" /usr/bin/python3 \
  "$root/tests/web/storage_test.py" "$out"
check "Escape, the held pointer, full screen, the disk and frames in headless Chromium" /usr/bin/python3 \
  "$root/tests/web/edges_test.py" "$out"
check "ghosts: race my best runs, a kept best after a reload, race a run, in headless Chromium" /usr/bin/python3 \
  "$root/tests/web/ghosts_test.py" "$out" "$root/tests/replays"

checks_summary
