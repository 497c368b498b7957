#!/usr/bin/env bash
# The manual pages say what the commands do, where a machine can tell:
#  - each page renders without a warning from man or groff (tirvane-3x.1,
#    a link to tirvane.1, from a manual tree as installed);
#  - the options in each page's OPTIONS section are exactly those that the
#    commands' --help lists (tirvane.1: those of tirvane and tirvane-3x);
#  - the statuses under EXIT STATUS are exactly those in the table below,
#    and each of the table's statuses is produced by a real run of the
#    command (a wipe, a refusal, a bad option, a signal to a running wipe,
#    a window ended by a signal), or, where no run can bring it about, found
#    in the source.
# man, groff and script are needed; without one the test fails.
#
# usage: check_pages.sh SOURCE_DIR TIRVANE TIRVANE_3X TIRVANE_WIPE WIPE_FOLDERS
set -euo pipefail

source_dir=$(realpath "$1")
tirvane=$(realpath "$2")
tirvane3x=$(realpath "$3")
wipe=$(realpath "$4")
folders=$(realpath "$5")

fail() {
    echo "pages: FAILED: $*" >&2
    exit 1
}

for tool in man groff script; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/deps.sh test installs it)"
done

work=$(mktemp -d /tmp/tirvane-pages-XXXXXX)
# A tirvane-wipe of the folder command's that the test holds still, if any.
held=
cleanup() {
    local pid
    for pid in $(jobs -p); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    if [ -n "$held" ] && [ "$(readlink "/proc/$held/exe" 2>/dev/null)" = "$wipe" ]; then
        kill -KILL "$held" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
export HOME="$work/home"
mkdir -p "$HOME"

declare -A page_of=(
    [tirvane]="$source_dir/tirvane/tirvane.1"
    [tirvane-3x]="$source_dir/tirvane/tirvane-3x.1"
    [tirvane-wipe]="$source_dir/companion/tirvane-wipe.1"
    [tirvane-wipe-folders]="$source_dir/desktop/tirvane-wipe-folders.1"
)

# ---- Rendering -------------------------------------------------------------------

# The pages in a manual tree, as installed: a .so link is read from there.
mkdir -p "$work/man/man1"
for page in "${page_of[@]}"; do
    cp "$page" "$work/man/man1/"
done
render() {
    (cd "$work/man" && LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$@")
}
for page in "${page_of[@]}"; do
    name=$(basename "$page")
    code=0
    render -Z "man1/$name" >/dev/null 2>"$work/warnings" || code=$?
    [ "$code" -eq 0 ] || fail "$name: man ended with $code: $(cat "$work/warnings")"
    [ ! -s "$work/warnings" ] || fail "$name gives warnings: $(cat "$work/warnings")"
done
[ "$(render man1/tirvane-3x.1 2>&1)" = "$(render man1/tirvane.1 2>&1)" ] ||
    fail "tirvane-3x.1 does not show the page of tirvane.1"
echo "pages: every page renders without a warning"

# ---- Options ---------------------------------------------------------------------

# The words of a text that are options: -x, --name or -- alone.
option_words() {
    local - word
    set -f
    for word in $(tr ',"' '  '); do
        if [[ $word =~ ^(-[A-Za-z]|--[a-z][-a-z0-9]*|--)$ ]]; then
            echo "$word"
        fi
    done
}

# The options of a page: the tags of the entries of its OPTIONS section.
page_options() {
    awk '/^\.SH / { inside = ($0 ~ /^\.SH "?OPTIONS"?$/); next }
         inside && tag { print; tag = 0 }
         inside && /^\.TP/ { tag = 1 }' "$1" | sed 's/\\-/-/g' | option_words | sort -u
}

# The options that a command's --help lists: the lines that start, after
# their indent, with a dash, up to the description (two blanks on).
help_options() {
    "$@" --help | grep -E '^[[:space:]]+-' | sed -E 's/^[[:space:]]+//; s/  .*//' |
        option_words | sort -u
}

same_options() {
    local what=$1 listed=$2 paged=$3
    # A reading that found nothing would agree with any other.
    [ "$(wc -w <<<"$listed")" -ge 4 ] || fail "$what: --help lists only [$(echo "$listed" | xargs)]"
    if [ "$listed" != "$paged" ]; then
        fail "$what: --help lists [$(echo "$listed" | xargs)], the page's OPTIONS [$(echo "$paged" | xargs)];" \
            "only in --help: [$(comm -23 <(echo "$listed") <(echo "$paged") | xargs)]," \
            "only in the page: [$(comm -13 <(echo "$listed") <(echo "$paged") | xargs)]"
    fi
}

no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

# One page for both editions: every option that either lists, and no other.
both=$( (help_options no_display "$tirvane" && help_options no_display "$tirvane3x") | sort -u)
same_options "tirvane and tirvane-3x" "$both" "$(page_options "${page_of[tirvane]}")"
same_options "tirvane-wipe" "$(help_options "$wipe")" "$(page_options "${page_of[tirvane-wipe]}")"
same_options "tirvane-wipe-folders" "$(help_options "$folders")" \
    "$(page_options "${page_of[tirvane-wipe-folders]}")"
echo "pages: each OPTIONS section holds the options of --help, and only those"

# ---- Exit statuses -----------------------------------------------------------------

# The statuses that a page lists: the tags of its EXIT STATUS section.
page_statuses() {
    awk '/^\.SH / { inside = ($0 ~ /^\.SH "?EXIT STATUS"?$/); next }
         inside && tag { print; tag = 0 }
         inside && /^\.TP/ { tag = 1 }' "$1" | sed -E 's/^\.B[IR]? +//' | sort -n | xargs
}

# The value of field $2 ("SigCgt:", "State:") of process $1's status.
status_field() {
    local key value
    while read -r key value; do
        if [ "$key" = "$2" ]; then
            echo "$value"
        fi
    done 2>/dev/null <"/proc/$1/status"
}

# Waits until process $1 runs the program $2 (not the shell that forks it)
# and has its handlers for SIGHUP, SIGINT and SIGTERM in place.
wait_caught() {
    local pid=$1 program=$2 mask deadline=$((SECONDS + 60))
    while [ -e "/proc/$pid" ] && [ "$SECONDS" -lt "$deadline" ]; do
        if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ]; then
            mask=$(status_field "$pid" SigCgt:)
            if [ -n "$mask" ] && (((16#$mask & 0x4003) == 0x4003)); then
                return 0
            fi
        fi
    done
    return 1
}

# The first process below $1 (at any depth) whose name is $2; "" if none.
descendant_named() {
    local root=$1 name=$2 stat line comm rest pid ppid
    local -A parent_of=() comm_of=()
    for stat in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null <"$stat" || continue
        pid=${line%% *}
        comm=${line#*(}
        comm=${comm%)*}
        rest=${line##*) }
        ppid=${rest#* }
        ppid=${ppid%% *}
        parent_of[$pid]=$ppid
        comm_of[$pid]=$comm
    done
    for pid in "${!comm_of[@]}"; do
        [ "${comm_of[$pid]}" = "$name" ] || continue
        local up=$pid
        while [ -n "${parent_of[$up]:-}" ] && [ "$up" != 1 ]; do
            up=${parent_of[$up]}
            if [ "$up" = "$root" ]; then
                echo "$pid"
                return 0
            fi
        done
    done
}

# ---- The statuses, each produced --------------------------------------------------

# The statuses each command was seen to end with, by its page's name.
declare -A produced=()

# Notes that $1 ended with $3 where $2 was wanted, in the case $4.
saw() {
    local program=$1 wanted=$2 got=$3 what=$4
    [ "$got" -eq "$wanted" ] || fail "$program, $what: status $got, not $wanted"
    produced[$program]="${produced[$program]:-} $wanted"
}

# Runs a command; its status in $status.
run() {
    status=0
    "$@" >"$work/out" 2>&1 </dev/null || status=$?
}

settings() {
    rm -rf "$XDG_CONFIG_HOME"
    mkdir -p "$XDG_CONFIG_HOME/tirvane"
    printf '[Tirvane For Win 3.1]\nSecurityLevel=%s\n' "$1" >"$XDG_CONFIG_HOME/tirvane/tirvane.ini"
}

# A settings file that cannot be read: a directory in its place.
unreadable_settings() {
    rm -rf "$XDG_CONFIG_HOME"
    mkdir -p "$XDG_CONFIG_HOME/tirvane/tirvane.ini"
}

# A file of $1 MiB in $work/files, written out (so that its overwrite
# takes a while).
big_file() {
    rm -rf "$work/files"
    mkdir -p "$work/files"
    head -c "$1M" /dev/zero >"$work/files/big.bin"
}

# Process $1, once the program $2 has its handlers in place, is held still;
# true when it was still at work then.
hold_at_work() {
    local pid=$1 state
    wait_caught "$pid" "$2" || return 1
    kill -STOP "$pid" 2>/dev/null || return 1
    state=$(status_field "$pid" State:)
    [ "${state%% *}" = T ]
}

# tirvane-wipe, wiping a big file, gets signal $1 once its handlers are in
# place; status in $status. The wipe is held still while the signal goes,
# and tried again on a bigger file when it was done before.
wipe_signalled() {
    local signal=$1 size=16 pid
    settings Secret
    for _ in 1 2 3; do
        big_file "$size"
        "$wipe" -q --level secret "$work/files/big.bin" >"$work/out" 2>&1 &
        pid=$!
        if hold_at_work "$pid" "$wipe"; then
            kill -"$signal" "$pid"
            kill -CONT "$pid"
            status=0
            wait "$pid" || status=$?
            [ -e "$work/files/big.bin" ] || fail "tirvane-wipe, SIG$signal: the file under way is gone"
            grep -q "interrupted" "$work/out" || fail "tirvane-wipe, SIG$signal: $(cat "$work/out")"
            return 0
        fi
        kill -CONT "$pid" 2>/dev/null || true
        wait "$pid" || true
        size=$((size * 4))
    done
    fail "tirvane-wipe, SIG$signal: the wipe was done before the signal could come"
}

# An edition's window on Qt's offscreen platform gets signal $2 once its
# handlers are in place; status in $status.
window_signalled() {
    local program=$1 signal=$2 pid
    QT_QPA_PLATFORM=offscreen "$program" >"$work/out" 2>&1 </dev/null &
    pid=$!
    wait_caught "$pid" "$program" || fail "$(basename "$program"): its handlers never came: $(cat "$work/out")"
    kill -"$signal" "$pid"
    status=0
    wait "$pid" || status=$?
}

# tirvane-wipe-folders on a terminal of its own: $1 is the answer typed,
# the rest are its arguments. Sets status and leaves the screen in
# $work/screen.
folders_on_terminal() {
    local answer=$1
    shift
    status=0
    printf '%s\n' "$answer" |
        SHELL=/bin/bash script -qec "$(printf '%q ' "$folders" "$@"); exit \$?" /dev/null \
            >"$work/screen" 2>&1 || status=$?
}

# tirvane-wipe-folders wipes a folder with a big file; once its tirvane-wipe
# has its handlers in place (and is held still), signal $1 goes to both, as
# Ctrl-C in their terminal sends it. Status in $status.
folders_signalled() {
    local signal=$1 size=16 term pid shell
    settings Secret
    for _ in 1 2 3; do
        big_file "$size"
        printf 'yes\n' |
            SHELL=/bin/bash script -qec \
                "$(printf '%q ' "$folders" "$work/files"); echo folders-status=\$?" /dev/null \
                >"$work/screen" 2>&1 &
        term=$!
        pid=
        for _ in $(seq 2000); do
            pid=$(descendant_named "$term" tirvane-wipe)
            [ -z "$pid" ] || break
            [ -e "/proc/$term" ] || break
            sleep 0.01
        done
        [ -n "$pid" ] || fail "tirvane-wipe-folders started no tirvane-wipe: $(cat "$work/screen")"
        held=$pid
        if hold_at_work "$pid" "$wipe"; then
            read -r shell 2>/dev/null <"/proc/$pid/stat" || fail "tirvane-wipe-folders: no parent"
            shell=${shell##*) }
            shell=${shell#* }
            shell=${shell%% *}
            kill -"$signal" "$shell" "$pid"
            kill -CONT "$pid"
            held=
            wait "$term" || true
            status=$(sed -n 's/.*folders-status=\([0-9]*\).*/\1/p' "$work/screen" | tr -d '\r')
            [ -n "$status" ] || fail "tirvane-wipe-folders, SIG$signal: $(cat "$work/screen")"
            return 0
        fi
        kill -CONT "$pid" 2>/dev/null || true
        held=
        wait "$term" || true
        size=$((size * 4))
    done
    fail "tirvane-wipe-folders, SIG$signal: the wipe was done before the signal could come"
}

# tirvane-wipe
settings Secret
mkdir -p "$work/files"
printf 'secret\n' >"$work/files/a.txt"
run "$wipe" -q "$work/files/a.txt"
saw tirvane-wipe 0 "$status" "a file wiped"
[ ! -e "$work/files/a.txt" ] || fail "tirvane-wipe: the file wiped is still there"
printf 'kept\n' >"$work/files/read-only.txt"
chmod 0444 "$work/files/read-only.txt"
run "$wipe" -q "$work/files/read-only.txt"
saw tirvane-wipe 1 "$status" "a read-only file"
run "$wipe" --no-such-option "$work/files/read-only.txt"
saw tirvane-wipe 2 "$status" "an unknown option"
# /proc is never ext4: a refusal whoever runs it.
run "$wipe" --clear-journal /proc
saw tirvane-wipe 3 "$status" "--clear-journal on another file system type"
unreadable_settings
run "$wipe" -q "$work/files/read-only.txt"
saw tirvane-wipe 2 "$status" "settings that cannot be read"
for signal in HUP:129 INT:130 TERM:143; do
    wipe_signalled "${signal%:*}"
    saw tirvane-wipe "${signal#*:}" "$status" "SIG${signal%:*} during a wipe"
done

# tirvane and tirvane-3x
for program in "$tirvane" "$tirvane3x"; do
    name=$(basename "$program")
    settings Secret
    run no_display "$program" --help
    saw "$name" 0 "$status" "--help"
    run no_display "$program" --version
    saw "$name" 0 "$status" "--version"
    run env QT_QPA_PLATFORM=offscreen "$program" --no-such-option
    saw "$name" 2 "$status" "an unknown option"
    for signal in HUP:129 INT:130 TERM:143; do
        window_signalled "$program" "${signal%:*}"
        saw "$name" "${signal#*:}" "$status" "SIG${signal%:*} to its window"
    done
    # No run can keep the window from being made: the source says what
    # then happens.
    grep -A4 'if (window == 0) {' "$source_dir/tirvane/main.cpp" | grep -q 'return 1;' ||
        fail "tirvane/main.cpp no longer ends with 1 when the window cannot be made"
    saw "$name" 1 1 "no window (tirvane/main.cpp)"
done

# tirvane-wipe-folders, with tirvane-wipe from the build first on the PATH
mkdir -p "$work/bin"
ln -s "$wipe" "$work/bin/tirvane-wipe"
export PATH="$work/bin:$PATH"
settings Secret
mkdir -p "$work/tree/sub"
printf 'one\n' >"$work/tree/sub/one.txt"
folders_on_terminal yes "$work/tree"
saw tirvane-wipe-folders 0 "$status" "yes"
[ ! -e "$work/tree" ] || fail "tirvane-wipe-folders: yes left the folder"
mkdir -p "$work/tree/sub"
printf 'one\n' >"$work/tree/sub/one.txt"
folders_on_terminal no "$work/tree"
saw tirvane-wipe-folders 1 "$status" "no"
run "$folders"
saw tirvane-wipe-folders 2 "$status" "no folder named"
unreadable_settings
folders_on_terminal yes "$work/tree"
saw tirvane-wipe-folders 2 "$status" "yes, with settings that cannot be read"
[ -e "$work/tree/sub/one.txt" ] || fail "tirvane-wipe-folders: unreadable settings, yet a file went"
for signal in HUP:129 INT:130 TERM:143; do
    folders_signalled "${signal%:*}"
    saw tirvane-wipe-folders "${signal#*:}" "$status" "SIG${signal%:*} during the wipe"
done

for program in tirvane tirvane-3x tirvane-wipe tirvane-wipe-folders; do
    used=$(echo "${produced[$program]}" | tr ' ' '\n' | sed '/^$/d' | sort -nu | xargs)
    listed=$(page_statuses "${page_of[$program]}")
    if [ "$program" = tirvane-3x ]; then
        listed=$(page_statuses "${page_of[tirvane]}")
    fi
    [ "$used" = "$listed" ] ||
        fail "$program ends with [$used], its page's EXIT STATUS lists [$listed]"
done
echo "pages: each EXIT STATUS lists the statuses the command ends with, and only those"
echo "pages: passed"
