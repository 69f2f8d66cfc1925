// Puts the player's sub-systems into the sub-system host's slots: the reward
// sub-system (first), the red dots, the tower collection and the drops
// (last). The game calls it once before start-up.
#pragma once

struct PlayerProgression {
    static void Install();
};
