#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and integration tests under
# the address and undefined-behaviour sanitizers, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
jobs=$(nproc)

if [ -n "$(find fuzz -name CMakeLists.txt 2>/dev/null | head -n 1)" ] && command -v clang++ >/dev/null; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  ctest --preset fuzz -j "$jobs"
fi

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
log=build/asan/ctest-output.log
status=0
ctest --preset asan -j "$jobs" 2>&1 | tee "$log" || status=$?
# Repeat CTest's summary so it is the closing line.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1
exit "$status"
