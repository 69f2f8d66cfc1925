/*
 * Holds the one hook table, built on first use; Reset unbinds its hooks in place.
 */
#include "battle/units/BattleUnitsNeighbours.h"

BattleUnitsNeighbours& BattleUnitsNeighbours::Get() {
    static BattleUnitsNeighbours n;
    return n;
}

void BattleUnitsNeighbours::Reset() { Get() = BattleUnitsNeighbours{}; }
