/*
 * Draws item ids from a weighted pool and merges repeats into counted entries. Both draw methods
 * clear and refill one member list and return a reference to it, so a later draw changes what an
 * earlier caller still holds. The chip-only draw first copies the player's towers, then repeats
 * draws until enough match an unlocked tower or too many miss in a row.
 */
#include "player/ledger/GameSystem_Drop.h"

#include "foundation/LogSystem.h"
#include "foundation/MathUtil.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/SaveDataModule.h"

namespace {
const cfg::DropConfig* FindDrop(const std::string& dropId) {
    const cfg::Tables* tables = PlayerConfig();
    const cfg::DropConfig* row = tables ? tables->TblDrop.GetOrDefault(dropId) : nullptr;
    if (row == nullptr) LogUtil::Error("掉落表配置有问题，喊策划，dropId = " + dropId);
    return row;
}

// One weighted draw: the index of the drawn pool entry, or -1 (logged) when
// the weights do not sum above 0. A weight list shorter than the pool gives
// the missing entries weight 0.
int Draw(const cfg::DropConfig& row) {
    return MathUtil::RandomByWeight(row.Pool, [&row](const std::string&, int i) {
        return i < static_cast<int>(row.Weights.size()) ? row.Weights[static_cast<size_t>(i)] : 0;
    });
}
}  // namespace

// Keeps one entry per id in order of first draw: drawing A, B, A gives A 2, B 1.
void GameSystem_Drop::Merge(const std::string& id) {
    for (ItemData& d : m_ItemDatas)
        if (d.ResId == id) {
            ++d.count;
            return;
        }
    m_ItemDatas.push_back(ItemData{id, 1});
}

const std::vector<ItemData>& GameSystem_Drop::GetRewardsByDropId(const std::string& dropId, int count) {
    m_ItemDatas.clear();
    const cfg::DropConfig* row = FindDrop(dropId);
    if (row == nullptr) return m_ItemDatas;
    for (int i = 0; i < count; ++i) {
        int index = Draw(*row);
        // A failed draw still uses up its turn, so the counts can add up to less than `count`.
        if (index >= 0 && index < static_cast<int>(row->Pool.size())) Merge(row->Pool[static_cast<size_t>(index)]);
    }
    return m_ItemDatas;
}

const std::vector<ItemData>& GameSystem_Drop::GetRewardsOnlyHaveByDropId(const std::string& dropId, int count) {
    m_ItemDatas.clear();
    m_FindCount = 0;
    const cfg::DropConfig* row = FindDrop(dropId);
    if (row == nullptr) return m_ItemDatas;
    // Not null here, since FindDrop has just found a row through the same tables.
    const cfg::Tables* tables = PlayerConfig();
    // Copied once per call; the ownership test below reads this copy on each draw.
    GetAllTowerData();
    int made = 0;
    while (made < count) {
        int index = Draw(*row);
        if (index < 0 || index >= static_cast<int>(row->Pool.size())) {
            // Failed draws don't touch the miss count, so without this step a pool whose weights
            // sum to 0 would loop forever.
            ++made;  // a failed draw counts as made
            continue;
        }
        const std::string& id = row->Pool[static_cast<size_t>(index)];
        bool owned = false;
        for (const TowerData& t : m_TempTowerDatas) {
            const cfg::TowerConfig* tower = tables->TblTower.GetOrDefault(t.TowerId);
            // Having the tower is not enough: a chip whose tower is still locked counts as a miss.
            if (tower != nullptr && tower->PieceId == id && t.TowerType() == E_TowerLockType::Unlock) {
                owned = true;
                break;
            }
        }
        if (owned) {
            Merge(id);
            // Only misses in a row count towards the limit, so a hit starts the count again.
            m_FindCount = 0;
            ++made;
            continue;
        }
        // The 101st miss in a row ends the call, and chips already merged are still returned: with
        // `count` 3 and two hits before the misses, the result holds two chips.
        if (++m_FindCount >= kMaxMisses) {
            LogUtil::Error("当前函数仅限防御塔碎片掉落使用，检查下配置或使用是否有问题");
            break;
        }
    }
    return m_ItemDatas;
}

const std::vector<TowerData>& GameSystem_Drop::GetAllTowerData() {
    m_TempTowerDatas.clear();
    if (TowerSaveData* towers = SaveDataModule::TowerSave()) {
        m_TempTowerDatas.insert(m_TempTowerDatas.end(), towers->CarryTowerDatas.begin(), towers->CarryTowerDatas.end());
        m_TempTowerDatas.insert(m_TempTowerDatas.end(), towers->BagTowerDatas.begin(), towers->BagTowerDatas.end());
    }
    return m_TempTowerDatas;
}
