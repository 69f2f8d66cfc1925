// The unit's action component: gives a battle unit its action player and its
// skill cooldowns. The property component calls Init with the unit row's
// action group and skills; the component then ticks the player and the
// cooldowns every frame the world runs, and on release ends and drops the
// player. ReleaseAction is the one way an action starts.
//
// The action player itself lives in the action runtime, a layer above the
// battle: the runtime binds a maker at start (SetPlayerMaker). Without one (the
// battle's own tests) the unit has no player and ReleaseAction does nothing
// and answers false, as before Init.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

namespace cfg {
class SkillConfig;
}

// The unit's action player as the battle drives it.
class IUnitActionPlayer {
public:
    virtual ~IUnitActionPlayer() = default;
    virtual const std::string& ActionGroup() const = 0;
    virtual void SetActionGroup(const std::string& group) = 0;
    // Advances the player by `seconds` of frame time.
    virtual void Update(float seconds) = 0;
    virtual bool HasActiveAction() const = 0;
    // Ends the active action (its running events exit); a default action it
    // names starts and fires its time-0 events.
    virtual void FinishActiveAction() = 0;
    // ChangeAction(actionID, 0, false, 0): false when the group has no such action.
    virtual bool ChangeAction(const std::string& actionID) = 0;
    // The name of the active action ("" when idle).
    virtual std::string ActiveActionName() const = 0;
    // Reset and Dispose (which disposes the owner).
    virtual void ResetAndDispose() = 0;
};

struct SkillCdData {
    std::string skillId;
    float timer = 0.0f;     // seconds left
    float duration = 0.0f;  // seconds
};

class QXActionComp : public ActorComponent<BattleActor>, public IUpdate {
public:
    using PlayerMaker = std::function<std::shared_ptr<IUnitActionPlayer>(BattleActor& unit)>;
    // Bound by the action runtime at start; empty: units get no player.
    static void SetPlayerMaker(PlayerMaker maker);

    QXActionComp() = default;
    QXActionComp(const QXActionComp& o) : ActorComponent<BattleActor>(o) {}
    ~QXActionComp() override;

    // The first call makes the player; every call sets its action group.
    // The skill ids become the unit's skill rows of TblSkill (an id missing
    // from the table is logged and left out), each starting on its initial
    // cooldown.
    void Init(const std::string& actionGroup, const std::vector<std::string>& skillList);

    // Starts the action `actionID` of the unit's group: an empty group is
    // logged, the active action finishes (its default action starts), the
    // unit's OnSkillRelease trigger fires, then the player changes action.
    // Before Init (no player) it does nothing and answers false; false too
    // when the group has no such action.
    bool ReleaseAction(const std::string& actionID);

    // Seconds left of the first entry of that id, -1 when there is none.
    float GetSkillCdTimer(const std::string& skillId) const;
    // timer / duration of the first entry clamped to 0..1, -1 when none.
    float GetSkillCdTimerRate(const std::string& skillId) const;
    // Sets timer and duration of every entry of that id; appends one when none.
    void SetSkillCdTimer(const std::string& skillId, float value);

    IUnitActionPlayer* ActionStatus() const { return m_player.get(); }
    const std::vector<const cfg::SkillConfig*>& Skills() const { return m_skills; }
    const std::vector<const cfg::SkillConfig*>& skills() const { return m_skills; }
    bool SkillRunning() const { return m_player != nullptr; }
    const std::string& actionGroup() const;

    // Reset by the spawn-bullet event; nothing reads it.
    int QXAction_FireTimes = 0;

    void OnUpdate(float delta) override;
    void OnRelease() override;

private:
    void DropPlayer();
    // Shared so that a call into the player keeps it alive when an event
    // releases the unit (and so this component drops it) inside the call.
    std::shared_ptr<IUnitActionPlayer> m_player;
    std::vector<const cfg::SkillConfig*> m_skills;
    std::vector<SkillCdData> m_cds;
};
