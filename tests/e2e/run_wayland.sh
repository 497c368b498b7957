#!/usr/bin/env bash
# End to end on Wayland: the real tirvane (QT_QPA_PLATFORM=wayland) under a
# headless sway of its own, keys by wtype, the pointer by wl_pointer.py,
# pictures by grim.
#
#  1. The main window opens.
#  2. F3 opens File Delete; a name typed, Tab to OK, Enter: the confirmation
#     of a Secret wipe; Enter (OK) wipes the file.
#  3. Two files dragged from a small Qt drag source onto the main window:
#     the first question answered OK (wiped), the second Cancel (kept).
#  4. The protocol log (WAYLAND_DEBUG=1) shows no request to activate the
#     main window while File Delete, a question or the status window is up,
#     and sway reports no urgent window at the end (wayland_check.py).
#  5. Alt+X ends the program with status 0.
#
# usage: run_wayland.sh TIRVANE DRAGSOURCE ARTIFACT_DIRECTORY
# Pictures go to ARTIFACT_DIRECTORY: wayland-main.png, wayland-filedelete.png,
# wayland-confirm.png, wayland-drop.png (and wayland-failure.png on failure);
# the program's protocol log to ARTIFACT_DIRECTORY/wayland-protocol.log.
# Exits 77 (skipped) only when sway cannot start here at all.
set -euo pipefail

tirvane=$(realpath "$1")
dragsource=$(realpath "$2")
artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"
rm -f "$artifacts"/wayland-*.png

work=$(mktemp -d /tmp/tirvane-wayland.XXXXXX)
chmod 755 "$work"
sway_pid=""
keeper_pid=""
tirvane_pid=""
source_pid=""

tag=wayland
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

# The compositor's picture, and the program's words without its protocol
# lines.
fail() {
    echo "wayland: FAILED: $*" >&2
    if [ -n "${WAYLAND_DISPLAY:-}" ] && timeout 10 grim "$artifacts/wayland-failure.png" 2>/dev/null; then
        echo "wayland: screenshot in $artifacts/wayland-failure.png" >&2
    fi
    if [ -s "$work/tirvane.log" ]; then
        echo "wayland: tirvane said (protocol lines left out):" >&2
        grep -v -E '^\[ *[0-9.]+\] ' "$work/tirvane.log" | tail -n 40 | sed 's/^/  /' >&2 || true
    fi
    exit 1
}

