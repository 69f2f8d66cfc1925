// What the battle progress snapshot reads of the battle and its neighbours.
//
// The battle implements IProgressBattle over its own classes (the battle
// record, the board and its units, the battle-wide buffs, the battle screen
// with its hand cards; battle/flow installs it). The tutorial's ForceTeach
// and the task system's progress update are hooks their libraries set;
// unset, they do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "player/save/SaveRecords.h"

// E_GridMode values of a board cell.
enum class ProgressGridMode : int32_t { None = 0, Build = 1, Obstacle = 2, SourceWheel = 3, SourceAxis = 4, Reserve = 5 };

// One board cell as the snapshot reads it.
struct ProgressCell {
    ProgressGridMode mode = ProgressGridMode::None;
    bool occupied = false;
    // The occupant's values (read only when occupied).
    bool isObstacle = false;  // view component
    bool isAD = false;        // view component
    int32_t buyPrice = 0;     // price component
    float health = 0.0f;
    int32_t preHierarchy = 0;  // hierarchy component: previous merge level
    int32_t unitId = 0;        // config.Id
    bool running = false;
};

// One running battle-wide buff: its row key and its layer count.
struct ProgressBuff {
    std::string key;
    int32_t layers = 1;
    bool operator==(const ProgressBuff&) const = default;
};

// One hand card of the battle screen.
struct ProgressHandCard {
    float buyPrice = 0.0f;
    TowerData tower;
};

class IProgressBattle {
public:
    virtual ~IProgressBattle() = default;
    // GamePlayDatabase.
    virtual int32_t passID() const = 0;
    virtual int32_t waveIndex() const = 0;
    virtual int32_t crystalNumber() const = 0;
    virtual int32_t playerLiveNumber() const = 0;
    virtual int32_t CombineTowerCount() const = 0;
    virtual bool isExitGame() const = 0;
    // The PassID setter: pass id and the pass row's starting crystals.
    virtual void SetPassID(int32_t passId) = 0;
    // BattleSys_Map: false when no board is built.
    virtual bool HasBoard() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual bool ValidIndex(int32_t x, int32_t y) const = 0;
    virtual ProgressCell GetCell(int32_t x, int32_t y) const = 0;
    // BattleSys_Buff.runningBuffs in order: row key and layer count of each.
    virtual std::vector<ProgressBuff> RunningBuffs() const = 0;
    // UIGamePlayPage (page 20000): whether it is open, and its hand cards.
    virtual bool BattleScreenOpen() const = 0;
    virtual std::vector<ProgressHandCard> HandCards() const = 0;
};

struct ProgressNeighbours {
    IProgressBattle* battle = nullptr;  // not owned
    // TeachModule.ForceTeach.
    std::function<bool()> forceTeach;
    // GameSystem_TaskSystem.UpdateTaskProgressByTaskType (no condition).
    std::function<void(cfg::E_AllTaskType, int32_t)> updateTaskProgress;

    static ProgressNeighbours& Get() {
        static ProgressNeighbours n;
        return n;
    }
    static void Reset() { Get() = ProgressNeighbours{}; }
};
