#!/bin/bash
# The program of the Debian package, unpacked (not installed) into a read-only folder and run by an
# ordinary user on a private X server ("nobody" when the test runs as root):
#   - with a home folder, a whole test and a short save work, and the log and the temporary file are kept
#     in the user's state folder;
#   - with no writable home, no log is written anywhere and the full result is saved all the same.
#
# Usage: packaged_run.sh <folder holding one velundra_*.deb> <expected_full.log>
# Needs Xvfb and xdotool (exit code 77, a skip, without them).

set -euo pipefail

golden=$(realpath -m "$2")
debs=("$(realpath "$1")"/velundra_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: not one velundra_*.deb in $1" >&2; exit 1; }
deb=${debs[0]}
source "$(dirname "$0")/x11_session.sh"

# The ordinary user, and the folders that are its own.
chmod 755 "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
fi
own() {
    mkdir -p "$@"
    [ "$(id -u)" -ne 0 ] || chown nobody:"$(id -gn nobody)" "$@"
}

dpkg-deb -x "$deb" "$work/pkg"
chmod -R a-w "$work/pkg"
make_writable() {
    chmod -R u+w "$work/pkg" "$work/locked" 2>/dev/null || true
}
before_cleanup=make_writable
program="$work/pkg/usr/bin/velundra"
[ -x "$program" ] || fail "the package holds no usr/bin/velundra"
tree() {
    (cd "$work/pkg" && find . -printf '%M %s %p\n' | sort)
}
tree_before=$(tree)

own "$work/out" "$work/runtime"
chmod 700 "$work/runtime"
start_x_server

# run_packaged <home>: the unpacked program as the user, with a clean environment.
run_packaged() {
    start_program "$work/out" "${as_user[@]}" env -i DISPLAY="$DISPLAY" HOME="$1" PATH=/usr/bin:/bin \
        LANG="${LANG:-C.UTF-8}" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" "$program"
}

# ---------------------------------------------------------------------------------------------------
# With a home folder: the log and the temporary file live in ~/.local/state/velundra.

home="$work/home"
own "$home"
run_packaged "$home"
run_whole_test
target="$work/out/short.txt"
save_through_dialog "$target" short
saved() {
    [ -s "$target" ] && window_gone "$dialog_title"
}
wait_for 15 "saved file at $target" saved
expect_golden "$target" "$golden" 5
state="$home/.local/state/velundra"
log_emptied() {
    [ -f "$state/velundra.log" ] && [ ! -s "$state/velundra.log" ]
}
wait_for 10 "empty log in $state" log_emptied
[ "$(stat -c %a "$state")" = 700 ] || fail "$state has mode $(stat -c %a "$state"), not 700"
[ "$(ls -A "$state")" = velundra.log ] || fail "$state holds more than the log: $(ls -A "$state")"
stop_program
echo "with a home folder: short result saved, log in $state"

# ---------------------------------------------------------------------------------------------------
# With no writable home (missing, in a folder the user cannot write, as nobody's /nonexistent): there is no
# log anywhere, and the result is saved all the same, from memory, with no warning.

mkdir -p "$work/locked"
chmod 555 "$work/locked"
home="$work/locked/nonexistent"
run_packaged "$home"
run_whole_test
target="$work/out/no-home.txt"
save_through_dialog "$target"
wait_for 15 "saved file at $target" saved
expect_golden "$target" "$golden"
! window_shown "$message_title" || fail "a warning after the save"
[ ! -e "$home" ] || fail "$home was created"
written=$(find "$work" -path "$work/home" -prune -o \( -name velundra.log -o -name velundra.tmp \) -print)
[ -z "$written" ] || fail "files were written: $written"
stop_program
[ "$(tree)" = "$tree_before" ] || fail "the program's folder changed"
echo "with no writable home: no log, full result saved"
echo "PASS: the packaged program keeps its log in the user's state folder, and saves without one"
