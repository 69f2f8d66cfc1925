/*
 * Reads, writes, copies and edits the data of an interrupt event, and gives event data a fallback
 * debug name. Deserialize fills the plain fields, then builds each condition through Add and lets
 * it read its own keys. Serialize writes the same keys, so the two must change together. The
 * object owns its conditions, which is why copies get clones instead of shared pointers.
 */
#include "actions/IEventData.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "framework/core/Actor.h"

namespace Tessary::ActionEngine {

// typeid on a polymorphic object gives the run-time class, so derived kinds get their own name
// without overriding this.
std::string IEventData::DebugName() const { return "Tessary.ActionEngine." + engine::ShortTypeName(typeid(*this)); }

void ActionInterrupt::Deserialize(const Json* json) {
    InterruptName = JsonHelper::ReadString(JsonHelper::Require(json, "InterruptName")).value_or("");
    ActionID = JsonHelper::ReadString(JsonHelper::Require(json, "ActionID")).value_or("");
    Enabled = JsonHelper::ReadBool(JsonHelper::Require(json, "Enabled"));
    CheckAllCondition = JsonHelper::ReadBool(JsonHelper::Require(json, "CheckAllCondition"));
    BindActiveSkillReleaseId = JsonHelper::ReadBoolOrDefault(json, "mBindActiveSkillId");
    ActiveSkillReleaseId = JsonHelper::ReadIntOrDefault(json, "mActiveSkillId");
    // Cleared before the null check, so rereading into a used object leaves no old conditions even
    // when the list is null.
    ConditionList.clear();
    const Json* conditions = JsonHelper::Require(json, "Conditions");
    if (!conditions) return;
    if (!conditions->is_array()) throw JsonReadError("\"Conditions\" must be a list");
    for (const Json& c : *conditions) {
        auto type = JsonHelper::ReadEnum<EInterruptType>(JsonHelper::Require(&c, "InterruptType"));
        InterruptCondition* condition = Add(type);
        // Add has already logged and appended nothing; the throw leaves the fields above
        // overwritten.
        if (!condition) throw JsonReadError("unknown interrupt condition type " + EnumName(type));
        condition->Deserialize(&c);
    }
}

void ActionInterrupt::Serialize(JsonWriter& writer) const {
    JsonHelper::WriteProperty(writer, "InterruptName", InterruptName);
    JsonHelper::WriteProperty(writer, "ActionID", ActionID);
    JsonHelper::WriteProperty(writer, "Enabled", Enabled);
    JsonHelper::WriteProperty(writer, "CheckAllCondition", CheckAllCondition);
    JsonHelper::WriteProperty(writer, "mBindActiveSkillId", BindActiveSkillReleaseId);
    JsonHelper::WriteProperty(writer, "mActiveSkillId", ActiveSkillReleaseId);
    writer.WritePropertyName("Conditions");
    writer.WriteArrayStart();
    for (const auto& c : ConditionList) {
        writer.WriteObjectStart();
        // The type sits in the condition's own object, because the reader picks the class from it
        // before the condition reads its keys.
        JsonHelper::WriteEnum(writer, "InterruptType", c->InterruptType());
        c->Serialize(writer);
        writer.WriteObjectEnd();
    }
    writer.WriteArrayEnd();
}

std::unique_ptr<IEventData> ActionInterrupt::Clone() const {
    auto copy = std::make_unique<ActionInterrupt>();
    // CopyFrom leaves out the name and both targets, so they follow here; m_actor is not copied,
    // and the copy needs its own Init.
    copy->CopyFrom(*this);
    copy->InterruptName = InterruptName;
    copy->ActionID = ActionID;
    copy->m_overrideActionId = m_overrideActionId;
    return copy;
}

InterruptCondition* ActionInterrupt::Add(EInterruptType type) {
    if (type != EInterruptType::EIT_AlwayTRUE) {
        engine::Log::Error("未知的打断条件类型!：" + EnumName(type));
        return nullptr;
    }
    // The list owns the condition. The returned pointer survives growth of the vector, since only
    // the unique_ptr moves, but not Del or DelAll.
    ConditionList.push_back(std::make_unique<CheckAlwaysTrue>());
    return ConditionList.back().get();
}

void ActionInterrupt::Del(InterruptCondition* condition) {
    std::erase_if(ConditionList, [&](const auto& c) { return c.get() == condition; });
}

void ActionInterrupt::CopyFrom(const ActionInterrupt& other) {
    Enabled = other.Enabled;
    CheckAllCondition = other.CheckAllCondition;
    BindActiveSkillReleaseId = other.BindActiveSkillReleaseId;
    ActiveSkillReleaseId = other.ActiveSkillReleaseId;
    ConditionList.clear();
    for (const auto& c : other.ConditionList) ConditionList.push_back(c->Clone());
}

void ActionInterrupt::Init(::Actor* playerActor) { m_actor = playerActor; }
::Actor* ActionInterrupt::checkedActor() const { return m_actor.Get(); }

const std::string& ActionInterrupt::GetJumpToActionId() const {
    return BindActiveSkillReleaseId ? m_overrideActionId : ActionID;
}

}  // namespace Tessary::ActionEngine
