// Registers the unit library's component types for templates and its unit
// components for BattleActor::InitComponent. Idempotent; the game calls it
// once at start-up, tests before they build units. It also hooks
// ResetForTests into the engine's reset, so each test starts with no battle
// record, blackboard or neighbour hooks left from another.
#pragma once

struct BattleUnitsInstall {
    static void Install();
    static void ResetForTests();
};
