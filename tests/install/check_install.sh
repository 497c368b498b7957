#!/usr/bin/env bash
# The installation as a desktop meets it: installs the build into a
# directory of its own and checks that the desktop entry is valid and opens
# the files it is given, and that the icon is there at every size, the
# larger ones drawn at their size and not a small one blown up.
#
# usage: check_install.sh BUILD_DIRECTORY
set -euo pipefail

build=$(realpath "$1")
prefix=$(mktemp -d /tmp/tirvane-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "install: FAILED: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"

entry="$prefix/share/applications/tirvane.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Exec=tirvane %F' "$entry" || fail "the desktop entry does not pass the files: $(grep Exec "$entry")"
[ -x "$prefix/bin/tirvane" ] || fail "no bin/tirvane"
[ -f "$prefix/share/tirvane/tirvane.hlp" ] || fail "no help file"

icons="$prefix/share/icons/hicolor"
for size in 16 24 32 48 64 128 256; do
    png="$icons/${size}x${size}/apps/tirvane.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
    if [ "$size" -ge 32 ]; then
        # A small picture blown up pixel by pixel comes back unchanged from
        # shrinking it to 16 pixels and blowing it up again.
        differing=$(convert "$png" -sample 16x16 -sample "${size}x${size}" png:- |
            compare -metric AE "$png" png:- null: 2>&1 || true)
        [ "${differing%% *}" -gt $((size * size / 20)) ] ||
            fail "the ${size}x${size} icon is a 16-pixel one blown up ($differing pixels differ)"
    fi
done
svg="$icons/scalable/apps/tirvane.svg"
[ -f "$svg" ] || fail "no scalable icon"
grep -q '<svg ' "$svg" && grep -q 'viewBox=' "$svg" || fail "$svg is no SVG picture"
echo "install: passed"
