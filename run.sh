#!/usr/bin/env bash
# Builds Tirvane and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIRVANE_TESTS=OFF >/dev/null
cmake --build build
exec build/tirvane/tirvane "$@"
