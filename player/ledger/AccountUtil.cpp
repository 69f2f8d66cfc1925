/*
 * Applies item gains and losses to the player's saved records and answers how many of an item are
 * held. Changes by type or by id meet in ModifyAccountData, which picks the record by item type,
 * then broadcasts, saves and reports to analytics. The ledger is a plain list of id and count
 * pairs searched from the front, so an item without an entry counts as zero. The
 * SetAccountItemData and ClearAccountItem methods edit that list directly and do not save it
 * themselves.
 */
#include "player/ledger/AccountUtil.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/core/AnalyticsDoor.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/SaveDataModule.h"

namespace {

std::string TypeName(cfg::E_ItemType t) { return std::string(cfg::EnumName(t)); }

// The registered item id of a type; empty when none (logged by the map).
std::string ResIdOf(cfg::E_ItemType type) {
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (reward == nullptr) {
        LogUtil::Error("Res not exist:" + TypeName(type));
        return std::string();
    }
    return reward->GetResItemId(type);
}

// The result points into the vector, so it must not be used after an entry is added or erased.
// Null means the id has no entry yet.
AccountItemData* FindEntry(std::vector<AccountItemData>& list, const std::string& resId) {
    for (AccountItemData& e : list)
        if (e.ResID == resId) return &e;
    return nullptr;
}

// Adds without wrapping round: a count stays within the 32-bit range.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    // The sum is formed in 64 bits because the 32-bit one could overflow before the clamp sees it:
    // 2147483647 + 1 becomes 2147483648 here and is then cut back to 2147483647.
    int64_t r = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

}  // namespace

bool AccountUtil::ModifyAccountItemCount(cfg::E_ItemType e_ItemType, int count, const std::string& reasonLog,
                                         bool noEventBrocast) {
    std::string resId = ResIdOf(e_ItemType);
    if (resId.empty()) {
        LogUtil::Error("当前类型没有对应资源id，E_ItemType：" + TypeName(e_ItemType));
        return false;
    }
    return ModifyAccountData(e_ItemType, resId, count, reasonLog, noEventBrocast);
}

// The row is needed for its ItemType, which decides the record that changes. This form always
// broadcasts.
bool AccountUtil::ModifyAccountItemCount(const std::string& resId, int count, const std::string& reasonLog) {
    const cfg::Tables* tables = PlayerConfig();
    const cfg::ItemConfig* row = tables ? tables->TblItem.GetOrDefault(resId) : nullptr;
    if (row == nullptr) {
        LogUtil::Error("资源不存在,id = " + resId);
        return false;
    }
    return ModifyAccountData(row->ItemType, resId, count, reasonLog, false);
}

// Each early return comes before the events, the save and the analytics, so a change refused here
// leaves no trace but the log line. The Tower and Exp branches do not need the ledger; only the
// last branch insists that it is loaded.
bool AccountUtil::ModifyAccountData(cfg::E_ItemType itemType, const std::string& resId, int count,
                                    const std::string& reasonLog, bool noEventBrocast) {
    AccountSaveData* account = SaveDataModule::AccountSave();
    if (itemType == cfg::E_ItemType::Tower) {
        const cfg::Tables* tables = PlayerConfig();
        const cfg::ItemConfig* row = tables ? tables->TblItem.GetOrDefault(resId) : nullptr;
        if (row == nullptr) {
            LogUtil::Error("资源不存在,id = " + resId);
            return false;
        }
        // A tower item unlocks a tower instead of being counted, so count plays no part in the
        // unlock.
        ModifyTowerData(row->TowerId);
    } else if (itemType == cfg::E_ItemType::Exp) {
        // Experience is the player record's run currency Exp, where it raises
        // the player level; the ledger keeps no entry of it.
        GameSaveData* game = SaveDataModule::GameSave();
        if (game == nullptr) {
            LogUtil::Error("player record not loaded: experience " + std::to_string(count) + " (" + reasonLog +
                           ") dropped");
            return false;
        }
        game->AddCurrency(cfg::E_Currency::Exp, count);
        LedgerSaves::Save(LedgerDoc::Game);
        account = nullptr;  // the ledger itself did not change
    } else {
        if (account == nullptr) {
            LogUtil::Error("item ledger not loaded: change of " + resId + " by " + std::to_string(count) +
                           " (" + reasonLog + ") dropped");
            return false;
        }
        ModifyAccountItem(*account, resId, count);
    }
    // Listeners run before the save and see the new count.
    if (!noEventBrocast) {
        EventModule::BroadCast<E_GameEvent::ItemUpdate>();
        // Listeners get the change, not the new total: adding 3 to 5 sends 3.
        EventModule::BroadCast<E_GameEvent::ItemUpdateWithParam>(itemType, count);
    }
    // Null after an Exp change, or when a tower was handled without a loaded ledger.
    if (account != nullptr) LedgerSaves::Save(LedgerDoc::Account);

    Quarn::Analytics::AnalyticsDoor::Get().AddCommonParams();
    Quarn::Analytics::AnalyticsDoor::Get().AddParam("res_id", resId);
    Quarn::Analytics::AnalyticsDoor::Get().AddParam("count", count);
    Quarn::Analytics::AnalyticsDoor::Get().AddParam("reason", reasonLog);
    Quarn::Analytics::AnalyticsDoor::Get().SendCustomEvent("modify_account_res");
    return true;
}

