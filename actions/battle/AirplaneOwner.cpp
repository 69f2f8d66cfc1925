/*
 * Connects a battle unit to the action runtime. UnitActionPlayer forwards the battle's calls to an
 * ActionStatus built around an AirplaneOwner, and event code gets from that owner back to the unit
 * through BattleUnitOf.
 */
#include "actions/battle/AirplaneOwner.h"

#include "battle/units/BattleActor.h"

namespace Tessary::ActionEngine {

AirplaneOwner::AirplaneOwner(BattleActor* actor) : m_actor(actor) {
    UnitType = EUnitType::EUT_None;
}

::Actor* AirplaneOwner::GetActor() const { return m_actor.Get(); }

// Null, another kind of owner, and an owner that is disposed or whose unit is gone all answer
// null, so callers need one check.
BattleActor* BattleUnitOf(Unit* unit) {
    auto* owner = dynamic_cast<AirplaneOwner*>(unit);
    return owner ? owner->Actor() : nullptr;
}

UnitActionPlayer::UnitActionPlayer(BattleActor& unit)
    : m_status(std::make_shared<ActionStatus>(std::make_shared<AirplaneOwner>(&unit))) {}

// Each call holds the player: an event may release the unit, which drops this
// object, inside the call.
void UnitActionPlayer::Update(float seconds) {
    std::shared_ptr<ActionStatus> s = m_status;
    s->Update(seconds);
}

void UnitActionPlayer::FinishActiveAction() {
    std::shared_ptr<ActionStatus> s = m_status;
    s->ProcessActionFinish(0);
}

bool UnitActionPlayer::ChangeAction(const std::string& actionID) {
    std::shared_ptr<ActionStatus> s = m_status;
    return s->ChangeAction(actionID, 0, false, 0.0f);
}

std::string UnitActionPlayer::ActiveActionName() const {
    const Action* a = m_status->ActiveAction();
    return a ? a->Name : std::string();
}

// m_status itself is kept, so Status() still answers the disposed object; CastingPlayer tests
// Disposed() for this reason.
void UnitActionPlayer::ResetAndDispose() {
    std::shared_ptr<ActionStatus> s = m_status;
    s->Reset();
    s->Dispose();
}

}  // namespace Tessary::ActionEngine
