/*
 * Credits items through the ledger and queues each credited grant for display. Control runs in a
 * fixed order: the ledger decides first, then the amount either joins a queued entry or becomes a
 * new one with its own grant number. The type-to-id map is filled when the tables load, so lookups
 * by type find nothing before that. Tower unlocks arrive separately, through an event listener
 * that is active between InitSystem and ReleaseSystem.
 */
#include "player/ledger/GameSystem_GetReward.h"

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/PlayerConfig.h"

void GameSystem_GetReward::InitSystem() {
    BaseSubSystem<GameSystem_GetReward>::InitSystem();
    // The flag keeps a repeated InitSystem from registering the handler twice, which would queue
    // each unlocked tower twice.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::TowerLockTypeChanged, &GameSystem_GetReward::OnTowerLockTypeChangedHandle>(
            this);
        m_listening = true;
    }
}

void GameSystem_GetReward::ReleaseSystem() {
    RewardDatas.clear();
    m_SessionID = 0;
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::TowerLockTypeChanged,
                                    &GameSystem_GetReward::OnTowerLockTypeChangedHandle>(this);
        m_listening = false;
    }
}

void GameSystem_GetReward::OnDataTableLoaded() {
    const cfg::Tables* tables = PlayerConfig();
    if (tables == nullptr) return;
    // Assignment overwrites, so when several rows share a type the last one wins.
    for (const cfg::ItemConfig& row : tables->TblItem.DataList())
        _ItemTypeToConfigId[static_cast<int>(row.ItemType)] = row.Id;
}

// Writes no log line, for callers that can accept a missing type. The pointer refers to the map's
// own string, so a table reload can change the text behind it.
const std::string* GameSystem_GetReward::FindResItemId(cfg::E_ItemType resType) const {
    auto it = _ItemTypeToConfigId.find(static_cast<int>(resType));
    return it == _ItemTypeToConfigId.end() ? nullptr : &it->second;
}

std::string GameSystem_GetReward::GetResItemId(cfg::E_ItemType resType) const {
    if (const std::string* id = FindResItemId(resType)) return *id;
    LogUtil::Error("Res not exist:" + std::string(cfg::EnumName(resType)));
    return std::string();
}

cfg::E_ItemType GameSystem_GetReward::GetItemType(const std::string& id) const {
    const cfg::Tables* tables = PlayerConfig();
    const cfg::ItemConfig* row = tables ? tables->TblItem.GetOrDefault(id) : nullptr;
    if (row == nullptr) {
        LogUtil::Error("Res not exist:" + id);
        return cfg::E_ItemType::None;
    }
    return row->ItemType;
}

bool GameSystem_GetReward::Accumulate(const std::string& id, int num) {
    // The amount is added once, to the newest queued entry of the id, so the
    // popup shows exactly what the ledger received.
    for (auto it = RewardDatas.rbegin(); it != RewardDatas.rend(); ++it)
        if (it->ResId == id) {
            it->ResNumber += num;
            return true;
        }
    return false;
}

void GameSystem_GetReward::Queue(RewardData data, E_RewardType type) {
    if (type == E_RewardType::AccountReward) AccountRewardDatas.push_back(std::move(data));
    else RewardDatas.push_back(std::move(data));
}

bool GameSystem_GetReward::AddReward(const std::string& id, int num, const std::string& reasonLog,
                                     bool isAccumulation, E_RewardType e_RewardType) {
    // A refused credit returns before the queue or the grant number changes, so nothing is shown
    // that was not received.
    if (!AccountUtil::ModifyAccountItemCount(id, num, reasonLog)) return false;
    if (isAccumulation && Accumulate(id, num)) return true;
    Queue(RewardData{id, num, ++m_SessionID}, e_RewardType);
    return true;
}

bool GameSystem_GetReward::AddReward(cfg::E_ItemType e_ItemType, int num, const std::string& reasonLog,
                                     bool isAccumulation, E_RewardType e_RewardType) {
    if (!AccountUtil::ModifyAccountItemCount(e_ItemType, num, reasonLog, false)) return false;
    std::string id = GetResItemId(e_ItemType);
    if (isAccumulation && Accumulate(id, num)) return true;
    Queue(RewardData{id, num, ++m_SessionID}, e_RewardType);
    return true;
}

void GameSystem_GetReward::AddRewardList(const std::string& reasonLog, E_RewardType e_RewardType) {
    if (RewardDataList.empty()) return;
    std::vector<RewardData> batch;
    // Taking the batch out first leaves the member list empty while the ledger announces its
    // changes; entries added by a listener wait for the next call instead of disturbing this loop.
    batch.swap(RewardDataList);
    int session = m_SessionID + 1;
    bool any = false;
    for (RewardData& r : batch) {
        // A refused entry is skipped and the rest are still granted.
        if (!AccountUtil::ModifyAccountItemCount(r.ResId, r.ResNumber, reasonLog)) continue;
        r.SessionID = session;
        Queue(r, e_RewardType);
        any = true;
    }
    // The number is used up only if something was credited. From 7, a batch with two credited
    // entries gives both 8 and leaves the counter at 8.
    if (any) m_SessionID = session;
}

void GameSystem_GetReward::ShowGetRewardPanel() {
    ++m_panelRequests;
    if (OpenRewardPanel) OpenRewardPanel();
}

void GameSystem_GetReward::OnTowerLockTypeChangedHandle(E_TowerLockType type, int towerId) {
    // Other lock state changes raise the same event and are ignored here.
    if (type == E_TowerLockType::Unlock) UnlockReward.push_back(towerId);
}
