#!/usr/bin/env bash
# End to end, as a user meets it: the real tirvane on a real X server of its
# own, driven by keys and mouse through xdotool.
#
#  1. A menu delete: F3, the File Delete dialog (typed into its name field),
#     OK, the confirmation answered OK: the file is gone.
#  2. A real drag and drop (XDND) of four files from our drag source onto
#     the main window, Confirm Delete on: the questions are answered OK, No
#     and Cancel; the first file is gone, the second and third are left, the
#     fourth is neither asked about nor touched.
#  3. The settings file is as it was; Alt+X ends the program with code 0.
#  4. The Windows 3.x edition refuses the same drag: nothing is asked and
#     nothing touched.
#  5. Open With: tirvane started with two files (one named relative to its
#     directory) asks about each as about dropped files; OK wipes the first,
#     No leaves the second.
#  6. The keyboard reaches Help! from Info with the Right arrow key; Enter
#     opens the help, whose caption names its topic; Escape closes it.
#  7. Under a window manager (Openbox) on a small screen (800x600, Qt's
#     scale factor 2): dialogs and boxes ask for a caption and a close button
#     only and cannot be maximized; Openbox offers minimizing any dialog
#     whatever it asks, so a dialog minimized comes back at once with the
#     main window; the About box, File Delete and a box open with caption
#     and buttons on the screen; in Security Level the arrow keys choose the
#     level; the window manager's close acts as Cancel. The main window's
#     250x150 is its outer size, frame included.
#
# usage: run_e2e.sh TIRVANE TIRVANE_3X DRAGSOURCE ARTIFACT_DIRECTORY
# On failure a screenshot goes to ARTIFACT_DIRECTORY/e2e-failure.png.
set -euo pipefail

tirvane=$(realpath "$1")
tirvane3x=$(realpath "$2")
dragsource=$(realpath "$3")
artifacts=$4
mkdir -p "$artifacts"
rm -f "$artifacts/e2e-failure.png"

# The File Delete dialog's name field takes 12 characters: the work
# directory gets a short name right under /tmp, so that two typed patterns
# ("\tmp\*.*", then "NAME\*.*") lead into it.
work=$(mktemp -d /tmp/tXXXXX)
name=$(basename "$work")
xvfb_pid=""
tirvane_pid=""
source_pid=""
xvfb2_pid=""
wm_pid=""

tag=e2e
fail_logs=(tirvane.log)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

