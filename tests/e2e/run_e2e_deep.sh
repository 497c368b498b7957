#!/usr/bin/env bash
# End to end, as a user meets it: files at the bottom of a tree 40 levels
# deep with names of 30 characters (far longer than a DOS path), reached by
# the real tirvane under Openbox on an X server of its own.
#
#  1. A real drag and drop (XDND) of the deepest file onto the main window,
#     Confirm Delete on: the question is answered OK and the file is gone.
#  2. Open With: tirvane started with another file at the bottom asks about
#     it; OK wipes it.
#  3. File Delete by keys alone: a pattern with a place ("deep\*.*") enters
#     the tree, End in the Directories list walks down one level at a time
#     (each too deep for the Directory line on a substituted drive of its
#     own), End in the Files list picks the file at the bottom, OK and the
#     confirmation's OK wipe it; its neighbour stays.
#
# usage: run_e2e_deep.sh TIRVANE DRAGSOURCE ARTIFACT_DIRECTORY
# Screenshots of the dialog at the bottom and of the drop's question go to
# ARTIFACT_DIRECTORY (e2e-deep-*.png); on failure, e2e-deep-failure.png.
set -euo pipefail

tirvane=$(realpath "$1")
dragsource=$(realpath "$2")
artifacts=$3
mkdir -p "$artifacts"
rm -f "$artifacts"/e2e-deep-*.png

work=$(mktemp -d /tmp/tXXXXX)
xvfb_pid=""
wm_pid=""
tirvane_pid=""
source_pid=""

tag=e2e-deep
fail_logs=(tirvane.log)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

cleanup() {
    end_processes "$source_pid" "$tirvane_pid" "$wm_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# ---- The tree ------------------------------------------------------------------

bottom="$work/deep"
for i in $(seq -w 1 40); do
    bottom="$bottom/directory-with-a-long-name-0$i"
done
mkdir -p "$bottom"
printf 'dropped from the bottom\n' >"$bottom/dropped-from-the-bottom.txt"
printf 'opened at the bottom\n' >"$bottom/opened-at-the-bottom.txt"
printf 'the deepest secret\n' >"$bottom/the-file-at-the-very-bottom.txt"
printf 'a neighbour\n' >"$bottom/a-neighbour-at-the-bottom.txt"
log "a tree 40 levels deep: ${#bottom} characters down to its bottom"

# ---- An X server and a window manager of our own ---------------------------------

start_x 1024x768
if command -v openbox >/dev/null && command -v xprop >/dev/null; then
    start_openbox
else
    log "no openbox: on the bare X server $DISPLAY"
fi
own_environment
printf '[Tirvane For Win 3.1]\r\nSecurityLevel=Secret\r\nConfirmDelete=Yes\r\nMinimized=No\r\n' \
    >"$XDG_CONFIG_HOME/tirvane/tirvane.ini"

(cd "$work" && exec "$tirvane") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
main=$(new_window "Tirvane") || fail "the main window did not open"

# ---- 1. A drop of the deepest file ------------------------------------------------

drag_onto "$main" "$bottom/dropped-from-the-bottom.txt"
question=$(new_window "Secure Delete This File") || fail "the drop brought no confirmation"
sleep 0.5
shot e2e-deep-drop-question.png
focus "$question"
keys Return
wait_until 20 file_gone "$bottom/dropped-from-the-bottom.txt" || fail "the dropped file was not deleted"
source_result || fail "the drag source says the drop was refused: $(cat "$work/source.log")"
log "drop: the deepest file wiped"

# ---- 3. File Delete, by keys alone ------------------------------------------------

focus "$main"
keys F3
dialog=$(new_window "File Delete") || fail "F3 opened no File Delete dialog"
focus "$dialog"
type_text 'deep\*.*'
# Into the Directories list (past the Files list); End picks its last row,
# the one subdirectory, and enters it at once.
keys Tab Tab
for _ in $(seq 40); do
    keys End
done
sleep 1
shot e2e-deep-filedelete.png
# Back to the Files list; End picks the last file there.
keys shift+Tab End
sleep 0.5
# OK is past the Directories list.
keys Tab Tab Return
question=$(new_window "Secure Delete This File") || fail "OK brought no confirmation"
sleep 0.5
shot e2e-deep-filedelete-question.png
focus "$question"
keys Return
wait_until 20 file_gone "$bottom/the-file-at-the-very-bottom.txt" ||
    fail "File Delete did not delete the file at the bottom"
[ "$(cat "$bottom/a-neighbour-at-the-bottom.txt")" = "a neighbour" ] || fail "the neighbour changed"
log "File Delete: walked down 40 levels by keys and wiped the file at the bottom"

focus "$main"
keys alt+x
wait_until 20 process_gone "$tirvane_pid" || fail "Alt+X did not end the program"
code=0
wait "$tirvane_pid" || code=$?
tirvane_pid=""
[ "$code" -eq 0 ] || fail "the program ended with code $code"

# ---- 2. Open With a file at the bottom ---------------------------------------------

(cd "$work" && exec "$tirvane" "$bottom/opened-at-the-bottom.txt") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
main=$(new_window "Tirvane") || fail "the main window did not open for Open With"
question=$(new_window "Secure Delete This File") || fail "no confirmation for the file opened"
focus "$question"
keys Return
wait_until 20 file_gone "$bottom/opened-at-the-bottom.txt" || fail "the file opened was not deleted"
focus "$main"
keys alt+x
wait_until 20 process_gone "$tirvane_pid" || fail "Alt+X did not end the program"
tirvane_pid=""
log "Open With: the file at the bottom wiped"
[ "$(cat "$bottom/a-neighbour-at-the-bottom.txt")" = "a neighbour" ] || fail "the neighbour changed"
log "passed"
