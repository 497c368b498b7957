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

log() { echo "crisp: $*"; }

fail() {
    echo "crisp: FAILED: $*" >&2
    if [ -n "${DISPLAY:-}" ] && timeout 10 import -window root "$artifacts/crisp-failure.png" 2>/dev/null; then
        echo "crisp: screenshot in $artifacts/crisp-failure.png" >&2
    fi
    if [ -s "$work/tirvane.log" ]; then
        echo "crisp: tirvane said:" >&2
        sed 's/^/  /' "$work/tirvane.log" >&2
    fi
    exit 1
}

cleanup() {
    for pid in "$tirvane_pid" "$wm_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

windows_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }

# The id of a visible window titled exactly $1, waiting at most 20 seconds.
window_titled() {
    local id
    for _ in $(seq 200); do
        id=$(windows_titled "$1" | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

gone() {
    for _ in $(seq 100); do
        [ -z "$(windows_titled "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

keys() { xdotool key --delay 100 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }

Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=":$(head -n 1 "$work/display")"
export DISPLAY="$display"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/tirvane" "$work/files"
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
printf '[Tirvane For Win 3.1]\r\nSecurityLevel=Secret\r\nConfirmDelete=Yes\r\n' \
    >"$XDG_CONFIG_HOME/tirvane/tirvane.ini"
printf 'kept\n' >"$work/files/a.txt"

(cd "$work/files" && exec "$tirvane") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
main=$(window_titled "Tirvane") || fail "the main window did not open"
timeout 10 xdotool windowfocus --sync "$main" || fail "cannot focus the main window"

# A name that is not there: the "File NOT Located" box.
keys F3
window_titled "File Delete" >/dev/null || fail "F3 opened no File Delete"
sleep 0.5
type_text "nothing.txt"
keys Tab Tab Tab Return
box=$(window_titled "File NOT Located") || fail "no File NOT Located box"
sleep 1
import -window "$box" "$artifacts/box-2x.png" || fail "cannot grab the box"
convert "$artifacts/box-2x.png" -depth 8 "ppm:$work/box.ppm"
/usr/bin/python3 "$here/crisp_check.py" "$work/box.ppm" || fail "the box's picture is not crisp"
keys Escape
gone "File NOT Located" || fail "Escape did not close the box"
gone "File Delete" || fail "Cancel in the box did not end File Delete"

# The confirmation, for its buttons' faces at twice the scale.
timeout 10 xdotool windowfocus --sync "$main" || fail "cannot focus the main window"
keys F3
window_titled "File Delete" >/dev/null || fail "F3 opened no File Delete"
sleep 0.5
type_text "a.txt"
keys Tab Tab Tab Return
question=$(window_titled "Secure Delete This File") || fail "no confirmation"
sleep 1
import -window "$question" "$artifacts/confirm-2x.png" || fail "cannot grab the confirmation"
keys Escape
gone "Secure Delete This File" || fail "Escape did not close the confirmation"
[ -e "$work/files/a.txt" ] || fail "Escape in the confirmation wiped the file"
log "grabs in $artifacts: box-2x.png, confirm-2x.png"
keys alt+x
for _ in $(seq 100); do
    kill -0 "$tirvane_pid" 2>/dev/null || break
    sleep 0.1
done
log "passed"
