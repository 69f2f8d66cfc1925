#include "battle/combat/BattleCombatInstall.h"

#include "battle/board/BattleBoardInstall.h"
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
    RegisterComponentType<BattleSys_Gacha>("BattleSys_Gacha");
    BattleUnitsNeighbours::Get().removeAllBullets = [](bool includeMines) { BulletUtil::RemoveAllBullect(includeMines); };
    LoadingNeighbours::Get().prewarmEmitters = [](std::function<void()> done) { EmitterUtil::Prewarm(std::move(done)); };
}
