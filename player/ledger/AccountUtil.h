// The only writer of the item ledger (the "AccountData" document).
//
// Every change through ModifyAccountItemCount is written to the ledger,
// announced (ItemUpdate, then ItemUpdateWithParam with the type and the
// signed change), saved at once and reported to analytics as
// "modify_account_res" with "res_id", "count" and "reason". Counts may fall
// below zero; an entry stays when it reaches zero. An item of type Tower is
// not stored: it unlocks the matching item-locked tower, in the bag or among
// the carried towers. Nor is an item of type Exp: it is added to the player
// record's experience (run currency Exp, which raises the player level) and
// the player record is saved. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "player/save/SaveRecords.h"

class AccountUtil {
public:
    // Changes the item registered for the type. Returns whether the change
    // was applied (false, logged, when the type has no item id or the ledger
    // is not loaded).
    static bool ModifyAccountItemCount(cfg::E_ItemType e_ItemType, int count, const std::string& reasonLog,
                                       bool noEventBrocast);
    // Changes the item of that id; false (logged) for an id without a TblItem row.
    static bool ModifyAccountItemCount(const std::string& resId, int count, const std::string& reasonLog);

    static int GetAccountItemCount(cfg::E_ItemType e_ItemType);
    // 0, logged, for an id without a TblItem row; 0 for an id without an entry.
    static int GetAccountItemCountById(const std::string& resId);
    // The count of the type's item without any log line (0 when unknown).
    static int PeekAccountItemCount(cfg::E_ItemType e_ItemType);

    // On the given list (a new document being filled): adds to the first
    // entry of the type's item or appends one; no event, save or analytics.
    static void SetAccountItemData(std::vector<AccountItemData>& accountItemDatas, cfg::E_ItemType e_ItemType,
                                   int count);
    // Sets the ledger entry of the type's item to `count` and broadcasts the
    // two item events (with the new value); left to the next periodic save.
    static void SetAccountItemData(cfg::E_ItemType e_ItemType, int count);
    // Removes the first entry of the type's item; no event, no save.
    static void ClearAccountItem(cfg::E_ItemType e_ItemType);

private:
    static bool ModifyAccountData(cfg::E_ItemType itemType, const std::string& resId, int count,
                                  const std::string& reasonLog, bool noEventBrocast);
    static void ModifyAccountItem(AccountSaveData& account, const std::string& resId, int count);
    static void ModifyTowerData(int towerId);
};
