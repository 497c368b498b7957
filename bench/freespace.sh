#!/usr/bin/env bash
# Measures tirvane-wipe --free-space against dd writing the same number of
# bytes with one fdatasync at the end, on a loopback ext4 image of its own:
# medians of alternating runs and the median of the ratios of each round's
# pair. Before each run the image is empty, synced, and the caches dropped;
# only the run is timed (the fill's run includes its removal; dd's file is
# removed after its timing). Run by hand, as root (loop devices), never in
# CI.
#
#   bench/freespace.sh [-r ROUNDS] [-s IMAGE_MiB] [-b BUILD_DIR] [-d WORK_PARENT]
#
# BUILD_DIR holds a Release build (default build-rel):
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIRVANE_TESTS=OFF
#   cmake --build build-rel --target tirvane-wipe
# The image is made in a fresh directory under WORK_PARENT (default: the
# source tree), which must be on a real disk, not tmpfs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=5
size=2048
build="$root/build-rel"
parent="$root"
while [ $# -gt 0 ]; do
  case "$1" in
    -r) rounds=$2; shift 2 ;;
    -s) size=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    -d) parent=$2; shift 2 ;;
    *) echo "usage: $0 [-r ROUNDS] [-s IMAGE_MiB] [-b BUILD_DIR] [-d WORK_PARENT]" >&2; exit 2 ;;
  esac
done

wipe="$build/companion/tirvane-wipe"
if [ ! -x "$wipe" ]; then
  echo "no $wipe; build it first (see the head of $0)" >&2
  exit 1
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "warning: $build is not a Release build" >&2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "needs root, for the loopback image" >&2
  exit 1
fi

work=$(mktemp -d "$parent/tirvane-bench-free.XXXXXX")
mnt="$work/mnt"
cleanup() {
  umount "$mnt" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
timeit="$work/timeit"
"${CXX:-c++}" -O2 -o "$timeit" "$here/timeit.cpp"
export XDG_CONFIG_HOME="$work/config"

truncate -s "${size}M" "$work/ext4.img"
mkfs.ext4 -q -F "$work/ext4.img"
mkdir "$mnt"
mount -o loop "$work/ext4.img" "$mnt"

# The file system empty and on the disk, and nothing of it in the cache.
settle() {
  sync -f "$mnt"
  echo 3 > /proc/sys/vm/drop_caches
}

# One fill; the bytes it wrote (from its closing line) go to $work/bytes.
run_fill() {
  settle
  local t bytes
  t=$("$timeit" sh -c "'$wipe' --free-space '$mnt' 2>'$work/fill.err'")
  bytes=$(sed -n 's/.*free space wiped: .*(\([0-9]*\) bytes).*/\1/p' "$work/fill.err")
  echo "$bytes" > "$work/bytes"
  if [ -z "$bytes" ] || [ -n "$(find "$mnt" -mindepth 1 -maxdepth 1 ! -name lost+found)" ]; then
    echo "error: the fill did not end as it should: $(cat "$work/fill.err")" >&2
    exit 1
  fi
  echo "$t"
}
run_dd() {  # MiB
  settle
  "$timeit" dd if=/dev/zero of="$mnt/dd.bin" bs=1M count="$1" conv=fdatasync
  rm "$mnt/dd.bin"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "Measuring on a ${size} MiB ext4 image in $work, $rounds rounds (progress on stderr)..." >&2
# A first fill tells how much a fill writes here.
run_fill > /dev/null
mib=$(($(cat "$work/bytes") >> 20))
as=() bs=() rs=()
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then
    ta=$(run_fill); tb=$(run_dd "$mib")
  else
    tb=$(run_dd "$mib"); ta=$(run_fill)
  fi
  as+=("$ta"); bs+=("$tb"); rs+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN { print x / y }')")
  echo "  round $r: --free-space $ta s ($(cat "$work/bytes") bytes) against dd $tb s ($mib MiB)" >&2
done
ma=$(printf '%s\n' "${as[@]}" | median)
mb=$(printf '%s\n' "${bs[@]}" | median)
mr=$(printf '%s\n' "${rs[@]}" | median)
met=$(awk -v r="$mr" 'BEGIN { print (r <= 1.10) ? "yes" : "NO" }')

echo
echo "$(uname -srm); $(nproc) CPUs; ext4 image of $size MiB on $(df -PT "$work" | awk 'NR == 2 { print $2 }') at $parent; $rounds rounds"
echo
echo "| case | tirvane-wipe (median) | reference | reference (median) | ratio (median of pairs) | target | met |"
echo "|---|---|---|---|---|---|---|"
printf '| --free-space, %s MiB written | %.2f s | dd bs=1M count=%s conv=fdatasync | %.2f s | %.2f× | ≤ 1.10× | %s |\n' \
  "$mib" "$ma" "$mib" "$mb" "$mr" "$met"
