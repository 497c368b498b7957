#!/usr/bin/env bash
# What a screen reader finds in tirvane: the real program on an X server of
# its own with Openbox, in a D-Bus session of its own with the AT-SPI bus,
# read through pyatspi (atspi_check.py): the tree of each dialog with roles,
# names and states, and the focus events of walking File Delete and Security
# Level by Tab and the arrow keys.
#
# usage: run_atspi.sh TIRVANE ARTIFACT_DIRECTORY
# On failure a screenshot goes to ARTIFACT_DIRECTORY/atspi-failure.png.
set -euo pipefail

tirvane=$(realpath "$1")
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"
rm -f "$artifacts/atspi-failure.png"

work=$(mktemp -d /tmp/tirvane-atspi.XXXXXX)
xvfb_pid=""
wm_pid=""
cleanup() {
    for pid in "$wm_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "atspi: Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"
export DISPLAY="$display"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/tirvane" "$work/files/sub1" "$work/files/sub2"
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
printf '[Tirvane For Win 3.1]\r\nSecurityLevel=Secret\r\nConfirmDelete=Yes\r\n' \
    >"$XDG_CONFIG_HOME/tirvane/tirvane.ini"
printf 'first\n' >"$work/files/a.txt"
printf 'second\n' >"$work/files/b.txt"

code=0
dbus-run-session -- /usr/bin/python3 "$here/atspi_check.py" "$tirvane" "$work" || code=$?
if [ "$code" -ne 0 ]; then
    import -window root "$artifacts/atspi-failure.png" 2>/dev/null &&
        echo "atspi: screenshot in $artifacts/atspi-failure.png" >&2
    if [ -s "$work/tirvane.log" ]; then
        echo "atspi: tirvane said:" >&2
        sed 's/^/  /' "$work/tirvane.log" >&2
    fi
fi
exit "$code"
