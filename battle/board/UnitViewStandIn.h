// STAND-IN for the unit view (ActorCmpt_View: animations, hit flashes,
// advertisement bubbles, merge hints), which a later issue builds. It keeps
// only the flags the board and the battle flow set and read: the
// advertisement bubble, the obstacle and gear-piece marks and the obstacle's
// advertisement time. Changing IsAD broadcasts ChangeTowerAD. The real view
// replaces this file and keeps these names.
#pragma once

#include "battle/units/BattleActor.h"
#include "framework/core/ActorComponent.h"

class ActorCmpt_View : public ActorComponent<BattleActor> {
public:
    ActorCmpt_View() = default;
    ActorCmpt_View(const ActorCmpt_View& o) : ActorComponent<BattleActor>(o) {}

    bool IsAD() const { return m_isAD; }
    void SetIsAD(bool value);
    bool IsObstacle = false;
    bool IsSourceWheel = false;
    bool IsSourceAxis = false;
    float ObstacleADDuration = 0.0f;

    void OnIniting() override;
    void OnRelease() override { OnIniting(); }

    // The view of a unit, or none.
    static ActorCmpt_View* Of(const BattleActor* unit) { return unit ? unit->viewCmpt : nullptr; }

private:
    bool m_isAD = false;
};
