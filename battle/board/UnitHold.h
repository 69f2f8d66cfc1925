// A tower attack loop by orders, which nothing in the battle starts (towers
// fire through their emitter groups): the hold order keeps a tower on its
// spot, and once its attack time has passed, at most every 0.2 seconds, keeps
// its target while it is valid and within the attack range or else takes the
// nearest enemy within that range, and installs an attack state on it. The
// hold order never finishes. The attack state sets the next attack time
// (now + the attack interval) when it starts and ends on its first step.
#pragma once

#include <limits>

#include "battle/units/ActorFsm.h"
#include "battle/units/BattleActor.h"
#include "foundation/SimplePool.h"

class UnitHold : public ActorOrder<BattleActor>, public Quarn::IOnRelease {
public:
    static constexpr float kSearchInterval = 0.2f;

    // Engine time of the last search; none yet at first.
    float searchTime = -std::numeric_limits<float>::max();

    bool Update(ActorFsmMgr_cmpt<BattleActor>& mgr) override;
    void OnRelease() override { searchTime = -std::numeric_limits<float>::max(); }
};

class UnitAttackFSM : public ActorFSM<BattleActor>, public Quarn::IOnRelease {
public:
    BattleActorUnit target;
    float time = 0.0f;
    float duration = 0.0f;

    void Init(BattleActorUnit t) { target = t; }
    // The unit's next attack: now + its attack interval.
    void Start(ActorFsmMgr_cmpt<BattleActor>& mgr) override;
    void OnRelease() override {
        target = BattleActorUnit{};
        time = duration = 0.0f;
    }
};
