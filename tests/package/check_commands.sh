#!/usr/bin/env bash
# The commands as a shell or a file manager runs them:
#  - tirvane and tirvane-3x answer --help and --version without a display,
#    each edition truthfully, and refuse an unknown option before touching
#    anything (not even a file of that name);
#  - tirvane-wipe-folders asks first and wipes only after "yes" exactly,
#    passes on real folders only, shows control characters in names as "?",
#    and opens a terminal when it has none;
#  - tirvane-wipe-folders --free-space asks the same way before it hands
#    the folder to tirvane-wipe --free-space;
#  - wipe-with-tirvane (the Nautilus script) hands files to tirvane
#    --confirm and folders to tirvane-wipe-folders; wipe-free-space-here
#    hands the folder selected, or the one shown, to tirvane-wipe-folders
#    --free-space.
#
# usage: check_commands.sh TIRVANE TIRVANE_3X TIRVANE_WIPE WIPE_FOLDERS WIPE_WITH_TIRVANE VERSION
#        WIPE_FREE_SPACE_HERE
set -euo pipefail

tirvane=$(realpath "$1")
tirvane3x=$(realpath "$2")
wipe=$(realpath "$3")
folders=$(realpath "$4")
script_for_nautilus=$(realpath "$5")
version=$6
free_space_here=$(realpath "$7")

work=$(mktemp -d /tmp/tirvane-commands-XXXXXX)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export XDG_CONFIG_HOME="$work/config"

fail() {
    echo "commands: FAILED: $*" >&2
    exit 1
}

# ---- tirvane and tirvane-3x without a display ------------------------------------

no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

out=$(no_display "$tirvane" --help) || fail "tirvane --help failed without a display"
grep -q '^usage: tirvane \[--confirm\] \[--\] \[FILE...\]' <<<"$out" || fail "tirvane --help: $out"
grep -q 'taken as if dropped' <<<"$out" || fail "tirvane --help does not say what FILE is"
out=$(no_display "$tirvane" -h) || fail "tirvane -h failed"
grep -q '^usage: tirvane ' <<<"$out" || fail "tirvane -h: $out"
out=$(no_display "$tirvane3x" --help) || fail "tirvane-3x --help failed without a display"
grep -q '^usage: tirvane-3x \[--confirm\]' <<<"$out" || fail "tirvane-3x --help: $out"
grep -q 'ignored' <<<"$out" || fail "tirvane-3x --help does not say that files named are ignored"
! grep -q 'dropped onto' <<<"$out" || fail "tirvane-3x --help claims to take dropped files"
[ "$(no_display "$tirvane" --version)" = "tirvane $version (Tirvane For Win 3.1)" ] ||
    fail "tirvane --version: $(no_display "$tirvane" --version)"
[ "$(no_display "$tirvane3x" --version)" = "tirvane-3x $version (Tirvane For Win 3.x)" ] ||
    fail "tirvane-3x --version: $(no_display "$tirvane3x" --version)"
echo "commands: --help and --version answer without a display"

# An unknown option: refused with status 2; a file of that name is not
# taken for a file to wipe.
mkdir -p "$work/cwd"
printf 'keep\n' >"$work/cwd/--bogus"
code=0
(cd "$work/cwd" && QT_QPA_PLATFORM=offscreen "$tirvane" --bogus) 2>"$work/err" || code=$?
[ "$code" -eq 2 ] || fail "tirvane --bogus ended with $code, not 2"
grep -q "unknown option '--bogus'" "$work/err" || fail "tirvane --bogus said: $(cat "$work/err")"
[ "$(cat "$work/cwd/--bogus")" = keep ] || fail "the file named --bogus was touched"
echo "commands: an unknown option is refused, nothing touched"

# ---- tirvane-wipe-folders ---------------------------------------------------------

# tirvane-wipe from the build first on the PATH.
mkdir -p "$work/bin"
ln -s "$wipe" "$work/bin/tirvane-wipe"
export PATH="$work/bin:$PATH"

# Runs the folder command on a terminal of its own, typing $1; the rest are
# its arguments. Sets code and leaves the screen in $work/screen.
on_terminal() {
    local answer=$1
    shift
    code=0
    printf '%s\n' "$answer" |
        SHELL=/bin/bash script -qec "$(printf '%q ' "$folders" "$@"); exit \$?" /dev/null >"$work/screen" 2>&1 ||
        code=$?
}

tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/sub"
    printf 'one\n' >"$work/tree/one.txt"
    printf 'two\n' >"$work/tree/sub/two.txt"
}

