/*
 * Joins a battle unit to an action player built by one process-wide maker and counts the unit's
 * skill cooldowns down beside it. Init fills the player, the skill rows and the cooldowns,
 * OnUpdate advances them, and both release and destruction end in DropPlayer. Calls into the
 * player can run events that release the unit, so methods hold their own shared pointer across
 * such calls, and ReleaseAction compares it with the member afterwards.
 */
#include "battle/units/QXActionComp.h"

#include <algorithm>

#include "battle/units/BattleUnitsNeighbours.h"
#include "config/tables/Tables.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"

namespace {
// A function-local static is built on first use, so a maker can be bound even while other statics
// are still initialising.
QXActionComp::PlayerMaker& Maker() {
    static QXActionComp::PlayerMaker maker;
    return maker;
}
const std::string kNoGroup;
}  // namespace

void QXActionComp::SetPlayerMaker(PlayerMaker maker) { Maker() = std::move(maker); }

QXActionComp::~QXActionComp() { DropPlayer(); }

void QXActionComp::Init(const std::string& actionGroup, const std::vector<std::string>& skillList) {
    BattleActor* unit = Owner();
    if (!m_player && unit && Maker()) m_player = Maker()(*unit);
    if (m_player) m_player->SetActionGroup(actionGroup);
    m_skills.clear();
    const cfg::Tables* tables = DataTableModule::Tables();
    for (const std::string& id : skillList) {
        const cfg::SkillConfig* row = tables ? tables->TblSkill.GetOrDefault(id) : nullptr;
        if (!row) {
            LogUtil::Error("skill config is null: " + id);
            continue;
        }
        m_skills.push_back(row);
        // An id listed twice gives two skill rows but one cooldown entry, because the second call
        // overwrites the first.
        SetSkillCdTimer(row->SkillId, row->InitCd);
    }
}

const std::string& QXActionComp::actionGroup() const { return m_player ? m_player->ActionGroup() : kNoGroup; }

bool QXActionComp::ReleaseAction(const std::string& actionID) {
    std::shared_ptr<IUnitActionPlayer> player = m_player;
    // No player yet (before Init, or after release): nothing happens.
    if (!player) return false;
    BattleActor* unit = Owner();
    if (player->ActionGroup().empty()) {
        LogUtil::Error("技能组id为空 " + (unit && unit->config ? std::to_string(unit->config->Id) : std::string()) +
                       " " + (unit ? unit->name() : std::string()));
    }
    if (player->HasActiveAction()) player->FinishActiveAction();
    // Into the unit's buff container (the hook's owner knows whether it has one).
    auto& hook = BattleUnitsNeighbours::Get().onSkillRelease;
    // Skipped when finishing the action has already dropped the player, so the trigger never fires
    // for a unit released in that step.
    if (unit && hook && m_player == player) hook(*unit);
    // The finish or the trigger released the unit (its player is gone).
    if (m_player != player) return false;
    return player->ChangeAction(actionID);
}

float QXActionComp::GetSkillCdTimer(const std::string& skillId) const {
    for (const SkillCdData& cd : m_cds)
        if (cd.skillId == skillId) return cd.timer;
    return -1.0f;
}

float QXActionComp::GetSkillCdTimerRate(const std::string& skillId) const {
    for (const SkillCdData& cd : m_cds) {
        if (cd.skillId != skillId) continue;
        if (!(cd.duration > 0.0f)) return 0.0f;  // a zero cooldown is over
        // With a duration of 4, a timer of 1 gives 0.25; an overrun timer of -0.5 is clamped to 0.
        return std::clamp(cd.timer / cd.duration, 0.0f, 1.0f);
    }
    return -1.0f;
}

void QXActionComp::SetSkillCdTimer(const std::string& skillId, float value) {
    bool found = false;
    for (SkillCdData& cd : m_cds) {
        if (cd.skillId != skillId) continue;
        cd.timer = value;
        // Setting both fields makes the rate restart at 1: a value of 5 reads 5 / 5.
        cd.duration = value;
        found = true;
    }
    if (!found) m_cds.push_back({skillId, value, value});
}

void QXActionComp::OnUpdate(float delta) {
    if (std::shared_ptr<IUnitActionPlayer> player = m_player) player->Update(delta);
    // Runs after the player, so a cooldown that an action event sets during this update already
    // loses this frame's delta. Timers keep falling below zero.
    for (SkillCdData& cd : m_cds) cd.timer -= delta;
}

// Empties the member before ending the action, so events fired by the finish find no player: a
// nested ReleaseAction answers false and a nested DropPlayer returns at once.
void QXActionComp::DropPlayer() {
    std::shared_ptr<IUnitActionPlayer> player = std::move(m_player);
    m_player.reset();
    if (!player) return;
    if (player->HasActiveAction()) player->FinishActiveAction();
    player->ResetAndDispose();
}

void QXActionComp::OnRelease() {
    DropPlayer();
    m_skills.clear();
}
