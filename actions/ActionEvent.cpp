/*
 * Holds one event's schedule and data, and keeps a separate clock for each actor it runs on.
 * Reading picks the data object from the event type and then lets that object read its own part.
 * Because progress sits in a map and not in the event's fields, one event can serve several units
 * at once: InitActorState opens an entry, UpdateActorEventState advances it and ReleaseActorState
 * drops it.
 */
#include "actions/ActionEvent.h"

#include <algorithm>
#include <limits>

#include "actions/EventDataKinds.h"
#include "foundation/LogSystem.h"
#include "framework/core/Actor.h"

namespace Tessary::ActionEngine {

namespace {
// Needs a non-null actor; the callers return on null before they get here.
std::string ObjectName(::Actor* actor) {
    engine::GameObject* go = actor ? actor->gameObject() : nullptr;
    return go ? go->name() : actor->name();
}
}  // namespace

// A new type discards the old data object and its values, while an unchanged type keeps them.
void ActionEvent::SetEventType(EEventDataType type) {
    if (type == m_eventType) return;
    m_eventType = type;
    m_data = EventDataFactory::Create(type);
}

void ActionEvent::Deserialize(const Json* json) {
    using H = JsonHelper;
    TrackName = H::ReadString(H::Require(json, "TrackName")).value_or("");
    GroupName = H::ReadStringOrDefault(json, "GroupName");
    TrackIndex = H::ReadInt(H::Require(json, "TrackIndex"));
    TriggerType = H::ReadEnum<ETriggerType>(H::Require(json, "TriggerType"));
    TriggerTime = H::ReadInt(H::Require(json, "TriggerTime"));
    Duration = H::ReadInt(H::Require(json, "Duration"));
    // The type must be set before EventData is read, since it decides which object does the
    // reading. On a fresh event EET_None creates nothing, so the next line throws.
    SetEventType(H::ReadEnum<EEventDataType>(H::Require(json, "EventType")));
    if (!m_data) throw JsonReadError("the event type " + EnumName(m_eventType) + " has no data kind");
    m_data->Deserialize(H::Require(json, "EventData"));
}

void ActionEvent::Serialize(JsonWriter& w) const {
    w.WriteObjectStart();
    JsonHelper::WriteProperty(w, "TrackName", TrackName);
    JsonHelper::WriteProperty(w, "GroupName", GroupName);
    JsonHelper::WriteProperty(w, "TrackIndex", TrackIndex);
    JsonHelper::WriteEnum(w, "TriggerType", TriggerType);
    JsonHelper::WriteProperty(w, "TriggerTime", TriggerTime);
    JsonHelper::WriteProperty(w, "Duration", Duration);
    JsonHelper::WriteEnum(w, "EventType", m_eventType);
    w.WritePropertyName("EventData");
    w.WriteObjectStart();
    if (m_data) m_data->Serialize(w);
    w.WriteObjectEnd();
    w.WriteObjectEnd();
}

std::unique_ptr<ActionEvent> ActionEvent::Clone() const {
    auto e = std::make_unique<ActionEvent>();
    CopyTo(*e);
    return e;
}

// Deep copy of the schedule and data. Per-actor progress is not copied, and whatever progress evt
// already holds stays.
void ActionEvent::CopyTo(ActionEvent& evt) const {
    evt.TrackName = TrackName;
    evt.GroupName = GroupName;
    evt.TrackIndex = TrackIndex;
    evt.TriggerType = TriggerType;
    evt.TriggerTime = TriggerTime;
    evt.Duration = Duration;
    evt.m_eventType = m_eventType;
    evt.m_data = m_data ? m_data->Clone() : nullptr;
}

void ActionEvent::InitActorState(::Actor* actor) {
    if (!actor) {
        LogUtil::Error("actor 是空的！");
        return;
    }
    // emplace leaves an existing entry alone, so a second call logs an error and the old progress
    // runs on.
    if (!m_states.emplace(actor->GetInstanceID(), ActorEventState{}).second)
        LogUtil::Error("actor 已存在 actorEventStates 中，ActorName：" + ObjectName(actor));
}

void ActionEvent::ReleaseActorState(::Actor* actor) {
    if (!actor) {
        LogUtil::Error("actor 是空的！");
        return;
    }
    // Erasing an id that has no entry does nothing, so events that did not fire can be released
    // too.
    m_states.erase(actor->GetInstanceID());
}

void ActionEvent::UpdateActorEventState(::Actor* actor, int deltaTime) {
    if (!actor) {
        LogUtil::Error("actor 是空的！");
        return;
    }
    auto it = m_states.find(actor->GetInstanceID());
    if (it == m_states.end()) {
        LogUtil::Error("actor 不在 actorEventStates 中，ActorName：" + ObjectName(actor));
        return;
    }
    // Saturates rather than wrapping on absurd spans.
    int64_t t = static_cast<int64_t>(it->second.CurTime) + deltaTime;
    t = std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    it->second.CurTime = static_cast<int32_t>(t);
    // Whole frames of 16 ms, rounded toward zero: 100 ms gives frame 6.
    it->second.CurFrame = it->second.CurTime / 16;
}

bool ActionEvent::IsEventInProgress(::Actor* actor) const {
    if (!actor) {
        LogUtil::Error("actor 是空的！");
        return false;
    }
    auto it = m_states.find(actor->GetInstanceID());
    if (it == m_states.end()) {
        LogUtil::Error("actor 不在 actorEventStates 中，ActorName：" + ObjectName(actor));
        return false;
    }
    // The end is inclusive: with Duration 100 the event is still in progress at 100 and over at
    // 101.
    return it->second.CurTime <= Duration;
}

// Unlike the methods above, an unknown actor gives zeros without a log line.
ActorEventState ActionEvent::GetState(::Actor* actor) const {
    if (!actor) {
        LogUtil::Error("actor 是空的！");
        return {};
    }
    auto it = m_states.find(actor->GetInstanceID());
    return it == m_states.end() ? ActorEventState{} : it->second;
}

}  // namespace Tessary::ActionEngine
