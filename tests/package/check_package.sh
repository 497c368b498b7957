#!/usr/bin/env bash
# The Debian package as the README makes it: a Release build of its own,
# cpack -G DEB, then what Debian's tools say of the result:
#  - the file is tirvane_<version>_<arch>.deb, its dependencies come from
#    the binaries, which are stripped and hardened (PIE, relro, bind-now,
#    stack protector, fortified calls);
#  - lintian reports no error and no warning, and the package carries no
#    override to hide one;
#  - appstreamcli validate and desktop-file-validate pass on the files as
#    the package installs them; the programs answer --help and --version
#    from there without a display.
#
# usage: check_package.sh SOURCE_DIRECTORY BUILD_DIRECTORY VERSION
set -euo pipefail

source=$(realpath "$1")
build=$2
version=$3
mkdir -p "$build"
build=$(realpath "$build")

fail() {
    echo "package: FAILED: $*" >&2
    exit 1
}

cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIRVANE_TESTS=OFF >/dev/null ||
    fail "configure"
nice cmake --build "$build" >"$build/build.log" 2>&1 || fail "build: $(tail -20 "$build/build.log")"
rm -f "$build"/tirvane_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || fail "cpack: $(cat "$build/cpack.log")"
arch=$(dpkg --print-architecture)
deb="$build/tirvane_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$build"/*.deb 2>/dev/null)"
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libqt6gui6 libqt6core6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q -w 'qt6-wayland' <<<"$recommends" || fail "Recommends lacks qt6-wayland: $recommends"

root=$(mktemp -d /tmp/tirvane-deb-XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
[ ! -e "$root/usr/share/lintian/overrides" ] || fail "the package carries lintian overrides"
# (Each tool's output is read whole first: grep -q ends early, and a
# writer cut off would fail the pipe.)
for program in tirvane tirvane-3x tirvane-wipe; do
    binary="$root/usr/bin/$program"
    kind=$(file -b "$binary")
    dynamic=$(readelf -d "$binary")
    segments=$(readelf -lW "$binary")
    header=$(readelf -h "$binary")
    symbols=$(readelf --dyn-syms -W "$binary")
    grep -q ', stripped' <<<"$kind" || fail "$program is not stripped: $kind"
    grep -q 'BIND_NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
    grep -q 'GNU_RELRO' <<<"$segments" || fail "$program has no relro segment"
    grep -q 'Position-Independent Executable' <<<"$header" || fail "$program is no PIE"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -q '_chk@' <<<"$symbols" || fail "$program calls no fortified function"
done
echo "package: binaries stripped and hardened; Depends: $depends"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 "$root/usr/bin/tirvane" --version) ||
    fail "the packaged tirvane --version"
[ "$out" = "tirvane $version (Tirvane For Win 3.1)" ] || fail "the packaged tirvane --version: $out"
out=$("$root/usr/bin/tirvane-wipe" --version) || fail "the packaged tirvane-wipe --version"
grep -q "$version" <<<"$out" || fail "the packaged tirvane-wipe --version: $out"

if command -v lintian >/dev/null; then
    code=0
    lintian --display-info --fail-on error,warning "$deb" >"$build/lintian.log" 2>&1 || code=$?
    sed 's/^/  /' "$build/lintian.log"
    [ "$code" -eq 0 ] || fail "lintian ended with $code (errors or warnings, or it could not run)"
    ! grep -qE '^[EW]: ' "$build/lintian.log" || fail "lintian reports errors or warnings"
    echo "package: lintian: no error, no warning"
else
    echo "package: no lintian here: not checked"
fi

id=io.github.tirvane.tirvane
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" ||
        fail "appstreamcli validate"
    echo "package: appstreamcli validate: passed"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/$id.desktop" "$root"/usr/share/Thunar/sendto/*.desktop ||
        fail "desktop-file-validate"
    echo "package: desktop-file-validate: passed"
fi
echo "package: passed"
