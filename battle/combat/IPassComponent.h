// The per-level reset contract of the battle systems: a level jump and a
// restart of the level both return the system to its battle-start state.
// RegisterEvent subscribes the two operations to JumpToLevel and
// RestartLevel; UnRegisterEvent removes both.
#pragma once

#include "framework/events/EventModule.h"

class IPassComponent {
public:
    virtual ~IPassComponent() = default;
    virtual void OnJumpToLevel(int passID) = 0;
    virtual void RestartLevel() = 0;
};

struct IPassComponentExtensions {
    static void RegisterEvent(IPassComponent* pass) {
        if (!pass) return;
        EventModule::AddListener<E_GameEvent::JumpToLevel, &IPassComponent::OnJumpToLevel>(pass);
        EventModule::AddListener<E_GameEvent::RestartLevel, &IPassComponent::RestartLevel>(pass);
    }
    static void UnRegisterEvent(IPassComponent* pass) {
        if (!pass) return;
        EventModule::RemoveListener<E_GameEvent::JumpToLevel, &IPassComponent::OnJumpToLevel>(pass);
        EventModule::RemoveListener<E_GameEvent::RestartLevel, &IPassComponent::RestartLevel>(pass);
    }
};
