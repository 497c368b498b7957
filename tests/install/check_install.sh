#!/usr/bin/env bash
# The installation as a desktop meets it: installs the build into a
# directory of its own and checks that the desktop entry is valid and opens
# the files it is given, that the icon is there at every size under the
# application's id, the larger ones drawn at their size and not a small one
# blown up; that the AppStream metainfo validates and names the same id;
# that every file-manager action is in its place and asks before it wipes;
# and that the manual pages, the copyright file and the changelog are there,
# compressed where they should be.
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

id=io.github.tirvane.tirvane
entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Exec=tirvane %F' "$entry" || fail "the desktop entry does not pass the files: $(grep Exec "$entry")"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon: $(grep Icon "$entry")"
grep -q '^Keywords=.*wipe;' "$entry" || fail "the desktop entry has no Keywords"
for program in tirvane tirvane-3x tirvane-wipe tirvane-wipe-folders; do
    [ -x "$prefix/bin/$program" ] || fail "no bin/$program"
done
[ -f "$prefix/share/tirvane/tirvane.hlp" ] || fail "no help file"

icons="$prefix/share/icons/hicolor"
for size in 16 24 32 48 64 128 256; do
    png="$icons/${size}x${size}/apps/$id.png"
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
svg="$icons/scalable/apps/$id.svg"
[ -f "$svg" ] || fail "no scalable icon"
grep -q '<svg ' "$svg" && grep -q 'viewBox=' "$svg" || fail "$svg is no SVG picture"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metainfo"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo has another id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo launches another desktop entry"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >"$prefix/validate.log" 2>&1 ||
        fail "the metainfo does not validate: $(cat "$prefix/validate.log")"
fi

# Every action: files through tirvane --confirm (which asks whatever the
# settings say), folders through tirvane-wipe-folders (which asks in a
# terminal). No action may run tirvane without --confirm, or tirvane-wipe.
actions=(
    kio/servicemenus/tirvane-wipe-files.desktop
    kio/servicemenus/tirvane-wipe-folders.desktop
    nemo/actions/tirvane-wipe-files.nemo_action
    nemo/actions/tirvane-wipe-folders.nemo_action
    file-manager/actions/tirvane-wipe.desktop
    Thunar/sendto/tirvane-wipe-files.desktop
    Thunar/sendto/tirvane-wipe-folders.desktop
)
for action in "${actions[@]}"; do
    file="$prefix/share/$action"
    [ -f "$file" ] || fail "no $action"
    grep -q '^Name=Wipe with Tirvane$' "$file" || fail "$action is not named Wipe with Tirvane"
    while read -r exec; do
        case $exec in
        "Exec=tirvane --confirm -- %F" | "Exec=tirvane-wipe-folders -- %F") ;;
        *) fail "$action runs something that may not ask: $exec" ;;
        esac
    done < <(grep '^Exec=' "$file")
done
for sendto in "$prefix"/share/Thunar/sendto/*.desktop; do
    desktop-file-validate "$sendto" || fail "$sendto does not validate"
done
[ -x "$prefix/share/tirvane/wipe-with-tirvane" ] || fail "no script for Nautilus"

for page in tirvane tirvane-3x tirvane-wipe tirvane-wipe-folders; do
    gz="$prefix/share/man/man1/$page.1.gz"
    [ -f "$gz" ] || fail "no compressed manual page $page.1.gz"
    [ ! -e "$prefix/share/man/man1/$page.1" ] || fail "$page.1 is installed uncompressed too"
    if command -v man >/dev/null; then
        # A page that is only a link (.so) is read from the manual tree.
        text=$(cd "$prefix/share/man" && MANWIDTH=80 man --warnings -l "$gz" 2>"$prefix/man.log")
        [ ! -s "$prefix/man.log" ] || fail "$page.1 gives warnings: $(cat "$prefix/man.log")"
        grep -q "^NAME" <<<"$text" || fail "$page.1 has no NAME section"
    fi
done
doc="$prefix/share/doc/tirvane"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
    fail "no machine-readable copyright file"
changes=$(gzip -dc "$doc/changelog.gz") || fail "no changelog.gz"
grep -q '^tirvane (' <<<"$changes" || fail "changelog.gz is no Debian changelog"
echo "install: passed"
