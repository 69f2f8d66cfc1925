/*
 * Keeps a unit's view flags and broadcasts a change of the advertisement flag, with the unit as
 * argument.
 */
#include "battle/board/UnitViewStandIn.h"

#include "framework/events/EventModule.h"

void ActorCmpt_View::SetIsAD(bool value) {
    if (m_isAD == value) return;
    m_isAD = value;
    EventModule::BroadCast<E_GameEvent::ChangeTowerAD>(Owner());
}

void ActorCmpt_View::OnIniting() {
    // Written directly, so a reset broadcasts nothing.
    m_isAD = false;
    IsObstacle = IsSourceWheel = IsSourceAxis = false;
    ObstacleADDuration = 0.0f;
}
