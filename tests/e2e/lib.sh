# What the end-to-end scripts share; sourced by each. Before sourcing, a
# script sets
#   tag        the word its lines begin with ("e2e", "crisp", ...)
#   work       its scratch directory
#   artifacts  where its pictures go
# and, when it wants them shown on a failure, fail_logs: files under $work.
# shellcheck shell=bash

log() { echo "$tag: $*"; }

# A picture of the whole X screen into $artifacts/$1 (nothing when it fails).
shot() {
    timeout 10 import -window root "$artifacts/$1" 2>/dev/null || true
}

fail() {
    echo "$tag: FAILED: $*" >&2
    if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null; then
        rm -f "$artifacts/$tag-failure.png"
        shot "$tag-failure.png"
        [ -s "$artifacts/$tag-failure.png" ] && echo "$tag: screenshot in $artifacts/$tag-failure.png" >&2
    fi
    local f
    for f in ${fail_logs[@]+"${fail_logs[@]}"}; do
        if [ -s "$work/$f" ]; then
            echo "$tag: $f:" >&2
            sed 's/^/  /' "$work/$f" >&2
        fi
    done
    exit 1
}

# Ends the processes given by id (empty ones are skipped) and waits for them.
end_processes() {
    local pid
    for pid in "$@"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
}

# Runs a condition (a command) until it holds, for at most $1 seconds.
wait_until() {
    local tries=$(($1 * 10))
    shift
    while [ "$tries" -gt 0 ]; do
        if "$@"; then
            return 0
        fi
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

file_gone() { [ ! -e "$1" ]; }
process_gone() { ! kill -0 "$1" 2>/dev/null; }

# ---- X ------------------------------------------------------------------------

# An X server of our own of $1 pixels (WIDTHxHEIGHT); sets xvfb_pid and
# DISPLAY. -noreset: when the last program leaves, the server must not
# restart, or the next program started meanwhile finds no display.
start_x() {
    rm -f "$work/display"  # a second server's number must not be read as the first's
    Xvfb -displayfd 3 -noreset -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_until 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# Openbox on the X server; sets wm_pid.
start_openbox() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_until 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "openbox did not start: $(cat "$work/openbox.log")"
    log "Openbox on $DISPLAY"
}

# The settings, runtime directory and sanitizer options of a tirvane run
# under $work. Leaks are the unit tests' business; here only what the user
# sees counts.
own_environment() {
    export QT_QPA_PLATFORM=xcb
    export XDG_CONFIG_HOME="$work/config"
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/tirvane" && chmod 700 "$XDG_RUNTIME_DIR"
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# The ids of the visible windows titled exactly $1, one a line.
windows_titled() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# Prints the id of a visible window titled exactly $1 other than $2 (an id
# that went before), once there is one, waiting at most 20 seconds.
new_window() {
    local title=$1 old=${2:-} id
    for _ in $(seq 200); do
        for id in $(windows_titled "$title"); do
            if [ "$id" != "$old" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

no_window_titled() { [ -z "$(windows_titled "$1")" ]; }

focus() { timeout 10 xdotool windowfocus --sync "$1" || fail "cannot focus window $1"; }
keys() { xdotool key --delay "${key_delay:-80}" "$@"; }
type_text() { xdotool type --delay 40 "$1"; }

# Geometry of a window: sets X, Y, WIDTH and HEIGHT.
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
}

# Drags files ($2...) from a new drag source ($dragsource) onto the client
# area of window $1, as a user does with the mouse; sets source_pid.
drag_onto() {
    local target=$1
    shift
    "$dragsource" 500 400 "$@" >"$work/source.log" 2>&1 &
    source_pid=$!
    local source
    source=$(new_window "Tirvane Drag Source") || fail "the drag source did not open"
    geometry "$source"
    local from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
    geometry "$target"
    # Well inside the client area, below the menu bar.
    local to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT * 2 / 3))
    xdotool mousemove "$from_x" "$from_y"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    local steps=25 i
    for i in $(seq 1 $steps); do
        xdotool mousemove $((from_x + (to_x - from_x) * i / steps)) \
            $((from_y + (to_y - from_y) * i / steps))
        sleep 0.05
    done
    sleep 0.5
    xdotool mouseup 1
}

# Waits for the drag source to end; its exit code (0: the drop was taken).
source_result() {
    wait_until 20 process_gone "$source_pid" || fail "the drag source did not end"
    local code=0
    wait "$source_pid" || code=$?
    source_pid=""
    return "$code"
}
