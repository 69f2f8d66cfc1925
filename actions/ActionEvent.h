// One timed entry of an action: where the editor placed it, when it fires,
// how long a duration event runs, and its data. Per-unit progress is kept in
// a map keyed by the unit's actor (its instance id).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "actions/IEventData.h"

class Actor;

namespace Tessary::ActionEngine {

struct ActorEventState {
    int32_t CurTime = 0;   // milliseconds since the event fired for the unit
    int32_t CurFrame = 0;  // CurTime / 16
};

class ActionEvent {
public:
    std::string TrackName;
    std::string GroupName;
    int32_t TrackIndex = 0;
    ETriggerType TriggerType = ETriggerType::Signal;
    int32_t TriggerTime = 0;
    int32_t Duration = 0;

    EEventDataType EventType() const { return m_eventType; }
    // Creates the data object of the type (nothing when the type is unchanged).
    void SetEventType(EEventDataType type);
    IEventData* EventData() const { return m_data.get(); }
    void SetEventData(std::unique_ptr<IEventData> data) { m_data = std::move(data); }
    std::string DebugName() const { return std::to_string(TrackIndex); }

    // Throws JsonReadError (or what the data kind throws).
    void Deserialize(const Json* json);
    void Serialize(JsonWriter& writer) const;
    std::unique_ptr<ActionEvent> Clone() const;
    void CopyTo(ActionEvent& evt) const;

    // Progress of one unit; a null actor logs "actor 是空的！".
    void InitActorState(::Actor* actor);
    void ReleaseActorState(::Actor* actor);
    void UpdateActorEventState(::Actor* actor, int deltaTime);
    bool IsEventInProgress(::Actor* actor) const;
    ActorEventState GetState(::Actor* actor) const;
    size_t ActorStateCount() const { return m_states.size(); }

private:
    EEventDataType m_eventType = EEventDataType::EET_None;
    std::unique_ptr<IEventData> m_data;
    std::unordered_map<int32_t, ActorEventState> m_states;  // by actor instance id
};

}  // namespace Tessary::ActionEngine
