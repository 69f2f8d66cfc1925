/*
 * Runs a buff's effects when a trigger fires and finds the objects they act on.
 * ActionGroup::Execute walks its effects in order, asking each one's condition first and then the
 * once-memory kept in the buff. Conditions and effects turn their targetType into a unit through
 * one shared path, GetObject followed by a cast, which logs what went wrong. Lasting state sits in
 * the Buff passed with the arguments, which must stay alive until Execute returns.
 */
#include "battle/buffs/ActionGroup.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "foundation/LogSystem.h"

std::string_view EnumName(E_ActionObjectType v) {
    switch (v) {
        case E_ActionObjectType::Self: return "Self";
        case E_ActionObjectType::Other: return "Other";
        case E_ActionObjectType::Owner: return "Owner";
    }
    return "Unknown";
}

std::string_view EnumName(E_ActionTriggerType v) {
    switch (v) {
        case E_ActionTriggerType::None: return "None";
        case E_ActionTriggerType::OnStart: return "OnStart";
        case E_ActionTriggerType::OnInterval: return "OnInterval";
        case E_ActionTriggerType::OnFrameUpdate: return "OnFrameUpdate";
        case E_ActionTriggerType::OnEnd: return "OnEnd";
        case E_ActionTriggerType::OnRefresh: return "OnRefresh";
        case E_ActionTriggerType::OnLaunchBullet: return "OnLaunchBullet";
        case E_ActionTriggerType::OnSkillRelease: return "OnSkillRelease";
        case E_ActionTriggerType::CauseAttack: return "CauseAttack";
        case E_ActionTriggerType::BeAttack: return "BeAttack";
        case E_ActionTriggerType::CauseKill: return "CauseKill";
        case E_ActionTriggerType::BeKill: return "BeKill";
        case E_ActionTriggerType::OnBulletHit: return "OnBulletHit";
        case E_ActionTriggerType::OnUnitEnter: return "OnUnitEnter";
        case E_ActionTriggerType::OnUnitExit: return "OnUnitExit";
        case E_ActionTriggerType::OnBulletEnter: return "OnBulletEnter";
        case E_ActionTriggerType::OnBulletExit: return "OnBulletExit";
    }
    return "Unknown";
}

Actor* ActionExecuteArgs::GetObject(E_ActionObjectType objectType) const {
    switch (objectType) {
        case E_ActionObjectType::Self: return agent;
        case E_ActionObjectType::Other: return target;
        case E_ActionObjectType::Owner: {
            // Needs the placement function to be set and to know the agent; otherwise there is no
            // owner, and the caller sees none just as for a missing target.
            auto& placement = BattleUnitsNeighbours::Get().bulletPlacement;
            if (!agent || !placement) return nullptr;
            auto p = placement(*agent);
            return p ? const_cast<Actor*>(p->owner) : nullptr;
        }
    }
    return nullptr;
}

std::string ClassNameOf(const Actor* o) {
    if (!o) return "none";
    const char* mangled = typeid(*o).name();
    int status = 0;
    // The demangled text is allocated with malloc, so it is freed below; on failure it is null,
    // which free accepts, and the mangled name is used.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && plain) ? plain : mangled;
    std::free(plain);
    return out;
}

namespace {
// Resolves the object of an effect or condition, logging the two messages of
// the common rule; the unit or none.
BattleActor* ResolveUnitOf(const ActionExecuteArgs& args, E_ActionObjectType type, std::string_view name,
                           bool quiet) {
    Actor* o = args.GetObject(type);
    if (!o) {
        LogUtil::Error("动作对象为空：" + std::string(name) + " " + std::string(EnumName(type)));
        return nullptr;
    }
    auto* unit = dynamic_cast<BattleActor*>(o);
    // The quiet flag mutes only this mismatch message: a missing object is logged either way.
    if (!unit && !quiet) LogUtil::Error("动作对象类型不匹配，需要【单位】类型，实际" + ClassNameOf(o));
    return unit;
}
}  // namespace

BattleActor* EffectBase::ResolveUnit(const ActionExecuteArgs& args, bool quiet) const {
    return ResolveUnitOf(args, targetType, ActionName(), quiet);
}

bool Condition_CheckHP::CheckCondition(ActionExecuteArgs& args) const {
    BattleActor* unit = ResolveUnitOf(args, targetType, ConditionName(), false);
    if (!unit) return false;
    // 30 health of 120 gives 0.25, which passes a range of 0 to 0.3; both ends count as inside.
    const float r = unit->Health() / unit->MaxHealth();
    return min <= r && r <= max;  // NaN fails both
}

void ActionGroup::Execute(ActionExecuteArgs& args) const {
    for (const auto& effect : actionList) {
        if (effect->condition) {
            // A failed condition leaves no mark, so an executeOnce effect can still run at a later
            // firing. The check comes before the once-memory, so it is repeated even for an effect
            // that has already run.
            if (!effect->condition->CheckCondition(args)) continue;
            if (effect->condition->executeOnce && args.buff && args.buff->alreadyExecuteActions.count(effect.get()))
                continue;
        }
        if (args.restoring && effect->OneShot()) {
            // Its result is in the save already: it counts as run.
            if (effect->condition && effect->condition->executeOnce && args.buff)
                args.buff->alreadyExecuteActions.insert(effect.get());
            continue;
        }
        effect->Execute(args);
        // The key is the effect's address, while the set belongs to the buff: two buffs of one
        // asset each run the effect once. Without a buff nothing is remembered.
        if (effect->condition && effect->condition->executeOnce && args.buff)
            args.buff->alreadyExecuteActions.insert(effect.get());
        // The effect ended this group's buff (or released its unit): the rest
        // of the group would act for a buff that is gone.
        if (args.buff && !args.buff->running) return;
    }
}