for answer in no y YES "" yess; do
    tree
    on_terminal "$answer" "$work/tree"
    [ "$code" -eq 1 ] || fail "answer '$answer': status $code"
    [ "$(cat "$work/tree/sub/two.txt")" = two ] || fail "answer '$answer' touched the folder"
    grep -q 'Nothing was touched' "$work/screen" || fail "answer '$answer': $(cat "$work/screen")"
done
grep -q "$work/tree  (2 files)" "$work/screen" || fail "the question does not name the folder: $(cat "$work/screen")"
echo "commands: tirvane-wipe-folders leaves the folder for any answer but yes"

tree
printf 'a file\n' >"$work/plain.txt"
ln -s "$work/tree" "$work/link"
on_terminal yes "$work/plain.txt" "$work/link" "$work/tree"
[ "$code" -eq 0 ] || fail "yes: status $code: $(cat "$work/screen")"
[ ! -e "$work/tree" ] || fail "yes did not wipe the folder"
[ "$(cat "$work/plain.txt")" = "a file" ] || fail "a file named to the folder command was wiped"
[ -L "$work/link" ] || fail "a link to a folder was touched"
grep -q 'plain.txt  (not a folder: left alone)' "$work/screen" || fail "the file was not named as left alone"
grep -q 'Done: every file is gone' "$work/screen" || fail "no report: $(cat "$work/screen")"
echo "commands: yes wipes the folders and only them"

# A name with an escape and a newline is shown with "?" in their place.
mkdir -p "$work/odd"$'\e'"[31mred"$'\n'"line"
on_terminal no "$work/odd"$'\e'"[31mred"$'\n'"line"
grep -q 'odd?\[31mred?line  (0 files)' "$work/screen" || fail "control characters reach the terminal: $(cat -v "$work/screen")"
[ -d "$work/odd"$'\e'"[31mred"$'\n'"line" ] || fail "the odd folder was touched after no"

tree
code=0
"$folders" "$work/tree" </dev/null >"$work/out" 2>&1 || code=$?
# No terminal on the PATH and none to ask in: nothing touched. (An xterm
# of the machine's may answer instead; then this part is skipped.)
if ! command -v x-terminal-emulator >/dev/null && ! command -v xterm >/dev/null; then
    [ "$code" -eq 1 ] || fail "without a terminal: status $code"
    grep -q 'no terminal to ask in' "$work/out" || fail "without a terminal: $(cat "$work/out")"
fi
# A terminal on the PATH: the command asks in it, and keeps it open.
cat >"$work/bin/x-terminal-emulator" <<TERMINAL
#!/bin/sh
printf '%s|' "\$@" >"$work/terminal.args"
echo "hold=\$TIRVANE_WIPE_FOLDERS_HOLD" >>"$work/terminal.args"
TERMINAL
chmod +x "$work/bin/x-terminal-emulator"
"$folders" "$work/tree" </dev/null >/dev/null 2>&1 || fail "the command did not start its terminal"
[ "$(cat "$work/terminal.args")" = "-e|$folders|--|$work/tree|hold=1" ] ||
    fail "the terminal was started with: $(cat "$work/terminal.args")"
[ -f "$work/tree/sub/two.txt" ] || fail "the folder was touched before the question"
rm "$work/bin/x-terminal-emulator"

[ "$("$folders" --version)" = "tirvane-wipe-folders $version" ] || fail "tirvane-wipe-folders --version"
out=$("$folders" --help) || fail "tirvane-wipe-folders --help failed"
grep -q '^usage: tirvane-wipe-folders' <<<"$out" || fail "tirvane-wipe-folders --help: $out"
code=0
"$folders" </dev/null >/dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "no folder named: status $code"
echo "commands: tirvane-wipe-folders opens a terminal to ask in; usage"

# --free-space: only yes hands the folder on, to a stand-in for tirvane-wipe
# here (a real fill would fill the file system of the test's directory).
mkdir -p "$work/standin" "$work/space"
cat >"$work/standin/tirvane-wipe" <<STANDIN
#!/bin/sh
printf '%s|' "\$@" >"$work/tirvane-wipe.args"
STANDIN
chmod +x "$work/standin/tirvane-wipe"
saved_path=$PATH
PATH="$work/standin:$PATH"
for answer in no y "" yess; do
    rm -f "$work/tirvane-wipe.args"
    on_terminal "$answer" --free-space "$work/space"
    [ "$code" -eq 1 ] || fail "--free-space, answer '$answer': status $code"
    [ ! -e "$work/tirvane-wipe.args" ] || fail "--free-space, answer '$answer': tirvane-wipe ran"
    grep -q 'Nothing was touched' "$work/screen" || fail "--free-space, answer '$answer': $(cat "$work/screen")"
