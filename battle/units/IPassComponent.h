// The reset-per-level contract of the battle systems that keep what picked
// cards granted: a jump to another level and a restart of the level both
// return such a system to its battle-start state.
#pragma once

#include "framework/events/EventModule.h"

class IPassComponent {
public:
    virtual ~IPassComponent() = default;
    // JumpToLevel(passID) was broadcast.
    virtual void OnJumpToLevel(int passID) = 0;
    // RestartLevel was broadcast.
    virtual void RestartLevel() = 0;
};

namespace IPassComponentExtensions {

// Subscribes the pair to JumpToLevel and RestartLevel. The listeners are
// keyed by the IPassComponent object and its two members, so UnRegisterEvent
// with the same object removes exactly these two.
inline void RegisterEvent(IPassComponent* pass) {
    if (!pass) return;
    EventModule::AddListener<E_GameEvent::JumpToLevel, &IPassComponent::OnJumpToLevel>(pass);
    EventModule::AddListener<E_GameEvent::RestartLevel, &IPassComponent::RestartLevel>(pass);
}

inline void UnRegisterEvent(IPassComponent* pass) {
    if (!pass) return;
    EventModule::RemoveListener<E_GameEvent::JumpToLevel, &IPassComponent::OnJumpToLevel>(pass);
    EventModule::RemoveListener<E_GameEvent::RestartLevel, &IPassComponent::RestartLevel>(pass);
}

}  // namespace IPassComponentExtensions
