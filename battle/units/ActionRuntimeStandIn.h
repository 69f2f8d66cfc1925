// STAND-IN for the action and skill runtime (the timed actions, their events
// and the timeline view), which a later issue builds above the battle. This
// one file holds the least the battle needs of it:
//  - QXActionComp, the unit component that gives a battle unit its action
//    player: it keeps the unit's action group and skill rows with their
//    cooldown timers, and ReleaseAction fires OnSkillRelease into the unit's
//    buff container. It plays no action yet.
// The real runtime replaces this file; it must keep these names and calls.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/units/BattleActor.h"
#include "framework/core/ActorComponent.h"

namespace cfg {
class SkillConfig;
}

class QXActionComp : public ActorComponent<BattleActor> {
public:
    QXActionComp() = default;
    QXActionComp(const QXActionComp& o) : ActorComponent<BattleActor>(o) {}

    // Gives the player its action group and skills (skill ids of TblSkill;
    // an id missing from the table is logged and left out). Called once per
    // spawn by the property store.
    void Init(const std::string& actionGroup, const std::vector<std::string>& skillList);

    const std::string& actionGroup() const { return m_actionGroup; }
    // The unit's skill rows, in order.
    const std::vector<const cfg::SkillConfig*>& skills() const { return m_skills; }
    // Seconds left, -1 when the skill has no timer.
    float GetSkillCdTimer(const std::string& skillId) const;
    void SetSkillCdTimer(const std::string& skillId, float value);
    // Fires OnSkillRelease into the unit's buff container, with no target.
    void ReleaseAction();

    void OnRelease() override;

private:
    std::string m_actionGroup;
    std::vector<const cfg::SkillConfig*> m_skills;
    std::unordered_map<std::string, float> m_cdTimers;
};
