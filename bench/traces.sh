#!/usr/bin/env bash
# Measures what the desktop's traces cost tirvane-wipe: a walk of many small
# files at Secret with a full desktop (a thumbnail cache and recent files
# that hold a thumbnail and a bookmark of every file wiped, and as many of
# other files) against the same walk with an empty desktop; and, given a
# build without the traces (-B), the empty desktop against that build.
# Alternating runs; every input is made before its run and only the run is
# timed; it prints medians and the median of the ratios of each round's
# pair. Run by hand on a Release build, never in CI.
#
#   bench/traces.sh [-r ROUNDS] [-n FILES] [-b BUILD_DIR] [-B BASE_BUILD_DIR] [-d WORK_PARENT]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=5
count=2000
build="$root/build-rel"
base=""
parent="$root"
while [ $# -gt 0 ]; do
  case "$1" in
    -r) rounds=$2; shift 2 ;;
    -n) count=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    -B) base=$2; shift 2 ;;
    -d) parent=$2; shift 2 ;;
    *) echo "usage: $0 [-r ROUNDS] [-n FILES] [-b BUILD_DIR] [-B BASE_BUILD_DIR] [-d WORK_PARENT]" >&2
       exit 2 ;;
  esac
done
wipe="$build/companion/tirvane-wipe"
[ -x "$wipe" ] || { echo "no $wipe; build it first (see bench/run.sh)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed to make the desktop" >&2; exit 1; }

work=$(mktemp -d "$parent/tirvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
timeit="$work/timeit"
"${CXX:-c++}" -O2 -o "$timeit" "$here/timeit.cpp"
tree="$work/tree"
full="$work/full"    # the desktop as made, copied for each run
desk="$work/desk"    # the desktop a run sees
mkdir -p "$work/empty"

# The tree of files: $count files of 4 KiB in 20 directories.
make_tree() {
  rm -rf "$tree"
  mkdir -p "$tree"
  for d in $(seq 1 20); do mkdir "$tree/d$d"; done
  python3 - "$tree" "$count" <<'EOF'
import os, sys
tree, count = sys.argv[1], int(sys.argv[2])
block = b'x' * 4096
for i in range(count):
    with open(os.path.join(tree, 'd%d' % (i % 20 + 1), 'photo %d.jpg' % i), 'wb') as f:
        f.write(block)
EOF
  sync
}

# The full desktop: thumbnails (normal and large) and bookmarks of every
# file of the tree and of as many others.
python3 - "$full" "$tree" "$count" <<'EOF'
import hashlib, os, struct, sys, urllib.parse, zlib
full, tree, count = sys.argv[1], os.path.realpath(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
def png(uri):
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 6, 0, 0, 0)) +
            chunk(b'tEXt', b'Thumb::URI\0' + uri.encode()) +
            chunk(b'IDAT', zlib.compress(b'\0\x20\x40\x60\xff')) + chunk(b'IEND', b''))
paths = [os.path.join(tree, 'd%d' % (i % 20 + 1), 'photo %d.jpg' % i) for i in range(count)]
paths += [os.path.join(tree, 'other', 'picture %d.jpg' % i) for i in range(count)]
marks = []
for size in ('normal', 'large'):
    os.makedirs(os.path.join(full, 'cache/thumbnails', size), exist_ok=True)
os.makedirs(os.path.join(full, 'data'), exist_ok=True)
for p in paths:
    uri = 'file://' + urllib.parse.quote(p, safe='/-._~')
    name = hashlib.md5(uri.encode()).hexdigest() + '.png'
    for size in ('normal', 'large'):
        with open(os.path.join(full, 'cache/thumbnails', size, name), 'wb') as f:
            f.write(png(uri))
    marks.append('  <bookmark href="%s" added="2026-12-30T09:12:01.123456Z" '
                 'modified="2026-12-30T09:12:01.123460Z" visited="2026-12-30T09:12:01.123457Z">\n'
                 '    <info>\n      <metadata owner="http://freedesktop.org">\n'
                 '        <mime:mime-type type="image/jpeg"/>\n        <bookmark:applications>\n'
                 '          <bookmark:application name="eog" exec="&apos;eog %%u&apos;" '
                 'modified="2026-12-30T09:12:01.123458Z" count="1"/>\n'
                 '        </bookmark:applications>\n      </metadata>\n    </info>\n'
                 '  </bookmark>\n' % uri)
with open(os.path.join(full, 'data/recently-used.xbel'), 'w') as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0"\n'
            '      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"\n'
            '      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"\n>\n' +
            ''.join(marks) + '</xbel>')
EOF
xbel_size=$(stat -c %s "$full/data/recently-used.xbel")

prepare_full() { rm -rf "$desk"; cp -a "$full" "$desk"; sync; }
run() {  # run BINARY DESKTOP
  XDG_CACHE_HOME="$2/cache" XDG_DATA_HOME="$2/data" "$timeit" "$1" -qr --level secret "$tree"
  [ ! -e "$tree" ] || { echo "the tree is still there" >&2; exit 1; }
}
check_full() {  # every trace of the tree's files went, the others stayed
  local left
  left=$(grep -c 'photo ' "$desk/data/recently-used.xbel" || true)
  [ "$left" = 0 ] || { echo "$left bookmarks of wiped files left" >&2; exit 1; }
  [ "$(find "$desk/cache/thumbnails/normal" -name "*.png" | wc -l)" = "$count" ] || {
    echo "thumbnails: not as expected" >&2; exit 1; }
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pairs() {  # pairs LABEL REFLABEL A_CMD B_CMD: B is the reference
  local as=() bs=() rs=() a b
  for _ in $(seq 1 "$rounds"); do
    eval "$3" >/dev/null; a=$last
    eval "$4" >/dev/null; b=$last
    as+=("$a"); bs+=("$b"); rs+=("$(echo "$a / $b" | bc -l)")
  done
  printf '| %s | %.3f s | %s | %.3f s | %.2f× |\n' "$1" \
    "$(printf '%s\n' "${as[@]}" | median)" "$2" "$(printf '%s\n' "${bs[@]}" | median)" \
    "$(printf '%s\n' "${rs[@]}" | median)"
}
full_run() { make_tree; prepare_full; last=$(run "$wipe" "$desk"); check_full; }
empty_run() { make_tree; last=$(run "$wipe" "$work/empty"); }
base_run() { make_tree; last=$(run "$base/companion/tirvane-wipe" "$work/empty"); }

echo "| case ($count files of 4 KiB in 20 directories, -r --level secret) | time (median) | reference | reference (median) | ratio (median of pairs) |"
echo "|---|---|---|---|---|"
pairs "full desktop: $((2 * count)) thumbnails in each of 2 folders, recent files of $xbel_size bytes" \
  "empty desktop" full_run empty_run
if [ -n "$base" ]; then
  pairs "empty desktop" "build without the traces" empty_run base_run
fi