cleanup() {
    [ -s "$work/tirvane.log" ] && cp "$work/tirvane.log" "$artifacts/wayland-protocol.log"
    end_processes "$source_pid" "$tirvane_pid" "$keeper_pid" "$sway_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# ---- A compositor of our own --------------------------------------------------

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$work/home"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$work/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1024x768 position 0 0 background #3a6ea5 solid_color
xwayland disable
for_window [title=".*"] floating enable
for_window [title="Tirvane Drag Source"] move position 760 500
CONFIG
# sway refuses to run as root: there it runs as nobody, in directories of
# that user's; the other programs reach its sockets as root.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$XDG_RUNTIME_DIR" "$work/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
HOME="$work/home" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_user[@]}" sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 200); do
    ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 && [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
done
if ! ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1; then
    echo "wayland: SKIPPED: sway cannot start here:" >&2
    sed 's/^/  /' "$work/sway.log" >&2
    exit 77
fi
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
export SWAYSOCK WAYLAND_DISPLAY=wayland-1
unset DISPLAY
log "sway on $WAYLAND_DISPLAY"
# A keyboard that stays for the whole run: each wtype brings a keyboard of
# its own for its keys, and a client that has no keyboard yet would miss
# the first keys of one that comes and goes.
wtype -s 3600000 &
keeper_pid=$!

# ---- Helpers ------------------------------------------------------------------

# The rectangle of the window titled $1 as "X Y WIDTH HEIGHT", or nothing.
rect_of() {
    swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
title = sys.argv[1]
def walk(n):
    if n.get("name") == title and n.get("type") in ("con", "floating_con") and n.get("visible"):
        r = n["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))' "$1"
}
shown() { [ -n "$(rect_of "$1")" ]; }
not_shown() { [ -z "$(rect_of "$1")" ]; }
focused_is() { swaymsg -t get_tree | grep -q "\"name\": \"$1\"" && [ "$(focused_name)" = "$1" ]; }
focused_name() {
    swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(n):
    if n.get("focused"):
        print(n.get("name")); sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}
expect_window() { wait_until 20 shown "$1" || fail "no window titled '$1'"; sleep 0.5; }
key() { wtype -k "$1"; sleep 0.3; }
type_text() { wtype -d 30 "$1"; sleep 0.3; }
shot() { grim "$artifacts/$1" || fail "grim could not take $1"; }

# ---- The program ----------------------------------------------------------------

export QT_QPA_PLATFORM=wayland
export XDG_CONFIG_HOME="$work/config"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$XDG_CONFIG_HOME/tirvane" "$work/files"
printf '[Tirvane For Win 3.1]\r\nSecurityLevel=Secret\r\nConfirmDelete=Yes\r\n' \
    >"$XDG_CONFIG_HOME/tirvane/tirvane.ini"
printf 'the menu-chosen secret\n' >"$work/files/secret.txt"
printf 'dropped secret 1\n' >"$work/files/d1.txt"
printf 'dropped secret 2\n' >"$work/files/d2.txt"

(cd "$work/files" && WAYLAND_DEBUG=1 exec "$tirvane") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
expect_window "Tirvane"
wait_until 10 focused_is "Tirvane" || fail "the main window has not the focus"
shot wayland-main.png
log "main window up at $(rect_of Tirvane)"

# ---- A menu delete ----------------------------------------------------------------

key F3
expect_window "File Delete"
shot wayland-filedelete.png
type_text "secret.txt"
key Tab
key Tab
key Tab
key Return
expect_window "Secure Delete This File"
shot wayland-confirm.png
key Return
wait_until 10 file_gone "$work/files/secret.txt" || fail "OK in the confirmation did not wipe secret.txt"
wait_until 10 not_shown "File Delete" || fail "File Delete stayed open"
log "File Delete by F3, Secret wipe confirmed: secret.txt gone"

# ---- A drop -----------------------------------------------------------------------

wait_until 10 focused_is "Tirvane" || fail "the focus did not come back to the main window"
"$dragsource" 0 0 "$work/files/d1.txt" "$work/files/d2.txt" >"$work/source.log" 2>&1 &
source_pid=$!
expect_window "Tirvane Drag Source"
read -r sx sy sw sh <<<"$(rect_of "Tirvane Drag Source")"
read -r tx ty tw th <<<"$(rect_of "Tirvane")"
/usr/bin/python3 "$here/wl_pointer.py" 1024 768 \
    move $((sx + sw / 2)) $((sy + sh / 2)) wait 0.3 press wait 0.3 \
    glide $((tx + tw / 2)) $((ty + th * 2 / 3)) wait 0.5 release wait 0.5 ||
    fail "the pointer could not be driven"
expect_window "Secure Delete This File"
shot wayland-drop.png
key Return
wait_until 10 file_gone "$work/files/d1.txt" || fail "OK did not wipe the first dropped file"
expect_window "Secure Delete This File"
key Escape
wait_until 10 not_shown "Secure Delete This File" || fail "Cancel did not end the batch"
wait_until 20 process_gone "$source_pid" || fail "the drag source did not end"
code=0
wait "$source_pid" || code=$?
source_pid=""
[ "$code" -eq 0 ] || fail "the drag source says the drop was not taken"
[ -e "$work/files/d2.txt" ] || fail "Cancel wiped the second dropped file"
log "two files dropped: the first wiped, the second kept by Cancel"

# ---- What the compositor saw ---------------------------------------------------------

sleep 1
swaymsg -t get_tree >"$work/tree.json"
/usr/bin/python3 "$here/wayland_check.py" "$work/tirvane.log" "$work/tree.json" "Tirvane" ||
    fail "the protocol log or the tree shows a fault"

wtype -M alt -k x -m alt
wait_until 20 process_gone "$tirvane_pid" || fail "Alt+X did not end the program"
code=0
wait "$tirvane_pid" || code=$?
tirvane_pid=""
[ "$code" -eq 0 ] || fail "the program ended with status $code"
log "passed"
