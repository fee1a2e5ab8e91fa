#!/usr/bin/env bash
# with_display.sh COMMAND [ARGS...]: runs a command with a private X server
# (Xvfb, Mesa's software OpenGL) and sound server, and returns its status.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_setup
status=0
"$@" || status=$?
exit $status
