// Installs the buffs: the buff container as a unit component, the hooks
// through which the units and the damage rules reach it, and the preload of
// the designer list "Buffs". Idempotent.
#pragma once

struct BattleBuffsInstall {
    static void Install();
};