done
grep -q "$work/space  (.* free)" "$work/screen" ||
    fail "--free-space: the question does not name the folder and its free space: $(cat "$work/screen")"
on_terminal yes --free-space -- "$work/space"
[ "$code" -eq 0 ] || fail "--free-space, yes: status $code: $(cat "$work/screen")"
[ "$(cat "$work/tirvane-wipe.args")" = "--free-space|$work/space|" ] ||
    fail "--free-space, yes: tirvane-wipe was given: $(cat "$work/tirvane-wipe.args")"
grep -q 'Done: the free space is wiped' "$work/screen" || fail "--free-space, yes: $(cat "$work/screen")"
rm -f "$work/tirvane-wipe.args"
on_terminal yes --free-space "$work/plain.txt"
[ "$code" -eq 1 ] || fail "--free-space on a file: status $code"
grep -q 'plain.txt  (not a folder)' "$work/screen" || fail "--free-space on a file: $(cat "$work/screen")"
[ ! -e "$work/tirvane-wipe.args" ] || fail "--free-space on a file: tirvane-wipe ran"
for args in "--free-space" "--free-space $work/space $work/tree" "--free-space -- $work/space $work/tree"; do
    code=0
    # shellcheck disable=SC2086
    "$folders" $args </dev/null >/dev/null 2>&1 || code=$?
    [ "$code" -eq 2 ] || fail "$args: status $code, not 2"
done
cat >"$work/bin/x-terminal-emulator" <<TERMINAL
#!/bin/sh
printf '%s|' "\$@" >"$work/terminal.args"
TERMINAL
chmod +x "$work/bin/x-terminal-emulator"
"$folders" --free-space "$work/space" </dev/null >/dev/null 2>&1 || fail "--free-space did not start its terminal"
[ "$(cat "$work/terminal.args")" = "-e|$folders|--free-space|--|$work/space|" ] ||
    fail "--free-space: the terminal was started with: $(cat "$work/terminal.args")"
rm "$work/bin/x-terminal-emulator"
PATH=$saved_path
echo "commands: tirvane-wipe-folders --free-space asks first, then hands the folder on"

# ---- wipe-with-tirvane --------------------------------------------------------------

mkdir -p "$work/fake" "$work/sel/dir one"
printf 'x\n' >"$work/sel/a file.txt"
printf 'y\n' >"$work/sel/b.txt"
for program in tirvane tirvane-wipe-folders; do
    cat >"$work/fake/$program" <<FAKE
#!/bin/sh
printf '%s|' "\$@" >"$work/$program.args"
FAKE
    chmod +x "$work/fake/$program"
done
(cd "$work/sel" && PATH="$work/fake:$PATH" "$script_for_nautilus" "a file.txt" "dir one" b.txt)
[ "$(cat "$work/tirvane.args")" = "--confirm|--|a file.txt|b.txt|" ] ||
    fail "the files went to tirvane as: $(cat "$work/tirvane.args")"
[ "$(cat "$work/tirvane-wipe-folders.args")" = "--|dir one|" ] ||
    fail "the folders went on as: $(cat "$work/tirvane-wipe-folders.args")"
rm -f "$work"/*.args
(cd "$work/sel" && PATH="$work/fake:$PATH" "$script_for_nautilus" b.txt)
[ ! -e "$work/tirvane-wipe-folders.args" ] || fail "files alone started the folder command"
echo "commands: the Nautilus script sends files to tirvane --confirm, folders to the folder command"

rm -f "$work"/*.args
(cd "$work/sel" && PATH="$work/fake:$PATH" "$free_space_here" "a file.txt" "dir one" b.txt)
[ "$(cat "$work/tirvane-wipe-folders.args")" = "--free-space|--|$work/sel/dir one|" ] ||
    fail "the selected folder went on as: $(cat "$work/tirvane-wipe-folders.args")"
(cd "$work/sel" && PATH="$work/fake:$PATH" "$free_space_here")
[ "$(cat "$work/tirvane-wipe-folders.args")" = "--free-space|--|$work/sel|" ] ||
    fail "with nothing selected, the folder shown went on as: $(cat "$work/tirvane-wipe-folders.args")"
echo "commands: the Nautilus free-space script sends the folder selected, or shown, on"
echo "commands: passed"
