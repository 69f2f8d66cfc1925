// The battle systems that sum the tower stat modifiers of the picked cards,
// each keyed by its condition: merge level, number of towers, neighbourhood,
// number of towers per merge level, waves. Card effects only broadcast the
// modifier events; a system here hears an event first (it subscribes when the
// battle mode initialises, before any tower) and every tower's stat synthesis
// re-derives from the new sums on the same event. A system whose condition
// depends on the board re-broadcasts its own event with a zero payload when
// the board changes, so the towers re-derive then too.
//
// Every system returns to its battle-start state on a level jump or restart.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "battle/combat/NestedDictionary.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/IPassComponent.h"
#include "battle/units/TowerModifierTypes.h"
#include "framework/core/IUpdate.h"

// The merge levels the systems keep: 0 to 4.
inline constexpr int kTowerLevelCount = 5;

struct TowerModifierUtil {
    // A tower of the player's board: a player unit with a row in the tower
    // table. Source wheels and axes are on the player's side but are no
    // towers, and obstacles are on the enemy side; neither is counted.
    static bool IsBoardTower(const BattleActor* unit);
    // The unit shows its advertisement bubble.
    static bool IsAD(const BattleActor& unit);
    // The count tests of every count-conditioned modifier: `Greater` holds
    // when the observed count is greater than the stored number, `Less` when
    // smaller, `Equal` when equal. Adds every value of `map`'s three modes
    // whose test holds for `count`, in that mode order and each mode's
    // insertion order.
    static TowerProperty SumByCount(const NestedDictionary<ETowerNumberMode, int, TowerProperty>& map, int count);
};

// Unconditional bonuses by merge level.
class BattleSys_TowerPropertyEvent : public BattleSystemBase<BattleSys_TowerPropertyEvent>, public IPassComponent {
public:
    BattleSys_TowerPropertyEvent() = default;
    BattleSys_TowerPropertyEvent(const BattleSys_TowerPropertyEvent& o)
        : BattleSystemBase<BattleSys_TowerPropertyEvent>(o) {}

    std::array<TowerProperty, kTowerLevelCount> property{};

    const std::array<TowerProperty, kTowerLevelCount>& Property() const { return property; }
    // The entry of a merge level; zero outside 0 to 4.
    TowerProperty PropertyAt(int level) const;

    void OnTowerPropertyEvent(const std::vector<TowerProperty>& value);
    void ResetData();
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }
    void OnIniting() override;
    void OnRelease() override;
};

// Bonuses by the number of towers on the board.
class BattleSys_TowerNumberEvent : public BattleSystemBase<BattleSys_TowerNumberEvent>, public IPassComponent {
public:
    BattleSys_TowerNumberEvent() = default;
    BattleSys_TowerNumberEvent(const BattleSys_TowerNumberEvent& o) : BattleSystemBase<BattleSys_TowerNumberEvent>(o) {}

    NestedDictionary<ETowerNumberMode, int, TowerProperty> map;
    TowerProperty property;

    const TowerProperty& Property() const { return property; }
    int TowerCount() const { return towerCount; }
    TowerProperty GetProperty() const { return TowerModifierUtil::SumByCount(map, towerCount); }

    void OnTowerNumberEvent(ETowerNumberMode mode, int count, TowerProperty value);
    void OnCreateTower(BattleActor* unit);
    void OnReleaseTower(BattleActor* unit);
    void OnChangeTowerAD(BattleActor* unit);
    void ResetData();
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }
    void OnIniting() override;
    void OnRelease() override;

private:
    // Stores a changed count and broadcasts a zero TowerNumberEvent, whose
    // own handler re-sums before the towers re-derive.
    void SetTowerCount(int value);
    void Recount();
    // The towers on the board (by object; every one leaves with ReleaseTower)
    // with whether each shows its advertisement bubble: a bubbled tower is
    // not counted until its bubble goes.
    std::unordered_map<const BattleActor*, bool> towers;
    int towerCount = 0;
};

