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

tag=atspi
fail_logs=(tirvane.log)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

cleanup() {
    end_processes "$wm_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

start_x 1024x768
start_openbox
own_environment
mkdir -p "$work/files/sub1" "$work/files/sub2"
printf '[Tirvane For Win 3.1]\r\nSecurityLevel=Secret\r\nConfirmDelete=Yes\r\n' \
    >"$XDG_CONFIG_HOME/tirvane/tirvane.ini"
printf 'first\n' >"$work/files/a.txt"
printf 'second\n' >"$work/files/b.txt"

dbus-run-session -- /usr/bin/python3 "$here/atspi_check.py" "$tirvane" "$work" ||
    fail "the screen reader's view is not as it should be"
