#!/usr/bin/env bash
# run.sh SCENARIO BRENK CLOSE_WINDOW: one end-to-end scenario with the real
# binary under its own X server and sound server.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

scenario=$1
E2E_NAME=$scenario
e2e_setup "$2" "$3"
source "$here/scenarios.sh"
"scenario_$scenario"
[ -n "$FRAMES_LOG" ] && echo "frames of $scenario (its last game): $(frame_summary)"
echo "PASS: $scenario"
