/*
 * Puts a skill cast in front of a unit's action step. Install registers the battle event kinds and
 * gives QXActionComp a maker that builds a CastingPlayer for a unit. The player's Update first
 * lets a monster try a cast through CastReadySkill and then steps the ActionStatus, so a cast
 * comes before the step of the same frame.
 */
#include "actions/battle/ActionsBattleInstall.h"

#include <algorithm>

#include "actions/battle/AirplaneOwner.h"
#include "actions/battle/BattleEventKinds.h"
#include "battle/board/BattleUtil.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/QXActionComp.h"
#include "config/tables/Tables.h"

namespace {

using Tessary::ActionEngine::UnitActionPlayer;

// The unit's player with the skill cast in front of its step.
class CastingPlayer : public UnitActionPlayer {
public:
    explicit CastingPlayer(BattleActor& unit) : UnitActionPlayer(unit), m_unit(&unit) {}
    void Update(float seconds) override {
        // The cast may release the unit and this player with it. The local pointer keeps the
        // status alive, and no member is read after the cast.
        std::shared_ptr<Tessary::ActionEngine::ActionStatus> keep = Status();
        BattleActor* unit = m_unit.Get();
        // With zero seconds no cast is tried, but the status is still stepped.
        if (unit && !unit->IsPlayer() && seconds > 0.0f) ActionsBattleInstall::CastReadySkill(*unit);
        if (!keep->Disposed()) keep->Update(seconds);
    }

private:
    engine::WeakRef<BattleActor> m_unit;
};

}  // namespace

bool ActionsBattleInstall::CastReadySkill(BattleActor& unit) {
    QXActionComp* action = unit.actionCmpt;
    if (!action || action->Skills().empty() || !action->ActionStatus()) return false;
    // The name is empty when nothing plays, which matches no skill id that has text.
    const std::string active = action->ActionStatus()->ActiveActionName();
    for (const cfg::SkillConfig* s : action->Skills())
        if (s && s->SkillId == active) return false;  // a skill is playing
    if (!GameUtils::IsAvailable(unit.attackTarget.Get())) unit.attackTarget = BattleUtil::FindAttackTarget(unit);
    BattleActor* target = unit.attackTarget.Get();
    if (!target) return false;
    // The order of the list is the preference. Only one skill is tried per call: the first that
    // passes both checks ends the loop, whatever ReleaseAction answers.
    for (const cfg::SkillConfig* skill : action->Skills()) {
        if (!skill) continue;
        if (!GameUtils::CheckDistance2D(unit.Position(), target->Position(), skill->SkillDist)) continue;
        if (action->GetSkillCdTimer(skill->SkillId) > 0.0f) continue;
        // A SkillCd of 6 with a rate of 2 gives 3. A rate of zero or less, or a unit without the
        // property component, leaves 6 and avoids the division.
        const float rate = unit.propertyCmpt ? unit.propertyCmpt->Get(cfg::E_PropertyType::SkillCdRate) : 0.0f;
        action->SetSkillCdTimer(skill->SkillId, rate > 0.0f ? skill->SkillCd / rate : skill->SkillCd);
        return action->ReleaseAction(skill->SkillId);
    }
    return false;
}

void ActionsBattleInstall::Install() {
    Tessary::ActionEngine::BattleEventKinds::Register();
    QXActionComp::SetPlayerMaker(
        [](BattleActor& unit) -> std::shared_ptr<IUnitActionPlayer> { return std::make_shared<CastingPlayer>(unit); });
}
