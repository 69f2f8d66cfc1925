// Installs the battle for the game: the board's and the units' types, the
// battle game mode and the battle screen's types for templates, and the
// battle side of the progress snapshot. Idempotent.
#pragma once

class IProgressBattle;

struct BattleFlowInstall {
    static void Install();
    // The battle's snapshot interface installed into the player library.
    static IProgressBattle& ProgressBattle();
};
