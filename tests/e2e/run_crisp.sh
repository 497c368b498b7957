#!/usr/bin/env bash
# Pictures at twice the scale (QT_SCALE_FACTOR=2), as on a high-density
# screen: the real tirvane on an X server of its own with Openbox. File
# Delete is asked for a file that is not there; the "File NOT Located" box
# is grabbed and its picture must keep hard pixel edges (crisp_check.py).
# Then the confirmation of a wipe is grabbed, for its buttons' faces, and
# answered by Escape, which keeps the file.
#
# usage: run_crisp.sh TIRVANE ARTIFACT_DIRECTORY
# The grabs stay in ARTIFACT_DIRECTORY: box-2x.png, confirm-2x.png.
set -euo pipefail

tirvane=$(realpath "$1")
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"
rm -f "$artifacts/box-2x.png" "$artifacts/confirm-2x.png" "$artifacts/crisp-failure.png"

work=$(mktemp -d /tmp/tirvane-crisp.XXXXXX)
xvfb_pid=""
wm_pid=""
tirvane_pid=""

tag=crisp
fail_logs=(tirvane.log)
key_delay=100
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

cleanup() {
    end_processes "$tirvane_pid" "$wm_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# File Delete by F3, asked for the file named $1.
ask_for() {
    keys F3
    new_window "File Delete" >/dev/null || fail "F3 opened no File Delete"
    sleep 0.5
    type_text "$1"
    keys Tab Tab Tab Return
}

start_x 1920x1080
start_openbox
own_environment
export QT_SCALE_FACTOR=2
mkdir -p "$work/files"
printf '[Tirvane For Win 3.1]\r\nSecurityLevel=Secret\r\nConfirmDelete=Yes\r\n' \
    >"$XDG_CONFIG_HOME/tirvane/tirvane.ini"
printf 'kept\n' >"$work/files/a.txt"

(cd "$work/files" && exec "$tirvane") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
main=$(new_window "Tirvane") || fail "the main window did not open"
focus "$main"

# A name that is not there: the "File NOT Located" box.
ask_for "nothing.txt"
box=$(new_window "File NOT Located") || fail "no File NOT Located box"
sleep 1
import -window "$box" "$artifacts/box-2x.png" || fail "cannot grab the box"
convert "$artifacts/box-2x.png" -depth 8 "ppm:$work/box.ppm"
/usr/bin/python3 "$here/crisp_check.py" "$work/box.ppm" || fail "the box's picture is not crisp"
keys Escape
wait_until 10 no_window_titled "File NOT Located" || fail "Escape did not close the box"
wait_until 10 no_window_titled "File Delete" || fail "Cancel in the box did not end File Delete"

# The confirmation, for its buttons' faces at twice the scale.
focus "$main"
ask_for "a.txt"
question=$(new_window "Secure Delete This File") || fail "no confirmation"
sleep 1
import -window "$question" "$artifacts/confirm-2x.png" || fail "cannot grab the confirmation"
keys Escape
wait_until 10 no_window_titled "Secure Delete This File" || fail "Escape did not close the confirmation"
[ -e "$work/files/a.txt" ] || fail "Escape in the confirmation wiped the file"
log "grabs in $artifacts: box-2x.png, confirm-2x.png"
keys alt+x
wait_until 10 process_gone "$tirvane_pid" || true
log "passed"