cleanup() {
    end_processes "$source_pid" "$tirvane_pid" "$wm_pid" "$xvfb2_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# ---- An X server of our own -------------------------------------------------

start_x 1024x768
log "X server on $DISPLAY"
own_environment

ini="$XDG_CONFIG_HOME/tirvane/tirvane.ini"
printf '[Tirvane For Win 3.1]\r\nSecurityLevel=Secret\r\nConfirmDelete=Yes\r\nMinimized=No\r\n' >"$ini"
cp "$ini" "$work/ini.before"

printf 'the menu-chosen secret\n' >"$work/menu.txt"
printf 'a neighbour\n' >"$work/other.txt"
for i in 1 2 3 4; do
    printf 'dropped secret %s\n' "$i" >"$work/d$i.txt"
done

(cd "$work" && exec "$tirvane") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
main=$(new_window "Tirvane") || fail "the main window did not open"
log "main window $main"

# ---- 1. The menu delete ---------------------------------------------------------

focus "$main"
keys F3
dialog=$(new_window "File Delete") || fail "F3 opened no File Delete dialog"
focus "$dialog"
type_text '\tmp\*.*'
keys ctrl+a
type_text "$name\\*.*"
keys ctrl+a
type_text "menu.txt"
# Cancel is the dialog's default button: Tab on to OK (past both lists).
keys Tab Tab Tab Return
question=$(new_window "Secure Delete This File") || fail "no confirmation for menu.txt"
focus "$question"
keys Return
wait_until 20 file_gone "$work/menu.txt" || fail "menu.txt was not deleted"
wait_until 10 no_window_titled "Secure Delete This File" || fail "the confirmation stayed"
[ "$(cat "$work/other.txt")" = "a neighbour" ] || fail "other.txt was changed"
log "menu delete: menu.txt wiped"

# ---- 2. A real drag and drop ----------------------------------------------------

drag_onto "$main" "$work/d1.txt" "$work/d2.txt" "$work/d3.txt" "$work/d4.txt"

# First question: OK.
q1=$(new_window "Secure Delete This File") || fail "the drop brought no confirmation"
focus "$q1"
keys Return
wait_until 20 file_gone "$work/d1.txt" || fail "d1.txt was not deleted after OK"

# Second question: No (OK has the focus; Tab on to No).
q2=$(new_window "Secure Delete This File" "$q1") || fail "no confirmation for d2.txt"
focus "$q2"
keys Tab Return

# Third question: Cancel, which ends the batch.
q3=$(new_window "Secure Delete This File" "$q2") || fail "no confirmation for d3.txt"
focus "$q3"
keys Tab Tab Return

wait_until 10 no_window_titled "Secure Delete This File" || fail "a confirmation stayed after Cancel"
sleep 2
no_window_titled "Secure Delete This File" || fail "d4.txt was asked about after Cancel"
for i in 2 3 4; do
    [ "$(cat "$work/d$i.txt" 2>/dev/null)" = "dropped secret $i" ] || fail "d$i.txt was changed"
done
[ ! -e "$work/d1.txt" ] || fail "d1.txt is back"
source_result || fail "the drag source says the drop was refused: $(cat "$work/source.log")"
log "drop: d1.txt wiped; d2.txt (No), d3.txt (Cancel) and d4.txt left"

# ---- 3. The settings, and the end -----------------------------------------------

cmp -s "$ini" "$work/ini.before" || fail "the settings file changed: $(cat "$ini")"
focus "$main"
keys alt+x
wait_until 20 process_gone "$tirvane_pid" || fail "Alt+X did not end the program"
code=0
wait "$tirvane_pid" || code=$?
tirvane_pid=""
[ "$code" -eq 0 ] || fail "the program ended with code $code"
log "settings unchanged; Alt+X ended the program with code 0"

# ---- 4. The Windows 3.x edition takes no drop ------------------------------------

(cd "$work" && exec "$tirvane3x") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
main=$(new_window "Tirvane") || fail "the 3.x edition's main window did not open"
drag_onto "$main" "$work/d2.txt"
if source_result; then
    fail "the 3.x edition took the drop"
fi
sleep 1
no_window_titled "Quick Delete This File" || fail "the 3.x edition asked about a dropped file"
[ "$(cat "$work/d2.txt")" = "dropped secret 2" ] || fail "the 3.x edition changed d2.txt"
focus "$main"
keys alt+x
wait_until 20 process_gone "$tirvane_pid" || fail "Alt+X did not end the 3.x edition"
tirvane_pid=""
log "3.x edition: the drop refused, nothing touched"

# ---- 5. Open With: files named on the command line -------------------------------

printf 'opened secret 1\n' >"$work/o1.txt"
printf 'opened secret 2\n' >"$work/o2.txt"
(cd "$work" && exec "$tirvane" o1.txt "$work/o2.txt") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
main=$(new_window "Tirvane") || fail "the main window did not open for Open With"
q1=$(new_window "Secure Delete This File") || fail "no confirmation for o1.txt"
focus "$q1"
keys Return
wait_until 20 file_gone "$work/o1.txt" || fail "o1.txt was not deleted after OK"
q2=$(new_window "Secure Delete This File" "$q1") || fail "no confirmation for o2.txt"
focus "$q2"
keys Tab Return
wait_until 10 no_window_titled "Secure Delete This File" || fail "the confirmation for o2.txt stayed"
[ "$(cat "$work/o2.txt")" = "opened secret 2" ] || fail "o2.txt was changed after No"
log "Open With: o1.txt wiped (OK), o2.txt left (No)"

# ---- 6. Help! from the keyboard ---------------------------------------------------

focus "$main"
keys alt+i Right Return
helpwin=$(new_window "Tirvane Help Index") || fail "Info, Right, Enter opened no help"
focus "$helpwin"
keys Escape
wait_until 10 no_window_titled "Tirvane Help Index" || fail "Escape did not close the help"
focus "$main"
keys alt+x
wait_until 20 process_gone "$tirvane_pid" || fail "Alt+X did not end the program"
tirvane_pid=""
log "Help! reached from Info with Right; Escape closed the help"

# ---- 7. Under a window manager, on a small screen ----------------------------------

if ! command -v openbox >/dev/null || ! command -v xprop >/dev/null; then
    log "no openbox or xprop: the window manager part is left out"
    log "passed"
    exit 0
fi

xvfb2_pid=$xvfb_pid  # the first server stays until the end
start_x 800x600
start_openbox
log "the screen is 800x600"

# Window $1 (a dialog or box) carries its own frame and caption: the window
# manager draws nothing around it, so offers no minimize or maximize button,
# and still offers closing it.
close_only() {
    local actions extents
    actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null) || return 1
    case $actions in *_NET_WM_ACTION_CLOSE*) ;; *) return 1 ;; esac
    case $actions in *MAXIMIZE*) return 1 ;; esac
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    [ "$extents" = "0,0,0,0" ]
}
# Clicks the close box at the right end of window $1's caption (frame 3,
# caption about 19 pixels, at scale 2).
click_close_box() {
    geometry "$1"
    xdotool mousemove $((X + WIDTH - 25)) $((Y + 25)) click 1
}
hidden() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
shown_again() { ! hidden "$1" && ! hidden "$2"; }

