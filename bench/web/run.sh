#!/usr/bin/env bash
# run.sh [BUILD_DIR]: the web build against the desktop build, in one run:
# frames per second of the title and of LEVEL 0 in headless Chromium and of
# the native game under Xvfb, and the page's first-frame time. Builds the
# page first (scripts/build_web.sh); BUILD_DIR (default build-test) holds the
# desktop brenk and close_window.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd) # absolute: the game starts in a folder of its own
"$root/scripts/build_web.sh" >/dev/null
/usr/bin/python3 "$root/bench/web/page_fps.py" "$root/build-web"
"$root/bench/web/native_fps.sh" "$build/brenk" "$build/close_window"
