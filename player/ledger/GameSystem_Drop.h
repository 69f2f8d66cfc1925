// Weighted draws from the drop pools of TblDrop into lists of ItemData.
// Draws use the engine's shared seeded random source (MathUtil.RandomByWeight).
#pragma once

#include <string>
#include <vector>

#include "framework/core/BaseSubSystem.h"
#include "player/ledger/ItemData.h"
#include "player/save/SaveRecords.h"

class GameSystem_Drop : public BaseSubSystem<GameSystem_Drop> {
public:
    // Misses in a row after which a chip-only draw gives up.
    static constexpr int kMaxMisses = 101;

    void InitSystem() override { BaseSubSystem<GameSystem_Drop>::InitSystem(); }
    void ReleaseSystem() override {}
    void OnPlayerDataLoad(GameSaveData*) override {}
    void OnDataTableLoaded() override {}

    // `count` draws keeping only chips of unlocked towers (carried or bag);
    // a drawn chip of no unlocked tower is drawn again, and the call ends
    // after 101 misses in a row (logged). The miss count starts at zero for
    // each call. The result list is the drop system's own, refilled by the
    // next draw: read or copy it at once.
    const std::vector<ItemData>& GetRewardsOnlyHaveByDropId(const std::string& dropId, int count);
    // `count` plain draws from the pool.
    const std::vector<ItemData>& GetRewardsByDropId(const std::string& dropId, int count);
    // Copies of the carried towers, then the bag towers.
    const std::vector<TowerData>& GetAllTowerData();

private:
    void Merge(const std::string& id);

    std::vector<ItemData> m_ItemDatas;
    std::vector<TowerData> m_TempTowerDatas;
    int m_FindCount = 0;
};
