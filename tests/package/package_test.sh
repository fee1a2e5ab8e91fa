#!/usr/bin/env bash
# package_test.sh DEB CLOSE_WINDOW: holds the Debian package to lintian and
# its copyright file and changelog to the package, then installs it with dpkg,
# checks its files, starts /usr/games/brenk under a private X server to the
# title, closes it, then removes the package and checks that nothing of it is
# left but the player's own save file. Needs root; the package must not be
# installed already.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/../e2e/scenarios.sh"

deb=$1
close_window=$2

# Debian's own checks and the licence, which need no root.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
lint_status=0
lint=$(lintian --fail-on error,warning "$deb" 2>&1) || lint_status=$?
grep -v 'running with root privileges' <<<"$lint" >&2
[ "$lint_status" = 0 ] || fail "lintian finds errors or warnings in the package"
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/brenk/copyright) ||
    fail "the package has no /usr/share/doc/brenk/copyright"
head -n 1 <<<"$copyright" | grep -q '^Format: .*copyright-format/1.0/' || fail "the copyright file is not DEP-5"
for name in raylib glfw nlohmann-json miniaudio; do
    grep -q "^Files: .*$name" <<<"$copyright" || fail "the copyright file does not name $name"
done
changelog_version=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/brenk/changelog.gz | zcat |
    sed -n '1s/^brenk (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "the changelog's last entry is $changelog_version, the package $(dpkg-deb -f "$deb" Version)"

[ "$(id -u)" = 0 ] || { echo "SKIP: package test: needs root to install the package"; exit 77; }
dpkg-query -W -f='${Status}' brenk 2>/dev/null | grep -q "install ok installed" &&
    { echo "SKIP: package test: brenk is installed on this machine already"; exit 77; }

[ "$(dpkg-deb -f "$deb" Package)" = brenk ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies from shlibdeps: $(dpkg-deb -f "$deb" Depends)"

e2e_setup /usr/games/brenk "$close_window"
# Remove the package whatever happens below.
trap 'dpkg -r brenk >/dev/null 2>&1; e2e_cleanup' EXIT
dpkg -i "$deb" >"$E2E_TMP/dpkg.log" 2>&1 || { cat "$E2E_TMP/dpkg.log"; fail "dpkg -i"; }
files=$(dpkg -L brenk)
for f in /usr/games/brenk /usr/share/applications/brenk.desktop /usr/share/man/man6/brenk.6.gz \
         /usr/share/icons/hicolor/48x48/apps/brenk.png /usr/share/icons/hicolor/128x128/apps/brenk.png; do
    grep -qxF "$f" <<<"$files" || fail "the package has no $f"
    [ -f "$f" ] || fail "$f was not installed"
done
grep -q '^Categories=.*Game;' /usr/share/applications/brenk.desktop || fail "the menu entry is not in Games"
grep -qx 'Exec=/usr/games/brenk --ghosts' /usr/share/applications/brenk.desktop ||
    fail "the menu entry has no \"Race your best\" action"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/brenk.desktop || fail "the menu entry is not valid"
fi
[ "$(identify -format %wx%h /usr/share/icons/hicolor/48x48/apps/brenk.png)" = 48x48 ] || fail "48x48 icon size"
zcat /usr/share/man/man6/brenk.6.gz | grep -q brenk_save || fail "the manual page does not name the save file"

# The installed game to its title, the way a player starts it: by name.
start_game
wait_for_line "No save found"
[ "$(head -n 2 "$GAME_DIR/stdout")" = $'shader works!\nNo save found' ] ||
    fail "start-up lines: $(cat "$GAME_DIR/stdout")"
wait_for_pixel 5 5 "$MENU_BACKGROUND" || fail "the title screen is not showing"
key Down Return
sleep 0.2
key Down Down Down Return
wait_until 5 test -f "$GAME_DIR/brenk_save" || fail "the Volume step did not save"
status=0
close_game || status=$?
[ "$status" = 0 ] || fail "exit status $status"

dpkg -r brenk >"$E2E_TMP/dpkg.log" 2>&1 || { cat "$E2E_TMP/dpkg.log"; fail "dpkg -r"; }
while read -r f; do
    [ -d "$f" ] && continue # directories shared with other packages stay
    [ ! -e "$f" ] || fail "$f is left after dpkg -r"
done <<<"$files"
[ -z "$(dpkg-query -W -f='${Status}' brenk 2>/dev/null | grep -v not-installed)" ] ||
    fail "dpkg still knows brenk: $(dpkg-query -W -f='${Status}' brenk)"
[ -f "$GAME_DIR/brenk_save" ] || fail "the player's save went with the package"
echo "PASS: package"
