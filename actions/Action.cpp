/*
 * Reads an action from JSON and writes it back, keeping its three event lists in the order a
 * player can step through. Reading takes ID and Name first, because the log for a failing event
 * quotes them. Writing sorts the lists in place before it emits them, so saving also changes the
 * object.
 */
#include "actions/Action.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Tessary::ActionEngine {

namespace {

// A value that is not a string comes back as its JSON text, so a TrackName of 7 gives "7" and the
// error log shows what the file holds.
std::string TextOrEmpty(const Json* element, std::string_view key) {
    const Json* v = JsonHelper::Child(element, key);
    if (!v) return {};
    return v->is_string() ? v->get<std::string>() : v->dump();
}

// Replaces the contents of out. When an element throws, the ones before it stay in out, so a
// failed read leaves the action half filled.
void ReadEvents(const Json* array, const char* key, Action& action, std::vector<std::unique_ptr<ActionEvent>>& out) {
    out.clear();
    if (!array) return;
    if (!array->is_array()) throw JsonReadError(std::string("\"") + key + "\" must be a list");
    for (const Json& element : *array) {
        auto evt = std::make_unique<ActionEvent>();
        try {
            evt->Deserialize(&element);
            // Needs no null check, because Deserialize throws when the event has no data object.
            evt->EventData()->OnInitEvent();
        } catch (const std::exception& e) {
            engine::Log::Error("Event 加载异常，检查配置是否正确:\n ActionID:" + action.ID + ",ActionName:" + action.Name +
                               ",TrackName:" + TextOrEmpty(&element, "TrackName") +
                               ",EventType:" + TextOrEmpty(&element, "EventType") + ",\n \n 异常信息: " + e.what() +
                               "，StackTrace: " + engine::CaptureStackTrace(1));
            throw;
        }
        out.push_back(std::move(evt));
    }
}

void WriteEvents(JsonWriter& w, const char* key, const std::vector<std::unique_ptr<ActionEvent>>& list) {
    w.WritePropertyName(key);
    w.WriteArrayStart();
    for (const auto& e : list) e->Serialize(w);
    w.WriteArrayEnd();
}

// Moves only the owning pointers: raw event pointers stay valid, but an index into the list may
// then mean another event. Equal keys keep no particular order.
void SortBy(std::vector<std::unique_ptr<ActionEvent>>& list, int32_t ActionEvent::*field) {
    std::sort(list.begin(), list.end(), [field](const auto& a, const auto& b) { return (*a).*field < (*b).*field; });
}

}  // namespace

void Action::Deserialize(const Json* json) {
    using H = JsonHelper;
    ID = H::ReadString(H::Require(json, "ID")).value_or("");
    auto name = H::ReadString(H::Require(json, "Name"));
    NameIsNull = !name.has_value();
    Name = name.value_or("");
    CanMove = H::ReadBool(H::Require(json, "CanMove"));
    CanRotate = H::ReadBool(H::Require(json, "CanRotate"));
    CanHurt = H::ReadBool(H::Require(json, "CanHurt"));
    CanHit = H::ReadBool(H::Require(json, "CanHit"));
    IgnoreGravity = H::ReadBool(H::Require(json, "IgnoreGravity"));
    FaceTarget = H::ReadBool(H::Require(json, "FaceTarget"));
    IsGod = H::ReadBool(H::Require(json, "IsGod"));
    Level = H::ReadInt(H::Require(json, "Level"));
    ActionStatus = H::ReadEnum<EActionState>(H::Require(json, "ActionStatus"));
    TotalTime = H::ReadInt(H::Require(json, "TotalTime"));
    // Milliseconds the action lasts: a negative length would end it before it began.
    if (TotalTime < 0) throw JsonReadError("\"TotalTime\" is " + std::to_string(TotalTime) + ": an action lasts 0 ms or more");
    DefaultAction = H::ReadString(H::Require(json, "DefaultAction")).value_or("");
    ReadEvents(H::Require(json, "Events"), "Events", *this, EventList);
    ReadEvents(H::Require(json, "Interrupts"), "Interrupts", *this, InterruptList);
    // Without the key ReadEvents is not called, so a reused Action would keep its old exit events.
    ExitList.clear();
    if (H::Has(json, "ExitDefs")) ReadEvents(H::Child(json, "ExitDefs"), "ExitDefs", *this, ExitList);
}

void Action::Serialize(JsonWriter& w) {
    using H = JsonHelper;
    w.WriteObjectStart();
    H::WriteProperty(w, "ID", ID);
    H::WriteProperty(w, "Name", Name);
    H::WriteProperty(w, "CanMove", CanMove);
    H::WriteProperty(w, "CanRotate", CanRotate);
    H::WriteProperty(w, "CanHurt", CanHurt);
    H::WriteProperty(w, "CanHit", CanHit);
    H::WriteProperty(w, "IgnoreGravity", IgnoreGravity);
    H::WriteProperty(w, "FaceTarget", FaceTarget);
    H::WriteProperty(w, "IsGod", IsGod);
    H::WriteProperty(w, "Level", Level);
    H::WriteEnum(w, "ActionStatus", ActionStatus);
    H::WriteProperty(w, "TotalTime", TotalTime);
    H::WriteProperty(w, "DefaultAction", DefaultAction);
    // A player stops firing at the first event not yet due, so with stored times 300, 100 the
    // second would wait until 300.
    SortBy(EventList, &ActionEvent::TriggerTime);
    WriteEvents(w, "Events", EventList);
    // The first interrupt that passes and has an existing target wins, so track order is priority.
    SortBy(InterruptList, &ActionEvent::TrackIndex);
    WriteEvents(w, "Interrupts", InterruptList);
    SortBy(ExitList, &ActionEvent::TriggerTime);
    WriteEvents(w, "ExitDefs", ExitList);
    w.WriteObjectEnd();
}

std::string Action::SerializeToText() {
    JsonWriter w;
    Serialize(w);
    return w.str();
}

// EventList may no longer be in time order afterwards; Serialize sorts it by time again.
void Action::ForceSort() {
    SortBy(EventList, &ActionEvent::TrackIndex);
    SortBy(InterruptList, &ActionEvent::TrackIndex);
    SortBy(ExitList, &ActionEvent::TrackIndex);
}

}  // namespace Tessary::ActionEngine
