#!/usr/bin/env bash
# "Wipe with Tirvane" in a real file manager: the build installed into a
# directory of its own, pcmanfm under Openbox on an X server of its own,
# the action chosen from the context menu of a selected file.
#
#  1. A file whose name holds a blank, with ConfirmDelete=No in the
#     settings: the action opens Tirvane's confirmation all the same; No
#     leaves the file. Chosen again, OK wipes it; its neighbour elsewhere is
#     untouched and the settings file is as it was.
#  2. A folder: the action runs tirvane-wipe-folders in a terminal window
#     (here a stand-in for x-terminal-emulator that runs the command on a
#     pseudo-terminal and types the answers): "no" leaves the folder,
#     "yes" wipes it.
#
# usage: run_pcmanfm.sh BUILD_DIRECTORY ARTIFACT_DIRECTORY
# On failure a screenshot goes to ARTIFACT_DIRECTORY/pcmanfm-failure.png.
set -euo pipefail

build=$(realpath "$1")
artifacts=$2
mkdir -p "$artifacts"
rm -f "$artifacts/pcmanfm-failure.png"

work=$(mktemp -d /tmp/tirvane-pcmanfm-XXXXXX)
xvfb_pid=""
wm_pid=""
fm_pid=""

tag=pcmanfm
fail_logs=(fm.log terminal.log)
key_delay=100
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

# The processes behind the windows on our own X server (the file manager,
# the Tirvane it started), by their ids.
end_window_owners() {
    local id pid
    for id in $(xdotool search --name '.*' 2>/dev/null); do
        pid=$(xdotool getwindowpid "$id" 2>/dev/null) || continue
        kill "$pid" 2>/dev/null || true
    done
}

cleanup() {
    if [ -n "$xvfb_pid" ] && [ -n "${DISPLAY:-}" ]; then
        end_window_owners
    fi
    end_processes "$fm_pid" "$wm_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# ---- The installation --------------------------------------------------------

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
action="$prefix/share/file-manager/actions/tirvane-wipe.desktop"
[ -f "$action" ] || fail "no file-manager action installed"

# ---- X server, window manager, the user's directories ---------------------------

start_x 1024x768
start_openbox

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The installation first: its actions, programs and manual pages.
export XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export PATH="$prefix/bin:$PATH"
export QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The terminal that the folder action opens: a stand-in that runs the
# command on a pseudo-terminal and types the answer in $work/answer, then
# Enter for "Press Enter to close".
mkdir -p "$work/bin"
cat >"$work/bin/x-terminal-emulator" <<TERMINAL
#!/bin/bash
[ "\$1" = -e ] && shift
printf '%s\n' "\$*" >>"$work/terminal.args"
answer=\$(cat "$work/answer")
printf '%s\n\n' "\$answer" | script -qec "\$(printf '%q ' "\$@")" /dev/null >>"$work/terminal.log" 2>&1
TERMINAL
chmod +x "$work/bin/x-terminal-emulator"
export PATH="$work/bin:$PATH"

mkdir -p "$XDG_CONFIG_HOME/tirvane"
ini="$XDG_CONFIG_HOME/tirvane/tirvane.ini"
printf '[Tirvane For Win 3.1]\nSecurityLevel=Secret\nConfirmDelete=No\n' >"$ini"
cp "$ini" "$work/ini.before"

# The folder shown holds only the file to wipe, so that Select All picks
# exactly it; its neighbour lives next door.
shown="$work/files"
mkdir -p "$shown" "$work/next"
target="$shown/a secret.txt"
printf 'the secret\n' >"$target"
printf 'a neighbour\n' >"$work/next/neighbour.txt"

# ---- 1. A file ---------------------------------------------------------------------

start_fm() {
    dbus-run-session -- pcmanfm "$1" >"$work/fm.log" 2>&1 &
    fm_pid=$!
}
stop_fm() {
    end_window_owners
    wait_until 10 no_window_titled "$1" || fail "pcmanfm did not end"
    kill "$fm_pid" 2>/dev/null || true
    wait "$fm_pid" 2>/dev/null || true
    fm_pid=""
}

# Selects everything in window $1 and chooses an entry of the context menu
# above Properties (the custom actions come just before it): the one above
# it, or with $2 ("free space": a folder's menu also has "Wipe free space
# here" last) the first of the two.
choose_action() {
    focus "$1"
    keys ctrl+a
    sleep 0.5
    keys shift+F10
    sleep 1
    import -window root "$artifacts/pcmanfm-menu.png" 2>/dev/null || true
    case "${2:-}" in
        "free space") keys Up Up Return ;;
        folder) keys Up Up Up Return ;;
        *) keys Up Up Return ;;
    esac
}

