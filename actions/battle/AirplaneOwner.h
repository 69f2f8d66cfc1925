// The action owner of a battle unit, and the unit's action player as
// QXActionComp drives it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "actions/ActionStatus.h"
#include "actions/Unit.h"
#include "battle/units/QXActionComp.h"
#include "engine/core/Object.h"

class BattleActor;

namespace Tessary::ActionEngine {

// A minimal owner carrying the battle unit (weakly: a released unit's owner
// answers no actor).
class AirplaneOwner : public Unit {
public:
    explicit AirplaneOwner(BattleActor* actor);
    BattleActor* Actor() const { return m_actor.Get(); }
    ::Actor* GetActor() const override;

protected:
    void OnOwnerDispose() override { m_actor.Reset(); }

private:
    engine::WeakRef<BattleActor> m_actor;
};

// The battle unit of an owner handed to an event operation (null when none).
BattleActor* BattleUnitOf(Unit* unit);

// The ActionStatus of one unit behind the battle's interface.
class UnitActionPlayer : public IUnitActionPlayer {
public:
    explicit UnitActionPlayer(BattleActor& unit);
    const std::string& ActionGroup() const override { return m_status->ActionGroup(); }
    void SetActionGroup(const std::string& group) override { m_status->SetActionGroup(group); }
    void Update(float seconds) override;
    bool HasActiveAction() const override { return !m_status->ActionIsEmpty(); }
    void FinishActiveAction() override;
    bool ChangeAction(const std::string& actionID) override;
    std::string ActiveActionName() const override;
    void ResetAndDispose() override;
    const std::shared_ptr<ActionStatus>& Status() const { return m_status; }

private:
    std::shared_ptr<ActionStatus> m_status;
};

}  // namespace Tessary::ActionEngine
