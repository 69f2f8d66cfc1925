#!/bin/sh
# A new player's first battle, guided by the tutorial, headless and with the
# mouse only. Its first lesson holds the battle while its tip shows and the
# finger points from the first card to cell 3,3: the card goes there, and the
# tip goes with the drop. The gear-wheel lesson follows: the battle holds
# under its tip until a tap on its button. A second archer card dropped on the
# first tower merges it, which gives a free archer beside it (3,4) and starts
# the merge lesson: the free archer goes onto the merged one (level 2). The
# card-pick lesson waits over the first pick between waves; a tap on the
# pointed card takes it. More cards round the source wheel win the level with
# two stars or more and no advertisement (no revive, none watched). The
# save then holds every lesson of the first battle as finished, and a second
# start with that save enters a battle (from the start button) where no lesson
# of the first battle shows and a merge gives no free tower.
# Usage: level_one_taught.sh GAME SAVE
set -e
game="$1"; save="$2"
rm -f "$save"
card="75,875"                      # the first card of the hand (archer)
. "$(dirname "$0")/mouse_player.sh"
ok="447,717"                       # the button of a battle lesson's tip
fail() { echo "$out" | grep -v '^build\|^/lib\|^\./build' | grep -E "Teach|UICard|UIGamePlayPage|BattleTeach|GameMode_GamePlay|Error" | tail -40; echo "$1"; exit 1; }
has() { echo "$out" | grep -q "$1" || fail "no line: $1"; }
hasnt() { ! echo "$out" | grep -q "$1" || fail "a line that must not be there: $1"; }

# The first lesson, the gear-wheel lesson, then the merge by a second card
# and the merge lesson.
args="--drag $card>$(cell 3 3)@205 --tap $ok@360"
args="$args --drag $card>$(cell 3 3)@400"
args="$args --drag $(cell 3 4)>$(cell 3 3)@450"
# Cards and picks until frame 15500, after the last wave's pick and before
# the win (about frame 16500), so no tap falls on the settlement page; a
# too-dear card's advertisement is turned down.
refuse_ads=1 play_until=15500 play_waves
out=$("$game" --headless --seed 1 --save "$save" --frames 18000 $args 2>&1)
for lesson in Teach_FirstTower Teach_GearWheel Teach_Merge Teach_GachaCard; do
    has "\[Teach\] tutorial $lesson started"
    has "\[Teach\] tutorial $lesson state 100"
done
has "\[UICard\] merged a card into Tower_Archer at level 1"
has "\[BattleTeach\] free Tower_Archer at level 1 on cell 3,4 beside 3,3"
has "\[UIGamePlayPage\] merged Tower_Archer to level 2 on cell 3,3"
has "\[GameMode_GamePlay\] battle won"
# Won as the tips teach it, without an advertisement: no revive offered, no
# advertisement watched (a watched one logs 观看视频成功; a too-dear card's
# offer is turned down).
hasnt "\[UI_RevivePage\] out of lives"
hasnt "观看视频成功"
[ "$(echo "$out" | grep -c '\[BattleTeach\] free')" -eq 1 ] || fail "more than one free tower"
# The lessons follow one another: the gear lesson after the first, the merge
# lesson after the gear lesson.
line_of() { echo "$out" | grep -n "$1" | head -1 | cut -d: -f1; }
[ "$(line_of "tutorial Teach_FirstTower state 100")" -lt "$(line_of "tutorial Teach_GearWheel started")" ] ||
    fail "the gear lesson started before the first one ended"
[ "$(line_of "tutorial Teach_GearWheel state 100")" -lt "$(line_of "tutorial Teach_Merge started")" ] ||
    fail "the merge lesson started before the gear lesson ended"

# The save file holds the finished lessons.
if command -v sqlite3 >/dev/null 2>&1; then
    teach=$(sqlite3 "$save" "select value from kv where key = 'TeachData'")
    for id in 1 2 3 4; do
        echo "$teach" | grep -q "\"$id\":100" || { echo "TeachData: $teach"; echo "lesson $id not saved as finished"; exit 1; }
    done
    # At least two stars: half the lives or more were left.
    stars=$(sqlite3 "$save" "select value from kv where key = 'GameData'" | python3 -c 'import json,sys; print(json.load(sys.stdin)["levelStars"][1])')
    [ "$stars" -ge 2 ] || { echo "level 1 won with $stars stars"; exit 1; }
fi

# A second start with the same save: the main menu, then a battle from the
# start button, where a card merged into a placed archer gives no free tower.
args2="--tap 270,795@300 --place-tower 1001@3,3 --drag $card>$(cell 3 3)@700"
out=$("$game" --headless --seed 2 --save "$save" --frames 1500 $args2 2>&1)
hasnt "\[GameMode_GamePlay\] first battle"
has "\[UICard\] merged a card into Tower_Archer at level 1"
hasnt "\[Teach\] tutorial Teach_FirstTower started"
hasnt "\[Teach\] tutorial Teach_Merge started"
hasnt "\[Teach\] tutorial Teach_GachaCard started"
hasnt "\[Teach\] tutorial Teach_GearWheel started"
hasnt "\[BattleTeach\] free"
echo "level 1 taught and won; the second start shows no lesson of it"
