/*
 * Finds a target for a unit at intervals and hands the attack to a pooled state, whose start sets
 * the attackTime that holds back the next search.
 */
#include "battle/board/UnitHold.h"

#include "battle/board/BattleUtil.h"
#include "engine/core/Time.h"

bool UnitHold::Update(ActorFsmMgr_cmpt<BattleActor>& mgr) {
    BattleActor* unit = mgr.Owner();
    if (!unit) return false;
    const float now = engine::Time::time();
    if (now < unit->attackTime || now - searchTime < kSearchInterval) return false;
    // Stamped before the search, so a search that finds nobody also waits out the interval.
    searchTime = now;
    const float range = unit->attackRange();
    BattleActor* target = unit->attackTargetUnit.Actor();
    if (!target || !BattleUtil::ActorInRange(unit->Position(), *target, range)) {
        target = BattleUtil::FindNearestEnemy(unit->Position(), range, BattleUtil::GetEnemyUnits(*unit),
                                              static_cast<const BattleUtil::ExcludeSet*>(nullptr));
        // Both target fields change together, and both are cleared when nobody is in range.
        unit->attackTargetUnit = target ? BattleActorUnit(target) : BattleActorUnit{};
        unit->attackTarget = target;
    }
    if (!target) return false;
    std::unique_ptr<UnitAttackFSM> attack = Quarn::StaticSimplePool::GetPool<UnitAttackFSM>().Get();
    attack->Init(unit->attackTargetUnit);
    mgr.ChangeFSM(std::move(attack), E_FsmInterruptPriority::Always);
    return false;
}

void UnitAttackFSM::Start(ActorFsmMgr_cmpt<BattleActor>& mgr) {
    // At time 10 with interval 1.5, UnitHold::Update holds off until 11.5.
    if (BattleActor* unit = mgr.Owner()) unit->attackTime = engine::Time::time() + unit->attackInterval();
}
