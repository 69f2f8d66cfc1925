// The base of every event's data, the interrupt data and its conditions.
// Data objects belong to the shared action records: one object serves every
// unit that plays the action, and whatever differs per unit is keyed by the
// unit's actor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "actions/ActionTypes.h"
#include "actions/JsonHelper.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"

class Actor;

namespace Tessary::ActionEngine {

class ActionEvent;
class Unit;

class IProperty {
public:
    virtual ~IProperty() = default;
    virtual std::string DebugName() const = 0;
    // Reads the kind's own keys; throws JsonReadError.
    virtual void Deserialize(const Json* json) = 0;
    virtual void Serialize(JsonWriter& writer) const = 0;
};

class IEventData : public IProperty {
public:
    virtual EEventDataType EventType() const = 0;
    std::string DebugName() const override;

    virtual void OnInitEvent() {}
    virtual void OnInitActorState(ActionEvent& parentActionEvent) {}
    virtual void Execute(Unit* unit) {}
    virtual void Enter(Unit* unit) {}
    // deltaTime in milliseconds.
    virtual void Update(Unit* unit, int deltaTime) {}
    virtual void Exit(Unit* unit) {}
    virtual std::unique_ptr<IEventData> Clone() const = 0;
    virtual engine::Task<void> Load() { return engine::Task<void>::CompletedTask(); }
    virtual engine::Task<void> UnLoad() { return engine::Task<void>::CompletedTask(); }
};

class InterruptCondition : public IProperty {
public:
    virtual EInterruptType InterruptType() const = 0;
    virtual std::unique_ptr<InterruptCondition> Clone() const = 0;
    virtual bool CheckInterrupt(Unit* unit) = 0;
};

class CheckAlwaysTrue final : public InterruptCondition {
public:
    EInterruptType InterruptType() const override { return EInterruptType::EIT_AlwayTRUE; }
    std::unique_ptr<InterruptCondition> Clone() const override { return std::make_unique<CheckAlwaysTrue>(); }
    bool CheckInterrupt(Unit*) override { return true; }
    std::string DebugName() const override { return "默认开启"; }
    void Deserialize(const Json*) override {}
    void Serialize(JsonWriter&) const override {}
};

// The data of an interrupt event: when armed and its conditions pass, the
// player changes to the action named ActionID.
class ActionInterrupt final : public IEventData {
public:
    std::string InterruptName;
    std::string ActionID;
    bool Enabled = false;
    bool CheckAllCondition = false;
    bool BindActiveSkillReleaseId = false;
    int32_t ActiveSkillReleaseId = 0;
    std::vector<std::unique_ptr<InterruptCondition>> ConditionList;

    EEventDataType EventType() const override { return EEventDataType::EET_Interrupt; }
    std::string DebugName() const override { return InterruptName; }
    void Deserialize(const Json* json) override;
    void Serialize(JsonWriter& writer) const override;
    std::unique_ptr<IEventData> Clone() const override;

    // Appends a new condition of that type; an unknown type logs and answers null.
    InterruptCondition* Add(EInterruptType type);
    void Del(InterruptCondition* condition);
    void DelAll() { ConditionList.clear(); }
    // The flags, the skill fields and clones of the conditions (not the name or target).
    void CopyFrom(const ActionInterrupt& other);
    const std::string& GetJumpToActionId() const;
    void Init(::Actor* playerActor);
    // No skill-release tracking exists: never passes.
    bool CheckActiveSkillRelease() const { return false; }
    ::Actor* checkedActor() const;

private:
    engine::WeakRef<::Actor> m_actor;
    std::string m_overrideActionId;  // the skill-bound target; nothing sets it
};

}  // namespace Tessary::ActionEngine
