#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) in build-fuzz/ and runs each for a bounded time.
#
#   fuzz/run.sh [seconds] [target...]     (default: 60 seconds, every target)
#
# Targets: profile, paths, drop, traces. FUZZ_BUILD names another build
# directory.
# Each run starts from the seeds in fuzz/corpus/<name>/ and from what earlier
# runs found (<build>/corpus/<name>/, not committed). An input that fails is
# kept in <build>/artifacts/<name>/ and the script exits with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FUZZ_BUILD:-build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile paths drop traces)

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTIRVANE_FUZZ=ON -DTIRVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]/#/fuzz_}" >/dev/null

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
status=0
for name in "${targets[@]}"; do
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  echo "== fuzz_$name: $seconds s"
  if ! "$build"/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts" -print_final_stats=1 "$work" "fuzz/corpus/$name" \
      > "$build/fuzz_$name.log" 2>&1; then
    echo "fuzz_$name FAILED: see $build/fuzz_$name.log and $artifacts" >&2
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ *DONE" \
    "$build/fuzz_$name.log" || true
done
exit $status
