// What a buff does, as designer data: a buff's asset (BuffConfigSO) lists
// action groups; a group binds one trigger to an ordered list of effects, and
// each effect may carry a condition that decides, when the trigger fires,
// whether the effect runs and whether it runs only once per buff. Assets are
// loaded once and shared by every buff made from them; the state they touch
// (the once-memory, the variable scope) lives in the Buff.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/units/BattleEnums.h"

class Actor;
class Buff;
class BattleActor;

// The object an effect or condition acts on (there is no member 2).
enum class E_ActionObjectType : int32_t { Self = 0, Other = 1, Owner = 3 };
std::string_view EnumName(E_ActionObjectType v);

// The record passed to every effect and condition.
struct ActionExecuteArgs {
    Actor* agent = nullptr;     // the carrier of the container that fired
    Buff* buff = nullptr;       // none in the OnBuffAdd and OnBuffRemove hooks
    Actor* target = nullptr;    // the other party of the trigger, or none
    Actor* castObj = nullptr;   // no source passes one
    // A saved battle's buff being brought back: one-shot effects are skipped.
    bool restoring = false;

    // Self: agent; Other: target; Owner: the owner unit of agent when agent
    // is a configuration bullet; anything else: none.
    Actor* GetObject(E_ActionObjectType objectType) const;
};

// The class name of an object for messages ("none" for no object).
std::string ClassNameOf(const Actor* o);

class ActionConditionBase {
public:
    virtual ~ActionConditionBase() = default;
    E_ActionObjectType targetType = E_ActionObjectType::Self;
    bool executeOnce = false;
    virtual bool CheckCondition(ActionExecuteArgs& args) const = 0;
    virtual std::string_view ConditionName() const = 0;
};

// Holds when the health ratio of its object lies within [min, max].
class Condition_CheckHP final : public ActionConditionBase {
public:
    float min = 0.0f;
    float max = 0.0f;
    bool CheckCondition(ActionExecuteArgs& args) const override;
    std::string_view ConditionName() const override { return "血量检查"; }
};

class EffectBase {
public:
    virtual ~EffectBase() = default;
    std::unique_ptr<ActionConditionBase> condition;
    E_ActionObjectType targetType = E_ActionObjectType::Self;

    virtual void Execute(ActionExecuteArgs& args) const = 0;
    virtual void OnBuffAdd(ActionExecuteArgs& args) const {}
    virtual void OnBuffRemove(ActionExecuteArgs& args) const {}
    // Whether the effect acts once on the battle's saved state (lives,
    // crystals, redraws, towers on the board): a restored battle already holds
    // its result, so a buff brought back from a save does not run it again.
    virtual bool OneShot() const { return false; }
    // The display name of the class (the last part of its menu entry).
    virtual std::string_view ActionName() const = 0;
    // The authoring menu entry ("" for a class that has none).
    virtual std::string_view MenuPath() const { return ""; }
    std::string_view ConditionName() const { return condition ? condition->ConditionName() : "无条件"; }

protected:
    // The object of a unit effect by the common rule: none logs
    // "动作对象为空：" with the display name and the object type; an object
    // that is no unit logs the type mismatch unless `quiet`. Gives the unit or none.
    BattleActor* ResolveUnit(const ActionExecuteArgs& args, bool quiet = false) const;
};

class ActionGroup {
public:
    E_ActionTriggerType triggerType = E_ActionTriggerType::None;
    std::vector<std::unique_ptr<EffectBase>> actionList;

    // Runs the effects in order, with their conditions and once-memory. When
    // an effect ends the group's own buff (or its unit is released), the rest
    // of the group is skipped: nothing acts for a buff that is gone.
    void Execute(ActionExecuteArgs& args) const;
};

// A buff behaviour: the designer asset a buff row names by its ActionId.
class BuffConfigSO {
public:
    std::string name;  // the key, "Buffs/<asset>.asset"
    std::vector<ActionGroup> actionGroups;
    // Some group deals a damage-over-time share of a type other than Normal.
    bool hasCooldownDot = false;
};

std::string_view EnumName(E_ActionTriggerType v);
