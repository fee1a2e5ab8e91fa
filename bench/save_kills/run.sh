#!/usr/bin/env bash
# run.sh BUILD_DIR [TRIALS]: the save kill trials, at full speed and with every
# write, cut, flush and rename slowed by 20 ms. Exit 0 when no save was lost.
set -euo pipefail
build=$1
trials=${2:-300}
status=0
echo "== full speed, kills within 3 ms"
"$build/brenk_save_kills" "$trials" 3000 || status=1
echo "== I/O slowed by 20 ms a call, kills within 150 ms"
LD_PRELOAD="$build/libbrenk_slow_io.so" BRENK_SLOW_IO_MS=20 "$build/brenk_save_kills" "$trials" 150000 || status=1
exit $status
