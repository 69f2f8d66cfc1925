/*
 * Carries out the authored events on battle units. The factory gets a maker for each kind, and
 * each operation turns its owner into the battle unit with BattleUnitOf and leaves the battle
 * untouched when there is none. The kinds share state through the unit: BattlePursue stores
 * attackTarget, which BattleKillSelf reads and the monster's skill cast uses as well.
 */
#include "actions/battle/BattleEventKinds.h"

#include "actions/battle/AirplaneOwner.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleUtil.h"
#include "battle/board/MonsterMovement.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/QXActionComp.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/ui/ClipAnimation.h"

namespace Tessary::ActionEngine {

void BattleEventPlayAnim::Enter(Unit* unit) {
    // The authored values are checked before the unit, so an unsupported event is logged even when
    // its unit is gone. Only a zero cross-fade with EAT_Force plays.
    if (AnimCrossFadeDuration != 0.0f) {
        engine::Log::Error("暂不支持动画融合");
        return;
    }
    if (AnimType != EAnimType::EAT_Force) {
        engine::Log::Error("暂不支持其他类型");
        return;
    }
    BattleActor* actor = BattleUnitOf(unit);
    if (!actor) return;
    // The controller switches at once (no cross-fade); a view without one, or
    // without that state, plays nothing.
    if (auto* anim = dynamic_cast<engine::ClipAnimation*>(actor->Animator())) anim->Play(AnimName);
    // A null animator fails both casts and plays nothing.
    if (auto* anim = dynamic_cast<engine::Animator*>(actor->Animator())) anim->Play(AnimName);
}

void BattleEventPlayVFX::Execute(Unit* unit) {
    BattleActor* actor = BattleUnitOf(unit);
    if (!actor || !actor->transform()) return;
    // An empty name or a child that is not found falls back to the unit's own transform.
    engine::Transform* at = BindTransName.empty() ? nullptr : actor->transform()->Find(BindTransName);
    if (!at) at = actor->transform();
    VFXSpawnArgs args;
    args.ResPath = VFXRes;
    args.Position = at->position();
    args.Euler = at->eulerAngles();
    // A KillTime of -1 turns recycling off; with 2 the effect recycles and LastTime is 2.
    args.AutoRecycle = KillTime != -1.0f;
    args.LastTime = KillTime;
    if (VFXRes.empty()) return;
    // A bound receiver replaces the spawner rather than adding to it. With neither present the
    // request is dropped.
    if (BattleVFX::SpawnFx) {
        BattleVFX::SpawnFx(args);
    } else if (BattleSys_VFX* vfx = BattleSys_VFX::Instance()) {
        vfx->SpawnFx(args);
    }
}

void BattleSpawnBullet::Enter(Unit* unit) {
    BattleActor* actor = BattleUnitOf(unit);
    // The counter lives on the unit's action component, so it starts again from zero each time
    // such an event enters.
    if (actor && actor->actionCmpt) actor->actionCmpt->QXAction_FireTimes = 0;
}

void BattleAddBuff::Execute(Unit* unit) {
    BattleActor* actor = BattleUnitOf(unit);
    if (!actor) return;
    const BattleUnitsNeighbours& n = BattleUnitsNeighbours::Get();
    // Range and RepeatAdd play no part for the unit itself.
    if (Target == E_BuffTargetType::Self) {
        if (n.addBuff) n.addBuff(*actor, BuffId, 1);
        return;
    }
    // The battle's friend list is the unit's own camp (the unit included).
    const engine::Vector3 from = actor->Position();
    for (BattleActor* other : BattleUtil::GetFriendUnits(*actor)) {
        if (!GameUtils::IsAvailable(other)) continue;
        if (!GameUtils::CheckDistance2D(from, other->Position(), Range)) continue;
        // A friend who already has the buff is skipped so that the next one can get it: if the
        // first in range has it and the second has not, the second receives it. Without a bound
        // hasBuff nobody is skipped.
        if (!RepeatAdd && n.hasBuff && n.hasBuff(*other, BuffId)) continue;
        if (n.addBuff) n.addBuff(*other, BuffId, 1);
        // One friend per event, the first suitable one in list order, not the nearest.
        return;
    }
}

void BattlePursue::Update(Unit* unit, int) {
    BattleActor* actor = BattleUnitOf(unit);
    if (!actor) return;
    // Searches only while no target is stored, so a found one stays from update to update and a
    // failed search is repeated at the next.
    if (!actor->attackTarget.Get()) actor->attackTarget = BattleUtil::FindAttackTarget(*actor);
    // The move towards the target is the monster behaviour's, which does
    // nothing: the visible effect is the kept target.
    if (actor->attackTarget.Get()) MonsterFsmBehaviour::Move(*actor);
}

// Looks for no target itself: until something else, such as BattlePursue, has stored one, every
// update returns early. The kill has to stay the last statement, as the unit may be gone after it.
void BattleKillSelf::Update(Unit* unit, int) {
    BattleActor* actor = BattleUnitOf(unit);
    if (!actor) return;
    BattleActor* target = actor->attackTarget.Get();
    if (!target) return;
    if (!GameUtils::CheckDistance2D(actor->Position(), target->Position(), DashSpeed)) return;
    // Releases the unit (and ends this action) within the call.
    BattleUtil::Kill(actor, true);
}

// Each maker returns a new object, so two events of one kind do not share their fields.
void BattleEventKinds::Register() {
    EventDataFactory::Register(EEventDataType::EET_PlayAnim, [] { return std::make_unique<BattleEventPlayAnim>(); });
    EventDataFactory::Register(EEventDataType::EET_PlayEffect, [] { return std::make_unique<BattleEventPlayVFX>(); });
    EventDataFactory::Register(EEventDataType::EET_SpawnBullet, [] { return std::make_unique<BattleSpawnBullet>(); });
    EventDataFactory::Register(EEventDataType::EET_AddBuff, [] { return std::make_unique<BattleAddBuff>(); });
    EventDataFactory::Register(EEventDataType::EET_Pursue, [] { return std::make_unique<BattlePursue>(); });
    EventDataFactory::Register(EEventDataType::EET_KillSelf, [] { return std::make_unique<BattleKillSelf>(); });
}

}  // namespace Tessary::ActionEngine
