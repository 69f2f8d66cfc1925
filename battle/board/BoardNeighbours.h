// What the board's helpers call of battle parts that stand above the board or
// are not built yet: merge levels, timed towers, gear roles, pop-up numbers
// and the monster chains. Each hook is bound by the library that owns the
// behaviour when it installs itself; an unbound hook keeps the documented
// default, so spawning works on its own in tests and until those parts land.
#pragma once

#include <functional>
#include <string>

#include "battle/units/BattleEnums.h"
#include "engine/core/Math.h"

class BattleActor;
namespace cfg {
class GroupConfig;
}

struct BoardNeighbours {
    // BACmpt_Hierarchy: the merge level before the last change. Default 0.
    std::function<int(const BattleActor& unit)> preHierarchy;
    // BACmpt_Hierarchy.Hierarchy = level, with the Gift flag held around the
    // assignment when `gift` is set. Default: nothing.
    std::function<void(BattleActor& unit, int level, bool gift)> setHierarchy;
    // BACmpt_Duration.Duration (0: a permanent tower). Default: nothing.
    std::function<void(BattleActor& unit, float duration)> setDuration;
    // BACmptGearWheel's mode. Default: nothing.
    std::function<void(BattleActor& unit, E_GearWhellMode mode)> setGearWheelMode;
    // BACmpt_Price.buyPrice. Default: nothing.
    std::function<void(BattleActor& unit, int price)> setBuyPrice;
    // BattleSys_GameView.ShowPopupText of type CommonTips. Default: nothing.
    std::function<void(engine::Vector3 position, int value)> showPopupText;
    // ZumaGroupFsm installed on a new chain head (priority Always). Default:
    // none; the chain head then only stands at its road's start.
    std::function<void(BattleActor& head, const cfg::GroupConfig& group)> startZuma;
    // The battle mode's playerLiveNumber, read by a chain at the road's end.
    // Default: none (lives are taken to be left).
    std::function<int()> playerLiveNumber;

    static BoardNeighbours& Get() {
        static BoardNeighbours n;
        return n;
    }
    static void Reset() { Get() = BoardNeighbours{}; }
};
