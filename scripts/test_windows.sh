#!/usr/bin/env bash
# test_windows.sh [LINUX_BRENK_SIM]: builds the Windows executables
# (scripts/build_windows.sh) and tests them under Wine: the unit tests; every
# replay in tests/replays, played and traced frame by frame, with output equal
# to the Linux build's brenk-sim (same runs, times and positions, bit for bit);
# and the real brenk.exe under Xvfb (tests/e2e/windows.sh).
# Where Wine cannot be installed, says so and skips (exit 0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-windows"
linux_sim=${1:-$root/build-test/brenk-sim}

# Wine and MinGW-w64 in one go; sudo must not ask for a password here.
source "$root/scripts/toolchain.sh"
mkdir -p "$out"
if ! install_sudo="sudo -n" install_packages "${wine_packages[@]}" "${windows_packages[@]}" >"$out/install.log" 2>&1 ||
   ! command -v wine >/dev/null || ! [ -x /usr/lib/wine/wine64 ]; then
  echo "SKIP: Windows tests: Wine cannot be installed on this machine (build-windows/install.log)"
  exit 0
fi

start=$SECONDS
"$root/scripts/build_windows.sh"
echo "== windows: built in $((SECONDS - start)) s"

# One Wine prefix, made once inside the build directory (the first start of
# Wine takes about half a minute) and updated only when Wine itself changes.
export WINEPREFIX="$out/wine-prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers
wine_stamp="$WINEPREFIX/.brenk-wine-version"
wine_version=$(wine --version)
if [ ! -f "$WINEPREFIX/system.reg" ] || [ "$(cat "$wine_stamp" 2>/dev/null)" != "$wine_version" ]; then
  start=$SECONDS
  if [ -f "$WINEPREFIX/system.reg" ]; then boot=-u; else boot=-i; fi
  DISPLAY='' wine wineboot "$boot" >/dev/null 2>&1
  wineserver -w
  echo "$wine_version" >"$wine_stamp"
  echo "== windows: Wine prefix ($wine_version) made in $((SECONDS - start)) s"
else
  echo "== windows: Wine prefix ($wine_version) already made"
fi

checks_name=windows
source "$root/scripts/checks.sh"

# Windows ends printed lines with CR LF.
wine_out() { DISPLAY='' wine "$@" | sed 's/\r$//'; }

unit_tests() {
  local log="$out/unit_tests.log"
  DISPLAY='' wine "$out/brenk_tests.exe" --gtest_brief=1 >"$log" 2>&1 || { sed 's/\r$//' "$log"; return 1; }
  sed 's/\r$//' "$log" | tail -n 3
}

# Both builds must print the same text to the last digit: every run with its
# time in nanoseconds, and the avatar of every frame (%.9g writes a float so
# that it reads back to the same bits).
same_text() { # what linux-output windows-output
  [ "$2" = "$3" ] && return 0
  echo "$1 differs between Linux and Windows:"
  diff <(echo "$2") <(echo "$3") | head -n 10
  return 1
}

all_replays_play() {
  local linux windows status=0
  linux=$("$linux_sim" play tests/replays/*.replay) || status=$?
  windows=$(wine_out "$out/brenk-sim.exe" play tests/replays/*.replay) || true
  same_text "play" "$linux" "$windows" || return 1
  [ "$status" = 0 ] || { echo "$linux" | grep -B 3 FAILS; return 1; }
}

same_trace() {
  same_text "trace $1" "$("$linux_sim" trace "$1")" "$(wine_out "$out/brenk-sim.exe" trace "$1")"
}

check "unit tests" unit_tests
if [ -x "$linux_sim" ]; then
  cd "$root"
  check "replays played" all_replays_play
  for replay in tests/replays/*.replay; do
    check "replay $(basename "$replay") traced" same_trace "$replay"
  done
  cd - >/dev/null
else
  fail replays "no Linux brenk-sim at $linux_sim to compare with"
fi
# Wine's own death on the way out of a run that had passed (windows.sh's
# status 3) is not the game's: the test runs again, up to three runs in all,
# and the last run counts. (Seen in one full test run in two or three.)
game_under_wine() {
  local status run
  for run in 1 2 3; do
    status=0
    "$root/tests/e2e/windows.sh" "$out/brenk.exe" || status=$?
    [ "$status" = 3 ] || return "$status"
    [ "$run" = 3 ] || echo "== windows: Wine died on its way out of the game; the test again"
  done
  return "$status"
}
check "game under Wine" game_under_wine
wineserver -k 2>/dev/null || true

checks_summary
