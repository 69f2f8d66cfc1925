#!/bin/sh
# Plays level 1 with the mouse only, headless: tower cards are dragged from
# the hand onto the cells round the source wheel (buying archers as the
# crystals allow), one placed archer is dragged onto another to merge them,
# further card drops merge into level-0 archers, and each pick between waves
# takes a card by taps (the first one while the card-pick lesson shows it).
# The run must end with the battle won.
# Usage: level_one_by_mouse.sh GAME SAVE [SCREENSHOT]
set -e
game="$1"; save="$2"; shot="$3"
rm -f "$save"
card="75,875"                      # the first card of the hand (archer)
cell() { echo "$((150 + 60 * $1)),$((600 - 60 * $2))"; }   # cell X,Y's centre in pixels
# A new player's first lesson: a tap closes its tip, then the first card goes
# onto the cell the lesson shows (3,3, beside the wheel); only that drop
# counts while the lesson runs.
args="--tap 270,740@150"
# Two archers beside the wheel before the first wave.
args="$args --drag $card>$(cell 3 3)@205 --drag $card>$(cell 3 4)@245"
# The placed archer on 3,4 is dragged onto the one on 3,3: a merge to level 1.
args="$args --drag $(cell 3 4)>$(cell 3 3)@285"
# Taps every 25 frames take a card of a pick (the board cell 2,0 below the
# middle card, then the first card); card drops fall in
# between, each trying the next cell of the ring (a cell taken or a card too
# dear changes nothing but the price of failure: none).
ring="1,3 2,4 2,2 1,2 3,2 1,4 3,4 2,4 1,3 2,2"
f=900
i=0
while [ $f -lt 14000 ]; do
    args="$args --tap 270,590@$f --tap 150,460@$((f + 12))"
    if [ $((f % 300)) -eq 0 ]; then
        set -- $ring
        n=$(( (i % 10) + 1 ))
        c=$(echo $ring | cut -d' ' -f$n)
        x=${c%,*}; y=${c#*,}
        args="$args --drag $card>$(cell $x $y)@$((f + 5))"
        i=$((i + 1))
    fi
    f=$((f + 25))
done
extra=""
[ -n "$shot" ] && extra="--screenshot $shot --screenshot-frame 9000"
out=$("$game" --headless --seed 1 --save "$save" --frames 14000 $args $extra 2>&1)
echo "$out" | grep -q "\[GameMode_GamePlay\] battle won" || { echo "$out" | grep -v '^build\|^/lib' | tail -30; echo "level 1 was not won"; exit 1; }
for what in "\[UICard\] bought Tower_Archer" "\[UICard\] merged a card" "\[UIGamePlayPage\] merged Tower_Archer to level 1 on cell 3,3"; do
    echo "$out" | grep -q "$what" || { echo "no line: $what"; exit 1; }
done
echo "level 1 won with the mouse: $(echo "$out" | grep -c '\[UICard\] bought') towers bought, $(echo "$out" | grep -c 'merged') merges"
