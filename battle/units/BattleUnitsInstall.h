// Registers the unit library's component types for templates and its unit
// components for BattleActor::InitComponent. Idempotent; the game calls it
// once at start-up, tests before they build units.
#pragma once

struct BattleUnitsInstall {
    static void Install();
};
