#!/bin/sh
# Plays level 1 with the mouse only: tower cards are dragged from the hand
# onto the cells round the source wheel (buying towers as the crystals allow,
# or taking the advertisement a too-dear drop offers), one placed archer is
# dragged onto another to merge them (and, as the merge lesson asks, the free
# archer that merge gives onto it), a tap closes the gear-wheel lesson's tip,
# further card drops merge into level-0 towers, and each pick between waves
# takes a card by taps (the first one where the card-pick lesson points). The
# run must end with the battle won.
#
# There is one mouse: a press while it is already down stands for a lost
# release and cancels the gesture under way, so no tap falls inside a drag
# (a drag holds the button from its frame to 10 frames later).
#
# Headless by default; with --window the same run plays in a window on a
# virtual display (xvfb-run; the test is skipped, exit code 77, without it),
# one fixed step a frame so the run stays the headless one, frame for frame.
# Usage: level_one_by_mouse.sh [--window] GAME SAVE [SCREENSHOT]
set -e
window=""
if [ "$1" = "--window" ]; then window=1; shift; fi
game="$1"; save="$2"; shot="$3"
rm -f "$save"
card="75,875"                      # the first card of the hand (an archer)
. "$(dirname "$0")/mouse_player.sh"
# A new player's first lesson: the first card goes onto the cell the lesson
# shows (3,3, beside the wheel on 2,3), and its tip goes with the drop; only
# that drop counts while the lesson runs. Then a second archer beside it,
# while the gear-wheel lesson lets the battle run a moment before its tip.
args="--drag $card>$(cell 3 3)@205 --drag $card>$(cell 3 4)@245"
# The placed archer on 3,4 is dragged onto the one on 3,3: a merge to level 1.
args="$args --drag $(cell 3 4)>$(cell 3 3)@285"
# A tap on the gear-wheel lesson's tip closes it; the first merge gave a free
# archer on 3,4, and the merge lesson that follows asks for it on the merged
# one (level 2).
args="$args --tap 270,690@340 --drag $(cell 3 4)>$(cell 3 3)@370"
play_waves
extra=""
[ -n "$shot" ] && extra="--screenshot $shot --screenshot-frame 9000"
if [ -n "$window" ]; then
    command -v xvfb-run >/dev/null 2>&1 || { echo "no xvfb-run: the window run is skipped"; exit 77; }
    out=$(xvfb-run -a -s "-screen 0 600x1000x24" "$game" --fixed-step --seed 1 --save "$save" --frames 14000 $args $extra 2>&1) ||
        { echo "$out" | grep -v '^build\|^/lib' | tail -40; echo "the window run failed"; exit 1; }
    echo "$out" | grep -q "Running in a window" || { echo "$out" | tail -20; echo "the run did not open a window"; exit 1; }
else
    out=$("$game" --headless --seed 1 --save "$save" --frames 14000 $args $extra 2>&1)
fi
echo "$out" | grep -q "\[GameMode_GamePlay\] battle won" || { echo "$out" | grep '^\[' | tail -30; echo "level 1 was not won"; exit 1; }
for what in "\[UICard\] bought Tower_Archer" "\[UIGamePlayPage\] merged Tower_Archer to level 1 on cell 3,3" \
            "\[UIGamePlayPage\] merged Tower_Archer to level 2 on cell 3,3" "\[UI_GachaPage_ThreeForOne\] took card"; do
    echo "$out" | grep -q "$what" || { echo "$out" | grep '^\[' | tail -30; echo "no line: $what"; exit 1; }
done
# Towers beyond the first two came from the hand's other cards.
[ "$(echo "$out" | grep -c '\[UICard\] bought')" -ge 3 ] || { echo "only two towers bought"; exit 1; }
echo "level 1 won with the mouse: $(echo "$out" | grep -c '\[UICard\] bought') towers bought," \
     "$(echo "$out" | grep -c 'merged') merges, $(echo "$out" | grep -c 'took card') cards taken"