start_fm "$shown"
fm=$(new_window "files") || fail "pcmanfm did not open $shown"
log "pcmanfm window $fm"

choose_action "$fm"
q1=$(new_window "Secure Delete This File") ||
    fail "choosing the action opened no confirmation (ConfirmDelete=No in the settings)"
log "the action opened Tirvane's confirmation"
focus "$q1"
keys Tab Return # No
wait_until 10 no_window_titled "Secure Delete This File" || fail "No did not end the confirmation"
sleep 1
[ "$(cat "$target")" = "the secret" ] || fail "the file was touched after No"
log "No: the file is left"

choose_action "$fm"
q2=$(new_window "Secure Delete This File" "$q1") || fail "the second choice opened no confirmation"
focus "$q2"
keys Return # OK
wait_until 20 file_gone "$target" || fail "OK did not wipe the file"
[ "$(cat "$work/next/neighbour.txt")" = "a neighbour" ] || fail "the neighbour was changed"
cmp -s "$ini" "$work/ini.before" || fail "the settings file changed: $(cat "$ini")"
log "OK: the file is wiped, its neighbour and the settings untouched"
stop_fm files

# ---- 2. A folder ------------------------------------------------------------------

mkdir -p "$work/parent/old project/sub"
printf 'one\n' >"$work/parent/old project/one.txt"
printf 'two\n' >"$work/parent/old project/sub/two.txt"
start_fm "$work/parent"
fm=$(new_window "parent") || fail "pcmanfm did not open $work/parent"

printf 'no\n' >"$work/answer"
choose_action "$fm" folder
wait_until 20 grep -q "Nothing was touched" "$work/terminal.log" ||
    fail "no question in the terminal, or not left after 'no'"
[ -f "$work/parent/old project/sub/two.txt" ] || fail "'no' wiped the folder"
grep -q "old project  (2 files)" "$work/terminal.log" || fail "the question did not name the folder"
log "folder, 'no': the question named it; nothing touched"

# "Wipe free space here" asks in the terminal too, naming the folder and
# its free space; 'no' leaves everything as it was.
: >"$work/terminal.log"
choose_action "$fm" "free space"
wait_until 20 grep -q "Nothing was touched" "$work/terminal.log" ||
    fail "no free-space question in the terminal, or not left after 'no'"
grep -q "wipe the free space of the file system that holds" "$work/terminal.log" ||
    fail "the question was not the free-space one"
grep -q "old project  (.* free)" "$work/terminal.log" || fail "the question did not name the folder"
[ -z "$(find "$work/parent" -name 'tirvane-wipe-free-space-fill.*')" ] || fail "'no' made a fill"
log "free space, 'no': the question named the folder and its free space; nothing made"

printf 'yes\n' >"$work/answer"
: >"$work/terminal.log"
choose_action "$fm" folder
wait_until 30 file_gone "$work/parent/old project" || fail "'yes' did not wipe the folder"
wait_until 20 grep -q "Done: every file is gone" "$work/terminal.log" || fail "no report of the wipe"
log "folder, 'yes': wiped and removed"
stop_fm parent
log "passed"
