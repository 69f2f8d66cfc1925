// Grants items: credits the item ledger and queues what was credited for the
// reward popup; keeps the map from item type to item id that every by-type
// ledger operation uses; queues the ids of towers that have just unlocked.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "framework/core/BaseSubSystem.h"
#include "player/ledger/ItemData.h"
#include "player/save/SaveRecords.h"

class GameSystem_GetReward : public BaseSubSystem<GameSystem_GetReward> {
public:
    std::deque<RewardData> RewardDatas;         // waiting for the popup, oldest first
    std::deque<RewardData> AccountRewardDatas;  // grants of type AccountReward
    std::vector<RewardData> RewardDataList;     // a batch for AddRewardList
    std::deque<int> UnlockReward;               // towers unlocked, oldest first

    // Opens the reward popup page (UI_RewardGotPage, 20400): the game binds it
    // to the page manager (PlayerPages::Install); the hook is called when set,
    // and the count of requests is kept either way.
    static inline std::function<void()> OpenRewardPanel;

    void InitSystem() override;
    void ReleaseSystem() override;
    void OnPlayerDataLoad(GameSaveData*) override {}
    void OnDataTableLoaded() override;

    // Grants `num` of item `id`. The ledger is credited first; only a
    // credited grant is queued. With isAccumulation an already queued entry of
    // the id (the last one) takes the amount instead of a new entry.
    // Returns whether the ledger was credited.
    bool AddReward(const std::string& id, int num, const std::string& reasonLog, bool isAccumulation,
                   E_RewardType e_RewardType);
    bool AddReward(cfg::E_ItemType e_ItemType, int num, const std::string& reasonLog, bool isAccumulation,
                   E_RewardType e_RewardType);
    // Grants every entry of RewardDataList under one grant number, then empties it.
    void AddRewardList(const std::string& reasonLog, E_RewardType e_RewardType);

    // The item id of a type (the last TblItem row of it); empty, logged, when none.
    std::string GetResItemId(cfg::E_ItemType resType) const;
    const std::string* FindResItemId(cfg::E_ItemType resType) const;
    cfg::E_ItemType GetItemType(const std::string& id) const;

    bool HasReward() const { return !RewardDatas.empty(); }
    int SessionID() const { return m_SessionID; }
    void ShowGetRewardPanel();
    void ShowUpgradeGetRewardPanel() {}
    int PanelRequests() const { return m_panelRequests; }

private:
    void OnTowerLockTypeChangedHandle(E_TowerLockType type, int towerId);
    void Queue(RewardData data, E_RewardType type);
    bool Accumulate(const std::string& id, int num);

    int m_SessionID = 0;
    int m_panelRequests = 0;
    std::map<int, std::string> _ItemTypeToConfigId;
    bool m_listening = false;
};
