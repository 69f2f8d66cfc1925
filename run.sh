#!/usr/bin/env bash
# Sets up, builds and plays the game. Opens a window when a display is
# available, otherwise runs headless. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target gear_defence
exec ./build/release/app/gear_defence "$@"
