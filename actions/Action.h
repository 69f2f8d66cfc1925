// An action: a named, timed script one unit plays, read from an action file
// and never changed afterwards (only the per-unit progress of its events).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actions/ActionEvent.h"

namespace Tessary::ActionEngine {

class Action {
public:
    std::string ID;
    std::string Name;
    bool NameIsNull = false;  // "Name": null in the file
    std::string Desc;
    bool CanMove = false, CanRotate = false, CanHurt = false, CanHit = true, IgnoreGravity = false,
         FaceTarget = false, IsGod = false;
    int32_t Level = 0;
    EActionState ActionStatus = EActionState::Idle;
    int32_t TotalTime = 0;  // milliseconds
    std::string DefaultAction;
    std::vector<std::unique_ptr<ActionEvent>> EventList;
    std::vector<std::unique_ptr<ActionEvent>> InterruptList;
    std::vector<std::unique_ptr<ActionEvent>> ExitList;

    std::string DebugName() const { return Name; }

    // Reads the action's keys, then "Events", "Interrupts" and (when present)
    // "ExitDefs". A failing event is logged with the action and rethrown.
    void Deserialize(const Json* json);
    // Sorts the lists as the writer does ("Events" and "ExitDefs" by time,
    // "Interrupts" by track index), then writes the action object.
    void Serialize(JsonWriter& writer);
    std::string SerializeToText();
    // Sorts all three lists by track index.
    void ForceSort();
};

}  // namespace Tessary::ActionEngine
