/*
 * Keeps a unit's action group, skill rows and cooldown timers between Init and OnRelease, and
 * passes skill releases on to a hook. The rows are borrowed pointers into the config tables, while
 * timers are stored by skill id apart from them.
 */
#include "battle/units/ActionRuntimeStandIn.h"

#include "battle/units/BattleUnitsNeighbours.h"
#include "config/tables/Tables.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"

void QXActionComp::Init(const std::string& actionGroup, const std::vector<std::string>& skillList) {
    m_actionGroup = actionGroup;
    m_skills.clear();
    m_cdTimers.clear();
    const cfg::Tables* tables = DataTableModule::Tables();
    for (const std::string& id : skillList) {
        const cfg::SkillConfig* row = tables ? tables->TblSkill.GetOrDefault(id) : nullptr;
        // Without loaded tables every id ends here. Skipped ids leave no gap: of three ids with
        // the second unknown, the third's row sits at index 1.
        if (!row) {
            LogUtil::Error("skill config is null: " + id);
            continue;
        }
        m_skills.push_back(row);
    }
}

float QXActionComp::GetSkillCdTimer(const std::string& skillId) const {
    auto it = m_cdTimers.find(skillId);
    // A timer set to 0 returns 0, so -1 marks one never set.
    return it == m_cdTimers.end() ? -1.0f : it->second;
}

void QXActionComp::SetSkillCdTimer(const std::string& skillId, float value) { m_cdTimers[skillId] = value; }

void QXActionComp::ReleaseAction() {
    BattleActor* unit = Owner();
    auto& hook = BattleUnitsNeighbours::Get().onSkillRelease;
    if (unit && hook) hook(*unit);
}

void QXActionComp::OnRelease() {
    m_actionGroup.clear();
    m_skills.clear();
    m_cdTimers.clear();
}
