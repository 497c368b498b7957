#!/usr/bin/env bash
# Measures tirvane-wipe against the one-pass floor (dd) and shred on this
# machine and prints one table: medians of alternating runs and the median
# of the ratios of each round's pair. Every input is made (and written to
# the disk) before its run; only the run is timed. Run by hand, never in CI:
# it writes several GiB.
#
#   bench/run.sh [-r ROUNDS] [-b BUILD_DIR] [-d WORK_PARENT] [--no-big]
#
# BUILD_DIR holds a Release build (default build-rel):
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIRVANE_TESTS=OFF
#   cmake --build build-rel --target tirvane-wipe
# The files are made in a fresh directory under WORK_PARENT (default: the
# source tree), which must be on a real disk, not tmpfs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=5
build="$root/build-rel"
parent="$root"
big=1
while [ $# -gt 0 ]; do
  case "$1" in
    -r) rounds=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    -d) parent=$2; shift 2 ;;
    --no-big) big=0; shift ;;
    *) echo "usage: $0 [-r ROUNDS] [-b BUILD_DIR] [-d WORK_PARENT] [--no-big]" >&2; exit 2 ;;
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

work=$(mktemp -d "$parent/tirvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
timeit="$work/timeit"
"${CXX:-c++}" -O2 -o "$timeit" "$here/timeit.cpp"
bare="$work/bare_topsecret"
"${CXX:-c++}" -O2 -o "$bare" "$here/bare_topsecret.cpp"
# No settings file: the companion's defaults, the options below decide.
export XDG_CONFIG_HOME="$work/config"
f="$work/f.bin"
fsdir="$work/files"

# A file of $1 MiB at $2, of random-looking bytes, on the disk.
make_file() {
  yes "$(head -c 3000 /dev/urandom | base64 -w0)" | head -c "$(($1 << 20))" > "$2"
  sync "$2"
}
# The file's pages in the cache (warm) or dropped from it (cold).
settle() {
  if [ "$2" = cold ]; then
    dd if="$1" iflag=nocache count=0 status=none
  else
    cat "$1" > /dev/null
  fi
}
gone() {
  if [ -e "$1" ]; then
    echo "error: $1 still there" >&2
    exit 1
  fi
}

# ---- One timed run each; the input is made first --------------------------

run_tirvane_secret() {  # MiB warm|cold
  make_file "$1" "$f"; settle "$f" "$2"
  "$timeit" "$wipe" -q --level secret "$f"; gone "$f"
}
run_dd_floor() {  # MiB warm|cold
  make_file "$1" "$f"; settle "$f" "$2"
  "$timeit" sh -c "dd if=/dev/zero of='$f' bs=1M count=$1 conv=notrunc,fdatasync && rm '$f'"
  gone "$f"
}
run_shred_zero() {  # MiB warm|cold
  make_file "$1" "$f"; settle "$f" "$2"
  "$timeit" shred -n 0 -z -u "$f"; gone "$f"
}
make_small_files() {
  rm -rf "$fsdir"; mkdir "$fsdir"
  head -c 4096 /dev/urandom > "$work/seed"
  for i in $(seq 1 1000); do cp "$work/seed" "$fsdir/file$i.dat"; done
  sync -f "$fsdir"
}
run_tirvane_small() {
  make_small_files
  "$timeit" "$wipe" -q --level topsecret "$fsdir"/*
  [ -z "$(ls -A "$fsdir")" ] || { echo "error: files left" >&2; exit 1; }
}
# The same system calls for each file, from a bare loop: the floor.
run_bare_small() {
  make_small_files
  "$timeit" "$bare" "$fsdir" "$fsdir"/*
  [ -z "$(ls -A "$fsdir")" ] || { echo "error: files left" >&2; exit 1; }
}
run_shred_small() {
  make_small_files
  "$timeit" shred -n 1 -u --remove=unlink "$fsdir"/*
  [ -z "$(ls -A "$fsdir")" ] || { echo "error: files left" >&2; exit 1; }
}
# 2,000 files of 4 KiB in 20 directories, on the disk.
make_tree() {
  rm -rf "$fsdir"; mkdir "$fsdir"
  head -c 4096 /dev/urandom > "$work/seed"
  for d in $(seq 1 20); do
    mkdir "$fsdir/d$d"
    for i in $(seq 1 100); do cp "$work/seed" "$fsdir/d$d/file$i.dat"; done
  done
  sync -f "$fsdir"
}
run_tirvane_tree() {  # secret|topsecret
  make_tree
  "$timeit" "$wipe" -qr --level "$1" "$fsdir"; gone "$fsdir"
}
run_shred_tree() {  # unlink|wipesync (shred's default -u)
  make_tree
  "$timeit" sh -c "find '$fsdir' -type f -exec shred -n0 -z --remove=$1 {} + && rm -rf '$fsdir'"
  gone "$fsdir"
}
run_rm_tree() {
  make_tree
  "$timeit" rm -rf "$fsdir"; gone "$fsdir"
}
run_tirvane_verify() {  # MiB warm|cold
  make_file "$1" "$f"; settle "$f" "$2"
  "$timeit" "$wipe" -q --verify --level secret "$f"; gone "$f"
}
# N files of a few bytes, 1,000 to a directory, on the disk.
make_many() {
  rm -rf "$fsdir"; mkdir "$fsdir"
  for d in $(seq 1 $(($1 / 1000))); do
    mkdir "$fsdir/d$d"
    # shellcheck disable=SC2016 # expanded by the inner shell
    (cd "$fsdir/d$d" && seq 1 1000 | xargs sh -c 'for x; do echo "$x" > "$x.dat"; done' sh)
  done
  sync -f "$fsdir"
}
# Seconds and peak RSS (KiB) of one -r run over N files.
run_many() {  # N
  make_many "$1"
  /usr/bin/time -f '%e %M' "$wipe" -qr --level secret "$fsdir" 2>&1 >/dev/null | tail -1
  gone "$fsdir"
}
run_tirvane_help() { "$timeit" -n 200 "$wipe" --help; }
run_shred_help() { "$timeit" -n 200 shred --help; }

# ---- Rounds -------------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

rows=()
# compare NAME TARGET_RATIO REFNAME A_CMD B_CMD: ROUNDS rounds, A then B in
# odd rounds and B then A in even ones; one table row.
compare() {
  local name=$1 target=$2 refname=$3 a=$4 b=$5
  local as=() bs=() rs=() ta tb
  for r in $(seq 1 "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then
      ta=$(eval "$a"); tb=$(eval "$b")
    else
      tb=$(eval "$b"); ta=$(eval "$a")
    fi
    as+=("$ta"); bs+=("$tb"); rs+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN { print x / y }')")
    echo "  $name, round $r: $ta s against $tb s" >&2
  done
  local ma mb mr met
  ma=$(printf '%s\n' "${as[@]}" | median)
  mb=$(printf '%s\n' "${bs[@]}" | median)
  mr=$(printf '%s\n' "${rs[@]}" | median)
  met=$(awk -v r="$mr" -v t="$target" 'BEGIN { print (t == "" ? "" : (r <= t ? "yes" : "NO")) }')
  rows+=("$(printf '| %s | %s | %s | %s | %.2f× | %s | %s |' "$name" "$(fmt "$ma")" "$refname" "$(fmt "$mb")" "$mr" "${target:+≤ ${target}×}" "$met")")
}
fmt() { awk -v s="$1" 'BEGIN { if (s < 0.1) printf "%.2f ms", s * 1000; else printf "%.2f s", s }'; }

echo "Measuring in $work, $rounds rounds (progress on stderr)..." >&2
compare "Secret, 1 GiB, warm" 1.05 "dd floor" "run_tirvane_secret 1024 warm" "run_dd_floor 1024 warm"
compare "Secret --verify, 1 GiB, warm" 2.0 "dd floor" "run_tirvane_verify 1024 warm" "run_dd_floor 1024 warm"
compare "Secret, 1 GiB, warm" 0.5 "shred -n 0 -z -u" "run_tirvane_secret 1024 warm" "run_shred_zero 1024 warm"
compare "Secret, 1 GiB, cold" 1.10 "dd floor" "run_tirvane_secret 1024 cold" "run_dd_floor 1024 cold"
compare "Secret, 1 GiB, cold" "" "shred -n 0 -z -u" "run_tirvane_secret 1024 cold" "run_shred_zero 1024 cold"
compare "TopSecret, 1,000 files of 4 KiB" 0.5 "shred -n 1 -u --remove=unlink" "run_tirvane_small" "run_shred_small"
compare "TopSecret's system calls, bare, 1,000 files" "" "shred -n 1 -u --remove=unlink" "run_bare_small" "run_shred_small"
compare "-r Secret, 2,000 × 4 KiB in 20 dirs" 0.5 "find … shred -n0 -z -u --remove=unlink" "run_tirvane_tree secret" "run_shred_tree unlink"
compare "-r TopSecret, 2,000 × 4 KiB in 20 dirs" 0.6 "find … shred -n0 -z -u --remove=unlink" "run_tirvane_tree topsecret" "run_shred_tree unlink"
compare "-r Secret, 2,000 × 4 KiB in 20 dirs" "" "find … shred -n0 -z -u (default -u)" "run_tirvane_tree secret" "run_shred_tree wipesync"
compare "-r Secret, 2,000 × 4 KiB in 20 dirs" 2.0 "rm -rf" "run_tirvane_tree secret" "run_rm_tree"
compare "start-up: --help (one run)" 1.5 "shred --help" "run_tirvane_help" "run_shred_help"

# Peak memory of the wipe, by file size.
rss() {  # MiB
  make_file "$1" "$f"
  /usr/bin/time -v "$wipe" -q --level secret "$f" 2>&1 >/dev/null |
    awk '/Maximum resident set size/ { print $NF }'
  gone "$f"
}
rss1=$(rss 1)
rss1024=$(rss 1024)
rssmet=$(awk -v a="$rss1" -v b="$rss1024" 'BEGIN { print (a <= 4096 && b <= 4096 && (a - b <= 256 && b - a <= 256)) ? "yes" : "NO" }')

# -r over many files: time per file and peak memory at 10,000 and 100,000.
read -r t10k m10k <<< "$(run_many 10000)"
read -r t100k m100k <<< "$(run_many 100000)"
scale=$(awk -v a="$t10k" -v b="$t100k" 'BEGIN { print (b / 100000) / (a / 10000) }')
scalemet=$(awk -v r="$scale" -v m="$m100k" 'BEGIN { print (r <= 1.2 && m <= 8192) ? "yes" : "NO" }')

bigrow=""
if [ "$big" = 1 ]; then
  # One real file larger than 4 GiB: 4 GiB and 1 MiB.
  need=$((5 << 20))  # KiB
  avail=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
  if [ "$avail" -ge "$need" ]; then
    tb=$(run_dd_floor 4097 warm)
    ta=$(run_tirvane_secret 4097 warm)
    bigrow=$(printf '| %s | %s | %s | %s | %.2f× | | |' "Secret, 4 GiB + 1 MiB, warm (one pair)" "$(fmt "$ta")" "dd floor" "$(fmt "$tb")" "$(awk -v x="$ta" -v y="$tb" 'BEGIN { print x / y }')")
  else
    bigrow="| Secret, 4 GiB + 1 MiB | skipped: less than 5 GiB free | | | | | |"
  fi
fi

echo
echo "$(uname -srm); $(nproc) CPUs; $(df -PT "$work" | awk 'NR == 2 { print $2 }') at $parent; $rounds rounds"
echo
echo "| case | tirvane-wipe (median) | reference | reference (median) | ratio (median of pairs) | target | met |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
[ -n "$bigrow" ] && echo "$bigrow"
printf '| %s | %s | %s | %s | %.2f× | %s | %s |\n' "-r Secret, 100,000 files: s per file, peak RSS" "$(awk -v t="$t100k" 'BEGIN { printf "%.0f µs", t * 10 }'), ${m100k} KiB" "the same at 10,000 files" "$(awk -v t="$t10k" 'BEGIN { printf "%.0f µs", t * 100 }'), ${m10k} KiB" "$scale" "≤ 1.2×, ≤ 8192 KiB" "$scalemet"
echo "| peak RSS, Secret, 1 MiB / 1 GiB | ${rss1} KiB / ${rss1024} KiB | | | | ≤ 4096 KiB, equal | $rssmet |"
