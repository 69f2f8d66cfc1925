#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and integration tests under
# the address and undefined-behaviour sanitizers, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
jobs=$(nproc)

if [ -f fuzz/CMakeLists.txt ] && command -v clang++ >/dev/null; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  ctest --preset fuzz -j "$jobs"
fi

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
