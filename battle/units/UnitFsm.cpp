/*
 * Holds or steps a unit's state machine by a freeze flag, and carries out the unit's death. The
 * FreezingTime event sets the flag between OnInitEnd and OnRelease, and each OnUpdate reads it
 * before stepping the current state. The ice shell is switched along with the flag.
 */
#include "battle/units/UnitFsm.h"

#include "battle/units/BattleSys_Unit.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "foundation/AudioUtil.h"
#include "framework/events/EventModule.h"

void UnitFsmMgr_cmpt::OnInitEnd() {
    freezingTime = false;
    ShowIceShell(false);
    EventModule::AddListener<E_GameEvent::FreezingTime, &UnitFsmMgr_cmpt::OnFreezingTime>(this);
}

void UnitFsmMgr_cmpt::OnRelease() {
    ActorFsmMgr_cmpt<BattleActor>::OnRelease();
    EventModule::RemoveListener<E_GameEvent::FreezingTime, &UnitFsmMgr_cmpt::OnFreezingTime>(this);
    freezingTime = false;
    ShowIceShell(false);
}

void UnitFsmMgr_cmpt::OnFreezingTime(bool freezing) {
    if (!Inited()) return;
    freezingTime = freezing;
    ShowIceShell(freezing);
}

void UnitFsmMgr_cmpt::ShowIceShell(bool on) {
    BattleActor* unit = Owner();
    if (unit == nullptr) return;
    // For camp 0 this switches the shell off even when on is true; a unit without that child is
    // skipped.
    if (engine::Transform* shell = unit->transform()->Find(kIceShell))
        shell->gameObject()->SetActive(on && unit->campId != 0);
}

void UnitFsmMgr_cmpt::OnUpdate(float delta) {
    BattleActor* unit = Owner();
    // In a freeze, camp 0 gives true and camp 1 gives false, as does a missing owner.
    const bool runs = (unit && unit->campId == 0) || !freezingTime;
    if (runs) UpdateBase(delta);
    // Nothing to do until a state or an order comes: idle (most towers,
    // always), or in the inert state once it has been stepped (and so named).
    if (OrderCount() != 0) return;
    const Fsm* f = FSM();
    // An inert unit held by the freeze has runs false, so its pass stays awake until a later step.
    if (!f || (runs && typeid(*f) == typeid(UnitNoneFSM))) SetPassAwake(false);
}

void UnitDeathFSM::Start(ActorFsmMgr_cmpt<BattleActor>& mgr) {
    BattleActor* unit = mgr.Owner();
    if (!unit) return;
    unit->OnDead();
    _destroyTimer = 0.0f;
    EventModule::BroadCast<E_GameEvent::BattleActorDead>(unit);
    // Destruction comes after the broadcast, so listeners are told of the death before the
    // registry is asked to destroy the unit.
    if (BattleSys_Unit* registry = BattleSys_Unit::Instance()) registry->DestroyBattleActor(unit);
    VibrationUtil::Vibrate(false);
}
