#!/usr/bin/env bash
# release_checks.sh: scripts/release.sh refuses a working tree with
# uncommitted changes and a version that packaging/changelog has no entry
# for, and builds from an export of HEAD only. Runs the script in a small git
# repository of its own, where a stand-in toolchain.sh stops it once the
# checks have passed and the tree is exported.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/scripts" "$work/packaging"
cp "$source_dir/scripts/release.sh" "$work/scripts/"
printf 'ensure_setup() { echo "the checks passed"; exit 0; }\n' >"$work/scripts/toolchain.sh"
printf 'project(brenk VERSION 2.3.4 LANGUAGES C CXX)\n' >"$work/CMakeLists.txt"
changelog() { printf 'brenk (%s) unstable; urgency=medium\n\n  * A release.\n\n -- The Brenk developers <dev@brenk.invalid>  Tue, 05 Jan 2027 12:00:00 +0000\n' "$1" >"$work/packaging/changelog"; }
changelog 2.3.4
commit() { git -C "$work" add -A && git -C "$work" -c user.name=test -c user.email=test@brenk.invalid commit -qm "$1"; }
git -C "$work" init -q
commit "the tree"

# case: what to change before the release | the exit status | what it must say
while IFS='|' read -r change want_status want_text; do
  change=$(echo "$change" | xargs)
  want_status=$(echo "$want_status" | xargs)
  want_text=$(echo "$want_text" | sed 's/^ *//; s/ *$//')
  git -C "$work" reset -q --hard && git -C "$work" clean -qfdx
  case "$change" in
    nothing) ;;
    "an untracked file") echo new >"$work/notes.txt" ;;
    "an uncommitted change") echo '# changed' >>"$work/CMakeLists.txt" ;;
    "an older changelog, committed") changelog 2.3.3 && commit "an older changelog" ;;
  esac
  status=0
  out=$(cd "$work" && scripts/release.sh 2>&1) || status=$?
  [ "$status" = "$want_status" ] || fail "$change: status $status, not $want_status: $out"
  grep -qF "$want_text" <<<"$out" || fail "$change: no \"$want_text\" in: $out"
done <<'TABLE'
nothing                        | 0 | the checks passed
an untracked file              | 0 | the checks passed
an uncommitted change          | 1 | commit or stash them first
an older changelog, committed  | 1 | add an entry for 2.3.4 at its top
TABLE

# The export holds the committed tree, not what lies beside it.
git -C "$work" reset -q --hard HEAD~1 && git -C "$work" clean -qfdx
echo new >"$work/notes.txt"
(cd "$work" && scripts/release.sh >/dev/null)
[ -f "$work/build-release/src/CMakeLists.txt" ] || fail "the export has no CMakeLists.txt"
[ ! -e "$work/build-release/src/notes.txt" ] || fail "an untracked file went into the export"
echo "PASS: release.sh's checks"
