/*
 * Connects the buff code to the rest of the battle at start-up. Install first installs the board,
 * then registers the unit container and the battle-wide system as engine component types and ties
 * the container to its unit slot. After that it fills three neighbour tables with lambdas: effects
 * use one to reach the visual effects, units use another to reach their buff container, and
 * loading uses the third to preload the buff list. The unit lambdas do nothing when a unit has no
 * buff container.
 */
#include "battle/buffs/BattleBuffsInstall.h"

#include "battle/board/BattleBoardInstall.h"
#include "battle/board/BattleSys_VFX.h"
#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BattleSys_Buff.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/buffs/Effects.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/loading/LoadingNeighbours.h"

void BattleBuffsInstall::Install() {
    BattleBoardInstall::Install();
    // Limits the reset hook to one registration per process. The rest of Install runs on every
    // call and assigns the same lambdas again.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        engine::Engine::AddResetHook("battle_buffs", [] { BuffNeighbours::Reset(); });
    }
    engine::RegisterComponentType<ActorCmpt_Buff>("ActorCmpt_Buff");
    engine::RegisterComponentType<BattleSys_Buff>("BattleSys_Buff");
    BattleActorComponentSlots::Register(E_UnitComponentSlot::ActorCmpt_Buff,
                                        &AttachUnitComponent<ActorCmpt_Buff, &BattleActor::buffCmpt>);
    // The buff effects' visual effects: attached to the unit through the
    // battle's effect spawner, which keeps them (no object comes back).
    auto& b = BuffNeighbours::Get();
    // Callers get null even when the effect was spawned, so a null result doesn't mean failure.
    // AutoRecycle is off, and the life time comes from killTime.
    b.spawnFx = [](BattleActor& u, const std::string& res, float killTime) -> engine::Object* {
        BattleSys_VFX* vfx = BattleSys_VFX::Instance();
        if (!vfx) return nullptr;
        VFXSpawnArgs args;
        args.ResPath = res;
        args.Position = u.Position();
        args.parentGUID = u.GUID();
        args.Scale = 1.0f;
        args.AutoRecycle = false;
        args.LastTime = killTime;
        args.vfxType = E_VFXType::None;
        vfx->SpawnFx(args);
        return nullptr;
    };
    // Accepts either the effect actor itself or a game object that carries one as a component;
    // anything else is ignored.
    b.recycleFx = [](engine::Object* fx) {
        BattleSys_VFX* vfx = BattleSys_VFX::Instance();
        Actor_VFX* a = dynamic_cast<Actor_VFX*>(fx);
        if (!a)
            if (auto* go = dynamic_cast<engine::GameObject*>(fx)) a = go->GetComponent<Actor_VFX>();
        if (vfx && a) vfx->RecycleFx(a, 0.0f);
    };
    b.removeVfx = [](BattleActor& u, const std::string& res) {
        if (u.vfxCmpt) u.vfxCmpt->RemoveVFX(res);
    };
    auto& n = BattleUnitsNeighbours::Get();
    // Passes 0 as the dot damage; addBuffWithDot below is the variant that carries a total.
    n.addBuff = [](BattleActor& u, const std::string& id, int layers) {
        if (u.buffCmpt) u.buffCmpt->AddBuff(id, layers, 0);
    };
    n.removeBuff = [](BattleActor& u, const std::string& id, int layers) {
        if (u.buffCmpt) u.buffCmpt->RemoveBuff(id, layers);
    };
    n.addBuffWithDot = [](BattleActor& u, const std::string& id, int layers, int dot) {
        if (u.buffCmpt) u.buffCmpt->AddBuff(id, layers, dot);
    };
    n.onSkillRelease = [](BattleActor& u) {
        if (u.buffCmpt) u.buffCmpt->ActiveTrigger(E_ActionTriggerType::OnSkillRelease, nullptr, nullptr);
    };
    n.fireBuffTrigger = [](BattleActor& u, E_ActionTriggerType trigger, BattleActor* target) {
        if (u.buffCmpt) u.buffCmpt->ActiveTrigger(trigger, target, nullptr);
    };
    // Appends to `out` without clearing it, so the caller decides whether earlier entries stay.
    // Tag effects of other kinds are skipped.
    n.getTagEffects = [](const BattleActor& u, std::vector<BattleUnitsNeighbours::TagDamageBonus>& out) {
        if (!u.buffCmpt) return;
        // Straight from the container's list (every hit asks): no list of its own.
        for (const TagEffectBase* e : u.buffCmpt->TagEffects())
            if (auto* t = dynamic_cast<const TagEffect_ChangeDmgByTag*>(e))
                out.push_back({t->tag, t->fixedAdditionDamage, t->rateAdditionDamage});
    };
    LoadingNeighbours::Get().prewarmBuffs = [](std::function<void()> done, std::function<void(const std::string&)> failed) {
        BuffUtil::PrewarmBuff(std::move(done), std::move(failed));
    };
}
