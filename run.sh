#!/usr/bin/env bash
# Sets up, builds and plays the game in a window. Without a display the game
# says how to run headless (--headless --frames N) and stops. Extra
# arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target gear_defence
exec ./build/release/app/gear_defence "$@"
