// What the tower components of the board (merge levels, gear wheels) call of
// battle parts above them or not built yet: the unit view's animations and
// advertisement bubble, the tower stat synthesis and the merge analytics.
// The library that owns each behaviour binds its hook when it installs
// itself; an unbound hook keeps the default written beside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

class BattleActor;
namespace engine {
class Transform;
}

struct TowerNeighbours {
    // ActorCmpt_View.PlayCombineAnimation / PlayBirthAnimation. Default: nothing.
    std::function<void(BattleActor& unit)> playCombineAnimation;
    std::function<void(BattleActor& unit)> playBirthAnimation;
    // ActorCmpt_View.PlayAttackAnimation (a tower fires). Default: nothing.
    std::function<void(BattleActor& unit)> playAttackAnimation;
    // BACmpt_GainTower.bulletBuffIDList: the buffs a tower's bullets carry
    // from the gain towers beside it. Default: the unit's gain-tower list.
    std::function<std::vector<std::string>(const BattleActor& unit)> bulletBuffIDList;
    // The battle page (UIGamePlayPage) under which the gain towers' link
    // lines are placed. Default: none (the lines stay at the scene's root).
    std::function<engine::Transform*()> joinLineParent;
    // ActorCmpt_View.IsAD: the unit shows an advertisement bubble. Default:
    // the unit's view flag.
    std::function<bool(const BattleActor& unit)> isAD;
    // BACmpt_UpgradeAndCombine.OnHierarchyValueChanged and SyncWheelGain: the
    // tower re-derives its stats. Default: nothing.
    std::function<void(BattleActor& unit)> onHierarchyValueChanged;
    std::function<void(BattleActor& unit)> syncWheelGain;
    // Manager.SendGamePlayMergeTower(towerId, getType, hierarchy): the merge
    // analytics event. Default: nothing is sent (the analytics services are
    // not part of the battle).
    std::function<void(int towerId, const std::string& getType, int hierarchy)> sendGamePlayMergeTower;

    // BACmpt_Duration.CanCombine: the tower's lifetime allows a merge.
    // Default: true.
    std::function<bool(const BattleActor& unit)> canCombine;

    static TowerNeighbours& Get();
    static void Reset();
};
