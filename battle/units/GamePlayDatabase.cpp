/*
 * Stores the pass and the crystals, and announces crystal changes as differences.
 */
#include "battle/units/GamePlayDatabase.h"

#include "config/tables/Tables.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"

void GamePlayDatabase::SetPassID(int32_t value) {
    if (value == passID) return;
    // Stored before the crystals change, so a listener of that broadcast already reads the new
    // pass.
    passID = value;
    const cfg::Tables* tables = DataTableModule::Tables();
    const cfg::PassConfig* pass = tables ? tables->TblPass.GetOrDefault(value) : nullptr;
    SetCrystalNumber(pass ? pass->CrystalNumber : 0);
}

void GamePlayDatabase::SetCrystalNumber(int32_t value) {
    if (value == crystalNumber) return;
    const int32_t old = crystalNumber;
    crystalNumber = value;
    // Going from 50 to 30 sends -20; the new count is already stored.
    EventModule::BroadCast<E_GameEvent::RespondCrystalNumberChanged>(value - old);
}
