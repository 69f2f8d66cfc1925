/*
 * Checks and pays cost lists against the balances in the player record. Payment runs in two
 * passes: the whole list is checked first, then deducted entry by entry, with earlier deductions
 * returned if the record refuses one. Without a player record each balance counts as 0, so only
 * lists that cost nothing pass.
 */
#include "player/ledger/CurrencyHelper.h"

#include <cstdint>
#include <map>

#include "foundation/LogSystem.h"
#include "player/save/SaveDataModule.h"

std::string CurrencyHelper::GetCurrencyIcon(const std::string& icon) { return "CurrencyIcon/" + icon + ".png"; }

bool CurrencyHelper::CheckCurrency(int id, int count) {
    const GameSaveData* game = SaveDataModule::GameSave();
    int64_t have = game ? game->GetCurrency(id) : 0;
    return have >= count;
}

bool CurrencyHelper::CheckCurrency(cfg::E_Currency id, int count) { return CheckCurrency(static_cast<int>(id), count); }

cfg::E_Currency CurrencyHelper::CheckCurrencyList(const std::vector<cfg::CurrencyStruct>& list) {
    const GameSaveData* game = SaveDataModule::GameSave();
    std::map<cfg::E_Currency, int64_t> needed;
    for (const cfg::CurrencyStruct& c : list) {
        if (c.Count <= 0) continue;
        int64_t& sum = needed[c.Id];
        // Summing per currency catches repeats: with 10 Coin, entries of 6 and 6 give sums of 6
        // and 12, and the second one fails. The 64-bit sum also keeps large int counts from
        // overflowing.
        sum += c.Count;
        int64_t have = game ? game->GetCurrency(c.Id) : 0;
        if (have < sum) return c.Id;
    }
    return cfg::E_Currency::None;
}

cfg::E_Currency CurrencyHelper::ReduceCurrencyList(const std::vector<cfg::CurrencyStruct>& list) {
    cfg::E_Currency failed = CheckCurrencyList(list);
    if (failed != cfg::E_Currency::None) return failed;
    GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr) return cfg::E_Currency::None;  // nothing to pay: every entry is 0 or less
    std::vector<const cfg::CurrencyStruct*> paid;
    for (const cfg::CurrencyStruct& c : list) {
        if (c.Count <= 0) continue;
        if (!game->TryReduceCurrency(c.Id, c.Count)) {
            // Each paid entry is added to the balance as it stands now, so a currency paid twice
            // gets both amounts back.
            for (const cfg::CurrencyStruct* p : paid) game->SetCurrency(p->Id, game->GetCurrency(p->Id) + p->Count);
            LogUtil::Error("payment refused by the player record: " + std::string(cfg::EnumName(c.Id)) + " " +
                           std::to_string(c.Count) + "; nothing deducted");
            return c.Id;
        }
        paid.push_back(&c);
    }
    return cfg::E_Currency::None;
}
