#!/usr/bin/env bash
# wine_run.sh: runs $BRENK_WINDOWS_EXE under Wine for the end-to-end tests.
# Windows ends the lines it prints with CR LF; they are read here as LF lines.
set -o pipefail
wine "$BRENK_WINDOWS_EXE" | sed -u 's/\r$//'
