#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy on every source file of
# ours, two at a time, against the compile commands of a build directory:
#
#   tools/tidy.sh BUILD_DIR
#
# A file is checked again only when it, a header of ours or .clang-tidy
# has changed since it last came out clean (stamps in BUILD_DIR/tidy). Exits
# 1 when any file has findings, which it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:?usage: tools/tidy.sh BUILD_DIR}" && pwd)"
stamps="$build/tidy"
mkdir -p "$stamps"

# What every file's check depends on besides the file itself.
shared="$( (cat .clang-tidy; git ls-files '*.h' | sort | xargs cat) | sha1sum | cut -d' ' -f1)"

todo=()
while IFS= read -r file; do
  key="$( (echo "$shared"; cat "$file") | sha1sum | cut -d' ' -f1)"
  stamp="$stamps/$(echo "$file" | tr '/' '_').$key"
  [ -e "$stamp" ] || todo+=("$file")
done < <(git ls-files '*.cpp' | grep -v '^fuzz/\|^bench/')

[ ${#todo[@]} -eq 0 ] && { echo "tidy: every file clean"; exit 0; }
echo "tidy: checking ${#todo[@]} files"

status=0
check() {
  local file="$1"
  local out key
  key="$( (echo "$shared"; cat "$file") | sha1sum | cut -d' ' -f1)"
  if out="$(clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option "$file" 2>/dev/null)"; then
    rm -f "$stamps/$(echo "$file" | tr '/' '_')".*
    touch "$stamps/$(echo "$file" | tr '/' '_').$key"
  else
    printf '%s\n' "$out"
    return 1
  fi
}
export -f check
export build stamps shared
printf '%s\n' "${todo[@]}" | xargs -P 2 -I{} bash -c 'check "$@"' _ {} || status=1
exit $status
