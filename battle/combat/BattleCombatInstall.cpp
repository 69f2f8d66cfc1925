#include "battle/combat/BattleCombatInstall.h"

#include "battle/board/BattleBoardInstall.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/combat/BACmpt_UpgradeAndCombine.h"
#include "battle/combat/CardGrantSystems.h"
#include "battle/combat/TowerModifierAccumulators.h"
#include "battle/combat/BattleSys_GainTower.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/combat/EmitterGroup.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/loading/LoadingNeighbours.h"

void BattleCombatInstall::Install() {
    BattleBoardInstall::Install();
    using engine::RegisterComponentType;
    RegisterComponentType<EmitterGroup>("EmitterGroup");
    RegisterComponentType<Emitter>("Emitter");
    RegisterComponentType<BulletActor>("BulletActor");
    RegisterComponentType<BulletFsmMgr_cmpt>("BulletFsmMgr_cmpt");
    RegisterComponentType<Trigger2DBullet>("Trigger2DBullet");
    RegisterComponentType<BattleSys_BulletActor>("BattleSys_BulletActor");
    // The tower modifier systems of the battle mode and the towers' stat synthesis.
    RegisterComponentType<BattleSys_TowerPropertyEvent>("BattleSys_TowerPropertyEvent");
    RegisterComponentType<BattleSys_TowerNumberEvent>("BattleSys_TowerNumberEvent");
    RegisterComponentType<BattleSys_TowerDistanceEvent>("BattleSys_TowerDistanceEvent");
    RegisterComponentType<BattleSys_TowerHierarchyNumberEvent>("BattleSys_TowerHierarchyNumberEvent");
    RegisterComponentType<BattleSys_WaveEvent>("BattleSys_WaveEvent");
    RegisterComponentType<BattleSys_TowerCombineEvent>("BattleSys_TowerCombineEvent");
    RegisterComponentType<BattleSys_AddCrystalEvent>("BattleSys_AddCrystalEvent");
    RegisterComponentType<BattleSys_PlayerLiveEvent>("BattleSys_PlayerLiveEvent");
    RegisterComponentType<BACmpt_UpgradeAndCombine>("BACmpt_UpgradeAndCombine");
    BattleActorComponentSlots::Register(
        E_UnitComponentSlot::BACmpt_UpgradeAndCombine,
        &AttachUnitComponent<BACmpt_UpgradeAndCombine, &BattleActor::upgradeAndCombineCmpt>);
    auto& towers = TowerNeighbours::Get();
    towers.onHierarchyValueChanged = [](BattleActor& u) {
        if (u.upgradeAndCombineCmpt) u.upgradeAndCombineCmpt->OnHierarchyValueChanged();
    };
    towers.syncWheelGain = [](BattleActor& u) {
        if (u.upgradeAndCombineCmpt) u.upgradeAndCombineCmpt->SyncWheelGain();
    };
    RegisterComponentType<BattleSys_GainTower>("BattleSys_GainTower");
    RegisterComponentType<BattleSys_Gacha>("BattleSys_Gacha");
    BattleUnitsNeighbours::Get().removeAllBullets = [](bool includeMines) { BulletUtil::RemoveAllBullect(includeMines); };
    LoadingNeighbours::Get().prewarmEmitters = [](std::function<void()> done, std::function<void(const std::string&)> failed) {
        EmitterUtil::Prewarm(std::move(done), std::move(failed));
    };
}
