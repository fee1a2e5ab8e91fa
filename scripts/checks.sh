# shellcheck shell=bash
# checks.sh: sourced by the test scripts that run a list of named checks (the
# Windows build under Wine, the web build). Set `checks_name` first ("web",
# "windows"): it starts every line.
#
#   check NAME COMMAND...  runs COMMAND; prints PASS or FAIL with NAME
#   fail NAME REASON       counts a check that could not run as failed
#   checks_summary         prints the counts; its status is 0 when none failed
checks_name=${checks_name:-checks}
passed=0
failed=0

check() {
  local name=$1
  shift
  if "$@"; then
    echo "PASS: $checks_name $name"
    passed=$((passed + 1))
  else
    echo "FAIL: $checks_name $name"
    failed=$((failed + 1))
  fi
}

fail() {
  echo "FAIL: $checks_name $1: $2"
  failed=$((failed + 1))
}

checks_summary() {
  echo "$checks_name: $passed passed, $failed failed"
  [ "$failed" = 0 ]
}
