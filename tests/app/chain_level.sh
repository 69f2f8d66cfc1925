#!/bin/sh
# Plays level 11, the first of chapter 2, headless to its end: archers stand
# round its three source wheels, taps close the pick placeholder between
# waves. Its waves 3, 6 and 9 each send a monster chain (its bodies as the
# level's groups list them); the battle must be won, so every body is shot.
# Usage: chain_level.sh GAME SAVE [SCREENSHOT FRAME]
set -e
game="$1"; save="$2"; shot="$3"; frame="$4"
rm -f "$save"
args=""
for c in 0,1 1,1 2,1 0,2 2,2 0,3 1,3 2,3 6,3 7,3 7,2 6,1 7,1 2,9 3,9 4,9 2,8 4,8 2,7 4,7; do
    args="$args --place-tower 1001@$c"
done
f=600
while [ $f -lt 40000 ]; do args="$args --tap 270,590@$f"; f=$((f + 25)); done
extra=""
[ -n "$shot" ] && extra="--screenshot $shot --screenshot-frame ${frame:-9250}"
out=$("$game" --headless --seed 1 --save "$save" --level 11 --frames 40000 $args $extra 2>&1)
echo "$out" | grep -q "\[GameMode_GamePlay\] battle won" || { echo "$out" | grep '^\[' | tail -20; echo "level 11 was not won"; exit 1; }
# Three chains set off; victory needs every body down. The last
# chain's head follows its last body in the step after the victory, which
# the settlement page already holds, so two breaks are logged before it.
started=$(echo "$out" | grep -c "\[ZumaGroupFsm\] chain of Zuma_Head_Snake with [0-9]* bodies sets off" || true)
broken=$(echo "$out" | grep -c "\[ZumaGroupFsm\] chain of Zuma_Head_Snake broken" || true)
[ "$started" -eq 3 ] || { echo "$started chains set off, not 3"; exit 1; }
[ "$broken" -ge 2 ] || { echo "$broken chains broken before the victory, not 2"; exit 1; }
echo "level 11 won: 3 chains, $broken broken before the end, $(echo "$out" | grep -c "reached the road's end" || true) arrivals"
