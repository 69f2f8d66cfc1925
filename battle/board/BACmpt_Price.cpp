/*
 * Sets the selling share when the unit is initialised: 1 first, then the RecycleFactor of the
 * tower row matching the unit's config id.
 */
#include "battle/board/BACmpt_Price.h"

#include "config/records/TowerConfig.h"
#include "config/records/UnitConfig.h"
#include "framework/core/DataTableModule.h"

void BACmpt_Price::OnInitEnd() {
    recycleFactor = 1.0f;
    const BattleActor* unit = Owner();
    const auto* tables = DataTableModule::Tables();
    if (!unit || !unit->config || !tables) return;
    if (const cfg::TowerConfig* row = tables->TblTower.GetOrDefault(unit->config->Id)) recycleFactor = row->RecycleFactor;
}
