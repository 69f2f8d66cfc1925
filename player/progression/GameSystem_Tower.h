// The tower collection outside battle: builds or completes it from TblTower
// at start-up, unlocks level-locked towers when a level is won, and answers
// upgrade costs and attack and range values from the upgrade tables.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "config/records/TowerConfig.h"
#include "config/records/ValueRecords.h"
#include "framework/core/BaseSubSystem.h"
#include "player/save/SaveRecords.h"

// Ascending by the UnlockParam of the tower rows, each looked up again by id
// (a tower without a row sorts as 0). Negative, 0 or positive like a comparer.
struct TowerConfigSort {
    int Compare(const cfg::TowerConfig& x, const cfg::TowerConfig& y) const;
    bool operator()(const cfg::TowerConfig* x, const cfg::TowerConfig* y) const { return Compare(*x, *y) < 0; }
};
// Ascending by the UnlockParam of each record's tower row.
struct TowerDataSort {
    int Compare(const TowerData& x, const TowerData& y) const;
    bool operator()(const TowerData& x, const TowerData& y) const { return Compare(x, y) < 0; }
};

class GameSystem_Tower : public BaseSubSystem<GameSystem_Tower> {
public:
    void InitSystem() override;
    void ReleaseSystem() override;
    void OnPlayerDataLoad(GameSaveData*) override {}
    void OnDataTableLoaded() override {}

    void OnInitTowerDataHandle();
    // Builds a new collection or completes a stored one (carry slots filled
    // from the bag, surplus carried towers moved to the bag, towers the table
    // gained since the collection was made filed in).
    void InitTowerData();
    void InitTowerConfigInfo();
    void InitHeroConfigInfo();

    // Row ids of a tower in table order; null when the tower has none.
    const std::vector<int>* GetFourthMergeListById(int towerId) const;
    const std::vector<int>* GetTowerUpListById(int towerId) const;
    const std::vector<int>* GetHeroUpListById(int towerId) const;
    const std::vector<int>* GetHeroSkillListById(int towerId) const;

    // The cost of the next upgrade; nothing at the top level or without rows.
    std::optional<std::vector<cfg::StringInt>> GetTowerUpgradeCost(const TowerData& data) const;
    std::optional<std::vector<cfg::StringInt>> GetHeroTowerUpgradeCost(const TowerData& data) const;
    // (current value, next level's bonus).
    std::pair<float, float> CalculateAtkValue(const TowerData& data) const;
    std::pair<float, float> CalculateRangeValue(const TowerData& data) const;
    std::pair<float, float> CalculateHeroAtkValue(const TowerData& data) const;
    std::pair<float, float> CalculateHeroRangeValue(const TowerData& data) const;
    TowerData GetHeroDataByID(int towerId) const;

    void OnLevelEndHandle(bool win, int passId);

    // The bag order: unlocked first, then by id. Negative, 0 or positive.
    static int TowerDataCompare(const TowerData& x, const TowerData& y);

private:
    std::map<int, std::vector<int>> m_FourthMergeDic;
    std::map<int, std::vector<int>> m_TowerUpDic;
    std::map<int, std::vector<int>> m_HeroUpDic;
    std::map<int, std::vector<int>> m_HeroSkillDic;
    bool m_listening = false;
};