# The whole of window $1, its frame and caption included, on the screen.
on_screen() {
    local extents left right top bottom info X Y WIDTH HEIGHT
    info=$(xwininfo -id "$1") || return 1
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    [ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] &&
        [ $((X + WIDTH + right)) -le 800 ] && [ $((Y + HEIGHT + bottom)) -le 600 ]
}

(cd "$work" && QT_SCALE_FACTOR=2 exec "$tirvane") >"$work/tirvane.log" 2>&1 &
tirvane_pid=$!
main=$(new_window "Tirvane") || fail "the main window did not open under Openbox"
# 250x150 with its frame, at scale 2: 500x300 pixels.
outer_size() {
    local extents left right top bottom WIDTH HEIGHT info
    info=$(xwininfo -id "$main") || return 1
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
    extents=$(xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    [ -n "$extents" ] || return 1
    IFS=, read -r left right top bottom <<<"$extents"
    outer_w=$((WIDTH + left + right)) outer_h=$((HEIGHT + top + bottom))
    [ $((outer_w - 500)) -ge -2 ] && [ $((outer_w - 500)) -le 2 ] &&
        [ $((outer_h - 300)) -ge -2 ] && [ $((outer_h - 300)) -le 2 ]
}
wait_until 10 outer_size || fail "the main window is ${outer_w:-?}x${outer_h:-?} with its frame, not 500x300"

focus "$main"
keys alt+o s
security=$(new_window "Security Level") || fail "Options > Security Level opened nothing"
wait_until 10 close_only "$security" ||
    fail "Security Level offers: $(xprop -id "$security" _NET_WM_ALLOWED_ACTIONS)"
on_screen "$security" || fail "Security Level is off the screen"
# Minimized by the window manager, it comes back with the main window.
xdotool windowminimize "$security"
sleep 1
wait_until 10 shown_again "$security" "$main" || fail "a minimized Security Level stayed away"
focus "$security"
# Secret is checked; the focus is on Top Secret: Down chooses Secret, then
# Confidential; Enter is OK.
keys Down Down Return
wait_until 10 no_window_titled "Security Level" || fail "Enter did not end Security Level"
wait_until 10 grep -q '^SecurityLevel=Confidential' "$ini" ||
    fail "the arrow keys did not choose Confidential: $(cat "$ini")"
log "Security Level: close only, on the screen, arrow keys chose Confidential"

focus "$main"
keys alt+o s
security=$(new_window "Security Level") || fail "Security Level did not open again"
focus "$security"
keys Up
# The window manager's close is Cancel: nothing is saved.
keys alt+F4
wait_until 10 no_window_titled "Security Level" || fail "the window manager's close did not end Security Level"
grep -q '^SecurityLevel=Confidential' "$ini" || fail "closing saved a level: $(cat "$ini")"
log "closing Security Level from the window manager cancelled it"

# Dragged by its caption, Security Level moves; its close box cancels it.
focus "$main"
keys alt+o s
security=$(new_window "Security Level") || fail "Security Level did not open a third time"
focus "$security"
geometry "$security"
from_x=$X from_y=$Y
# Towards the middle of the screen, clear of the window manager's resistance
# at its edges.
dx=60 dy=40
[ $((X + WIDTH / 2)) -lt 400 ] || dx=-60
[ $((Y + HEIGHT / 2)) -lt 300 ] || dy=-40
xdotool mousemove $((X + WIDTH / 3)) $((Y + 20)) mousedown 1
sleep 0.3
xdotool mousemove $((X + WIDTH / 3 + dx / 2)) $((Y + 20 + dy / 2))
sleep 0.2
xdotool mousemove $((X + WIDTH / 3 + dx)) $((Y + 20 + dy))
sleep 0.3
xdotool mouseup 1
near() { [ $(($1 - $2)) -ge -12 ] && [ $(($1 - $2)) -le 12 ]; }
moved() { geometry "$security"; near "$X" $((from_x + dx)) && near "$Y" $((from_y + dy)); }
wait_until 10 moved || fail "dragging the caption moved Security Level from $from_x,$from_y to $X,$Y, not by $dx,$dy"
import -window root "$work/caption.png" 2>/dev/null || true
keys Up
click_close_box "$security"
wait_until 10 no_window_titled "Security Level" || fail "the close box did not end Security Level"
grep -q '^SecurityLevel=Confidential' "$ini" || fail "the close box saved a level: $(cat "$ini")"
log "Security Level moved by its caption and cancelled by its close box"

focus "$main"
keys F3
dialog=$(new_window "File Delete") || fail "F3 opened no File Delete under Openbox"
wait_until 10 close_only "$dialog" || fail "File Delete offers: $(xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS)"
on_screen "$dialog" || fail "File Delete is off the screen: $(xdotool getwindowgeometry "$dialog")"
focus "$dialog"
type_text "nothing.txt"
keys Tab Tab Tab Return
box=$(new_window "File NOT Located") || fail "OK on a missing file showed no box"
wait_until 10 close_only "$box" || fail "the box offers: $(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)"
on_screen "$box" || fail "the box is off the screen"
click_close_box "$box"
wait_until 10 no_window_titled "File NOT Located" || fail "the close box did not end the box"
wait_until 10 no_window_titled "File Delete" || fail "closing the box (Cancel) did not end File Delete"

focus "$main"
keys alt+i a
sleep 1
about=""
for id in $(xdotool search --onlyvisible --pid "$tirvane_pid" 2>/dev/null); do
    [ "$id" = "$main" ] || about=$id
done
[ -n "$about" ] || fail "Info > About opened nothing"
on_screen "$about" || fail "the About box is off the screen: $(xdotool getwindowgeometry "$about")"
focus "$about"
keys Return
log "File Delete and About on an 800x600 screen at scale 2"

focus "$main"
keys alt+x
wait_until 20 process_gone "$tirvane_pid" || fail "Alt+X did not end the program under Openbox"
tirvane_pid=""
log "passed"
