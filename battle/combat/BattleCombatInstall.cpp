/*
 * Connects the combat classes to lower-level code that calls them only through registries and
 * function slots. Component types are registered under string names, two BattleActor component
 * slots receive attach functions, and the bullet, buff, tower, unit and loading hooks receive
 * lambdas. Control later runs the other way: a caller fires a hook, and the lambda forwards to
 * BulletUtil, EmitterUtil, BattleSys_Bullet or the unit's own component. Install has to run before
 * those callers fire their hooks.
 */
#include "battle/combat/BattleCombatInstall.h"

#include "battle/board/BattleBoardInstall.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/combat/BACmpt_UpgradeAndCombine.h"
#include "battle/combat/CardGrantSystems.h"
#include "battle/combat/TowerModifierAccumulators.h"
#include "battle/combat/BattleSys_GainTower.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/BulletUtil.h"
#include "battle/combat/ConfigBullet.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/combat/EmitterGroup.h"
#include "battle/combat/EmitterInEditor.h"
#include "battle/combat/UnitInspection.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/loading/LoadingNeighbours.h"

// Only assigns hooks and registers no component type. The lambdas capture nothing, so they depend
// on no object's lifetime, and a second call just assigns the same behaviour again.
void BattleCombatInstall::InstallConfigBulletHooks() {
    // Blackboard vectors and the Owner object of a buff on a config bullet.
    BattleUnitsNeighbours::Get().bulletPlacement =
        [](const Actor& a) -> std::optional<BattleUnitsNeighbours::BulletPlacement> {
        // The hook accepts any Actor. The cast sorts out config bullets, and nullopt lets the
        // caller tell "not such a bullet" from a bullet standing at the origin.
        auto* b = dynamic_cast<const Actor_Bullet*>(&a);
        if (!b) return std::nullopt;
        return BattleUnitsNeighbours::BulletPlacement{b->transform()->position(), b->transform()->eulerAngles(),
                                                      b->Owner()};
    };
    BuffNeighbours::Get().destroyBullet = [](Actor& a) {
        // The result says whether the actor was a config bullet, not whether something was
        // destroyed: it is true even when no BattleSys_Bullet instance exists.
        auto* b = dynamic_cast<Actor_Bullet*>(&a);
        if (!b) return false;
        if (BattleSys_Bullet* sys = BattleSys_Bullet::Instance()) sys->DestroyBullet(b);
        return true;
    };
    // Area bullets: the contact tracker bound at launch, the hit step every
    // frame, the exits at the end.
    auto& rules = BattleSys_Bullet::rules();
    // rules is a reference to shared state, so these three steps apply to the bullet system as a
    // whole, not to one bullet. They belong together: a new area step has to fit between initArea
    // and endArea.
    rules.initArea = [](Actor_Bullet& b) { BulletUtil::InitArea(b); };
    rules.checkCollision = [](Actor_Bullet& b) { BulletUtil::CheckCollision(b); };
    rules.endArea = [](Actor_Bullet& b) { BulletUtil::EndArea(b); };
}

void BattleCombatInstall::Install() {
    // The board part goes first, so a hook that both parts assigned would end up with the combat
    // version.
    BattleBoardInstall::Install();
    using engine::RegisterComponentType;
    // The compiler does not compare the string with the class, so a renamed class needs a
    // deliberate decision about its string.
    RegisterComponentType<EmitterGroup>("EmitterGroup");
    RegisterComponentType<Emitter>("Emitter");
    RegisterComponentType<BulletActor>("BulletActor");
    RegisterComponentType<BulletFsmMgr_cmpt>("BulletFsmMgr_cmpt");
    RegisterComponentType<Trigger2DBullet>("Trigger2DBullet");
    RegisterComponentType<BattleSys_BulletActor>("BattleSys_BulletActor");
    RegisterComponentType<Actor_Bullet>("Actor_Bullet");
    RegisterComponentType<AreaTrigger>("AreaTrigger");
    RegisterComponentType<BattleSys_Bullet>("BattleSys_Bullet");
    RegisterComponentType<ActorCmpt_Debug>("ActorCmpt_Debug");
    RegisterComponentType<ActorCmpt_Weapon>("ActorCmpt_Weapon");
    RegisterComponentType<WeaponSlot>("WeaponSlot");
    RegisterComponentType<EmitterInEditor>("EmitterInEditor");
    RegisterComponentType<BulletInEditor>("BulletInEditor");
    // The slot value, the component class and the BattleActor member have to name the same
    // component; the slot value is not tied to the other two by the type system.
    BattleActorComponentSlots::Register(E_UnitComponentSlot::ActorCmpt_Debug,
                                        &AttachUnitComponent<ActorCmpt_Debug, &BattleActor::debugCmpt>);
    InstallConfigBulletHooks();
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
    // Units without the component are skipped. This hook also renews the base attack, while
    // syncWheelGain below only re-sums the properties.
    towers.onHierarchyValueChanged = [](BattleActor& u) {
        if (u.upgradeAndCombineCmpt) u.upgradeAndCombineCmpt->OnHierarchyValueChanged();
    };
    towers.syncWheelGain = [](BattleActor& u) {
        if (u.upgradeAndCombineCmpt) u.upgradeAndCombineCmpt->SyncWheelGain();
    };
    RegisterComponentType<BattleSys_GainTower>("BattleSys_GainTower");
    RegisterComponentType<BattleSys_Gacha>("BattleSys_Gacha");
    BattleUnitsNeighbours::Get().removeAllBullets = [](bool includeMines) { BulletUtil::RemoveAllBullect(includeMines); };
    // Both callbacks arrive by value and are moved on, so this lambda must not use them after the
    // call.
    LoadingNeighbours::Get().prewarmEmitters = [](std::function<void()> done, std::function<void(const std::string&)> failed) {
        EmitterUtil::Prewarm(std::move(done), std::move(failed));
    };
}
