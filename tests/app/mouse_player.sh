# Shared by the level-1 mouse scripts (sourced): the cell helper and the play
# from frame 900 on. Every 25 frames two taps take a card of a pick (the
# middle card, where the card-pick lesson points, or the first; with no pick
# open they fall on the board and do nothing).
# Every 100 frames, after the taps (one mouse: a tap inside a drag would
# cancel it), a card of the hand (the four in turn) is dropped on the next
# cell of the ring round the wheel: a free cell buys it, a level-0 tower of
# its kind merges with it, a cell taken by another kind changes nothing. A
# card the crystals do not pay for offers an advertisement instead; with
# refuse_ads=1 the player turns it down (the advertisement page's "失败 Fail"
# button, 370,645, tapped once its page is up; with no page it falls below
# the board and does nothing).
cell() { echo "$((150 + 60 * $1)),$((600 - 60 * $2))"; }   # cell X,Y's centre in pixels
play_waves() {   # appends to $args
    ring="1,3 2,4 2,2 1,2 3,2 1,4 3,4"
    f=900
    i=0
    while [ $f -lt ${play_until:-14000} ]; do
        args="$args --tap 270,590@$f --tap 150,460@$((f + 12))"
        if [ $((f % 100)) -eq 0 ]; then
            c=$(echo $ring | cut -d' ' -f$(( (i % 7) + 1 )))
            x=${c%,*}; y=${c#*,}
            args="$args --drag $((75 + 130 * ((i + i / 7) % 4))),875>$(cell $x $y)@$((f + 14))"
            if [ "${refuse_ads:-0}" = 1 ]; then args="$args --tap 370,645@$((f + 45))"; fi
            i=$((i + 1))
        fi
        f=$((f + 25))
    done
}