// The count is a signed change: an entry of 5 with -3 becomes 2. An id without an entry gets one
// that starts at count.
void AccountUtil::ModifyAccountItem(AccountSaveData& account, const std::string& resId, int count) {
    if (AccountItemData* e = FindEntry(account.accountItemDatas, resId)) e->ItemCount = SaturatingAdd(e->ItemCount, count);
    else account.accountItemDatas.push_back(AccountItemData{resId, count});
}

void AccountUtil::ModifyTowerData(int towerId) {
    TowerSaveData* towers = SaveDataModule::TowerSave();
    if (towers == nullptr) {
        LogUtil::Error("tower collection not loaded: tower " + std::to_string(towerId) + " not unlocked");
        return;
    }
    // Wherever the tower is listed, bag or carried, an item-locked entry unlocks.
    auto unlockIn = [towerId](std::vector<TowerData>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            TowerData d = list[i];
            // All three conditions must hold, so a tower with another unlock type stays locked,
            // and a repeated grant finds nothing left to change.
            if (d.TowerType() == E_TowerLockType::Lock && d.UnlockType == cfg::E_UnlockType::Active &&
                d.TowerId == towerId) {
                // d is a copy, so the new state reaches the list only through the write-back
                // below.
                d.SetTowerType(E_TowerLockType::Unlock);
                if (i < list.size()) list[i] = d;
            }
        }
    };
    unlockIn(towers->BagTowerDatas);
    unlockIn(towers->CarryTowerDatas);
    LedgerSaves::Save(LedgerDoc::Tower);
}

int AccountUtil::GetAccountItemCount(cfg::E_ItemType e_ItemType) { return GetAccountItemCountById(ResIdOf(e_ItemType)); }

// Zero can mean an id missing from the item table, which is logged, a ledger that is not loaded,
// or an item never received.
int AccountUtil::GetAccountItemCountById(const std::string& resId) {
    const cfg::Tables* tables = PlayerConfig();
    if (tables == nullptr || tables->TblItem.GetOrDefault(resId) == nullptr) {
        LogUtil::Error("资源不存在,id = " + resId);
        return 0;
    }
    AccountSaveData* account = SaveDataModule::AccountSave();
    if (account == nullptr) return 0;
    const AccountItemData* e = FindEntry(account->accountItemDatas, resId);
    return e ? e->ItemCount : 0;
}

// Reads the same ledger count without logging here: the id comes from FindResItemId, whose null
// result simply gives 0.
int AccountUtil::PeekAccountItemCount(cfg::E_ItemType e_ItemType) {
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    AccountSaveData* account = SaveDataModule::AccountSave();
    if (reward == nullptr || account == nullptr) return 0;
    const std::string* id = reward->FindResItemId(e_ItemType);
    if (id == nullptr) return 0;
    const AccountItemData* e = FindEntry(account->accountItemDatas, *id);
    return e ? e->ItemCount : 0;
}

// Despite its name this overload adds to the passed list: an entry of 5 with count 3 becomes 8. It
// sends no events.
void AccountUtil::SetAccountItemData(std::vector<AccountItemData>& accountItemDatas, cfg::E_ItemType e_ItemType,
                                     int count) {
    std::string resId = ResIdOf(e_ItemType);
    if (AccountItemData* e = FindEntry(accountItemDatas, resId)) e->ItemCount = SaturatingAdd(e->ItemCount, count);
    else accountItemDatas.push_back(AccountItemData{resId, count});
}

// This overload replaces the count in the loaded ledger: an entry of 5 with count 3 becomes 3.
// Listeners are told, but the caller has to see to the save.
void AccountUtil::SetAccountItemData(cfg::E_ItemType e_ItemType, int count) {
    AccountSaveData* account = SaveDataModule::AccountSave();
    if (account == nullptr) {
        LogUtil::Error("item ledger not loaded: setting " + TypeName(e_ItemType) + " dropped");
        return;
    }
    std::string resId = ResIdOf(e_ItemType);
    if (AccountItemData* e = FindEntry(account->accountItemDatas, resId)) e->ItemCount = count;
    else account->accountItemDatas.push_back(AccountItemData{resId, count});
    EventModule::BroadCast<E_GameEvent::ItemUpdate>();
    // The number sent here is the new total, whereas ModifyAccountData sends the change.
    EventModule::BroadCast<E_GameEvent::ItemUpdateWithParam>(e_ItemType, count);
}

// Removes the whole entry rather than setting it to zero; later reads give 0 either way. No event
// is sent.
void AccountUtil::ClearAccountItem(cfg::E_ItemType e_ItemType) {
    AccountSaveData* account = SaveDataModule::AccountSave();
    if (account == nullptr) return;
    std::string resId = ResIdOf(e_ItemType);
    auto& list = account->accountItemDatas;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->ResID == resId) {
            // Erasing invalidates the iterator, so the loop must end here.
            list.erase(it);
            return;
        }
}
