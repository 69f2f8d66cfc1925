#include "battle/combat/BattleCombatInstall.h"

#include "battle/board/BattleBoardInstall.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/ConfigBullet.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/combat/EmitterGroup.h"
#include "battle/combat/EmitterInEditor.h"
#include "battle/combat/UnitInspection.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/loading/LoadingNeighbours.h"

void BattleCombatInstall::InstallConfigBulletHooks() {
    // Blackboard vectors and the Owner object of a buff on a config bullet.
    BattleUnitsNeighbours::Get().bulletPlacement =
        [](const Actor& a) -> std::optional<BattleUnitsNeighbours::BulletPlacement> {
        auto* b = dynamic_cast<const Actor_Bullet*>(&a);
        if (!b) return std::nullopt;
        return BattleUnitsNeighbours::BulletPlacement{b->transform()->position(), b->transform()->eulerAngles(),
                                                      b->Owner()};
    };
    BuffNeighbours::Get().destroyBullet = [](Actor& a) {
        auto* b = dynamic_cast<Actor_Bullet*>(&a);
        if (!b) return false;
        if (BattleSys_Bullet* sys = BattleSys_Bullet::Instance()) sys->DestroyBullet(b);
        return true;
    };
}

void BattleCombatInstall::Install() {
    BattleBoardInstall::Install();
    using engine::RegisterComponentType;
    RegisterComponentType<EmitterGroup>("EmitterGroup");
    RegisterComponentType<Emitter>("Emitter");
    RegisterComponentType<BulletActor>("BulletActor");
    RegisterComponentType<BulletFsmMgr_cmpt>("BulletFsmMgr_cmpt");
    RegisterComponentType<Trigger2DBullet>("Trigger2DBullet");
    RegisterComponentType<BattleSys_BulletActor>("BattleSys_BulletActor");
    RegisterComponentType<Actor_Bullet>("Actor_Bullet");
    RegisterComponentType<BattleSys_Bullet>("BattleSys_Bullet");
    RegisterComponentType<ActorCmpt_Debug>("ActorCmpt_Debug");
    RegisterComponentType<ActorCmpt_Weapon>("ActorCmpt_Weapon");
    RegisterComponentType<WeaponSlot>("WeaponSlot");
    RegisterComponentType<EmitterInEditor>("EmitterInEditor");
    RegisterComponentType<BulletInEditor>("BulletInEditor");
    BattleActorComponentSlots::Register(E_UnitComponentSlot::ActorCmpt_Debug,
                                        &AttachUnitComponent<ActorCmpt_Debug, &BattleActor::debugCmpt>);
    InstallConfigBulletHooks();
    BattleUnitsNeighbours::Get().removeAllBullets = [](bool includeMines) { BulletUtil::RemoveAllBullect(includeMines); };
    LoadingNeighbours::Get().prewarmEmitters = [](std::function<void()> done) { EmitterUtil::Prewarm(std::move(done)); };
}