// Bonuses by whether a tower has a neighbouring tower.
class BattleSys_TowerDistanceEvent : public BattleSystemBase<BattleSys_TowerDistanceEvent>,
                                     public IPassComponent,
                                     public IUpdate {
public:
    BattleSys_TowerDistanceEvent() = default;
    BattleSys_TowerDistanceEvent(const BattleSys_TowerDistanceEvent& o)
        : BattleSystemBase<BattleSys_TowerDistanceEvent>(o) {}

    OrderedMap<ETowerDistanceMode, TowerProperty> map;
    int unprocessedEventCount = 0;

    TowerProperty GetProperty(ETowerDistanceMode mode) const;

    void OnTowerDistanceEvent(ETowerDistanceMode mode, TowerProperty value);
    // Board changes are counted and answered by one broadcast at the next update.
    void OnBoardChanged(BattleActor*) { ++unprocessedEventCount; }
    void ResetData() { map.Clear(); }
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }
    void OnIniting() override;
    void OnRelease() override;
    bool Enabled() const override { return BattleSystemBase<BattleSys_TowerDistanceEvent>::Enabled(); }
    void OnUpdate(float delta) override;
};

// Bonuses by the number of towers of each merge level.
class BattleSys_TowerHierarchyNumberEvent : public BattleSystemBase<BattleSys_TowerHierarchyNumberEvent>,
                                            public IPassComponent {
public:
    BattleSys_TowerHierarchyNumberEvent() = default;
    BattleSys_TowerHierarchyNumberEvent(const BattleSys_TowerHierarchyNumberEvent& o)
        : BattleSystemBase<BattleSys_TowerHierarchyNumberEvent>(o) {}

    using LevelMap = TriplyNestedDictionary<ETowerNumberMode, int, int, TowerProperty>;
    LevelMap curHierarchMap;  // reaches only the towers of the tested level
    LevelMap allHierarchMap;  // reaches every tower
    OrderedMap<ETowerNumberMode, TowerProperty> oneHierarchMap;
    std::array<int, kTowerLevelCount> hierarchyToNumber{};
    std::array<TowerProperty, kTowerLevelCount> curHierarchProperty{};
    TowerProperty allHierarchProperty;
    TowerProperty oneHierarchyTowerProperty;

    // curHierarchProperty[level] + allHierarchProperty.
    TowerProperty GetProperty(int curHierarchy) const;
    // The bonus of towers at level 0.
    const TowerProperty& OneHierarchyTowerProperty() const { return oneHierarchyTowerProperty; }

    void OnTowerHierarchyNumberEvent(TowerHierarchyNumber value);
    void OnOneHierarchyTowerPropertyEvent(ETowerNumberMode mode, TowerProperty value);
    void OnCreateTower(BattleActor* unit);
    void OnCombineTower(BattleActor* unit);
    void OnReleaseTower(BattleActor* unit);
    void CalculationAllHierarchProperty();
    void CalculationCurHierarchProperty();
    void CalculationOneHierarchyProperty();
    void ResetData();
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }
    void OnIniting() override;
    void OnRelease() override;

private:
    // After a count change: every sum re-evaluated against the new counts,
    // then the two zero broadcasts that make the towers re-derive.
    void OnCountsChanged();
    static TowerProperty SumAt(const LevelMap& map, int level, int count);
    // The level each counted tower is counted at, so a tower raised several
    // levels at once moves its count from the level it had.
    std::unordered_map<const BattleActor*, int> towerLevels;
};

// Bonuses now and again at each later wave start; lives given with them.
class BattleSys_WaveEvent : public BattleSystemBase<BattleSys_WaveEvent>, public IPassComponent {
public:
    BattleSys_WaveEvent() = default;
    BattleSys_WaveEvent(const BattleSys_WaveEvent& o) : BattleSystemBase<BattleSys_WaveEvent>(o) {}

    std::vector<WaveEventData> waveEventDatas;
    std::vector<int> curWaveNumber;
    TowerProperty property;

    const TowerProperty& Property() const { return property; }

    void OnWaveEvent(WaveEventData value);
    void OnWaveStart(int passID, int waveIndex);
    void OnWaveEnd(int passID, int waveIndex);
    void OnJumpToWave(int waveIndex) { property = {}; }
    void ResetData();
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }
    void OnIniting() override;
    void OnRelease() override;
};
