// The order queue and state machine of a battle unit, with the freezing-time
// rule (while freezing time is on, enemy units stand still and the player's
// side keeps running), and the unit states of this library: death and the
// inert state.
#pragma once

#include "battle/units/ActorFsm.h"
#include "battle/units/BattleActor.h"

class UnitFsmMgr_cmpt : public ActorFsmMgr_cmpt<BattleActor> {
public:
    UnitFsmMgr_cmpt() = default;
    UnitFsmMgr_cmpt(const UnitFsmMgr_cmpt& o) : ActorFsmMgr_cmpt<BattleActor>(o) {}

    bool freezingTime = false;

    void OnInitEnd() override;
    void OnRelease() override;
    void OnUpdate(float delta) override;
    // A broadcast that began before the unit's release still reaches it:
    // a released manager ignores it, so its pooled object starts unheld.
    // An enemy unit held by it wears its ice shell (the template's child
    // "IceShell") until the freeze ends.
    void OnFreezingTime(bool freezing);
    static constexpr const char* kIceShell = "IceShell";

private:
    void ShowIceShell(bool on);
};

// Plays the death feedback, announces BattleActorDead and destroys the unit,
// all when it starts; nothing can replace it.
class UnitDeathFSM : public ActorFSM<BattleActor> {
public:
    float _destroyTimer = 0.0f;
    E_FsmInterruptPriority InterruptPriorityType() const override { return E_FsmInterruptPriority::Never; }
    void Start(ActorFsmMgr_cmpt<BattleActor>& mgr) override;
    bool Update(ActorFsmMgr_cmpt<BattleActor>&, float) override { return false; }
};

// Never finishes: the unit's queue is never worked again.
class UnitNoneFSM : public ActorFSM<BattleActor> {
public:
    bool Update(ActorFsmMgr_cmpt<BattleActor>&, float) override { return false; }
};
