/*
 * Decides what a typed text does: the code table is asked first, then the optional console, and a
 * text neither accepts gets a tip. Redeem does the work and reports the outcome; OnConfirmBtnClick
 * feeds it the page's input and derives from the outcome whether the page closes. The input itself
 * is left as typed.
 */
#include "player/progression/CdkeyRedeem.h"

#include <algorithm>
#include <vector>

#include "foundation/LogSystem.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/SaveDataModule.h"

namespace {
// The key reaches the caller even when no tip display is bound.
void Tip(const std::string& key, std::string* out) {
    if (out) *out = key;
    if (auto& show = CdkeyNeighbours::Get().showDictTips) show(key, 1.0f);
}

bool Contains(const std::vector<std::string>& list, const std::string& code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}
}  // namespace

CdkeyResult CdkeyPageModel::Redeem(const std::string& code, std::string* tipKey) {
    const cfg::Tables* t = PlayerConfig();
    const cfg::CdkeyConfig* row = t ? t->TblCdkeyConfig.GetByCdkey(code) : nullptr;
    if (row != nullptr) {
        // Returns before the save is touched, and without a tip.
        if (row->TakeType == cfg::E_TakeType::None) return CdkeyResult::NothingToTake;
        GameSaveData* game = SaveDataModule::GameSave();
        GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
        if (game == nullptr || reward == nullptr) {
            // Recording the code without its grant would lose the rewards.
            LogUtil::Error(game == nullptr ? "gift code not redeemed: the player record is not loaded"
                                           : "gift code not redeemed: the reward system is not running");
            return CdkeyResult::NotLoaded;
        }
        const bool daily = row->TakeType == cfg::E_TakeType::DailyOnce;
        // Has to be a reference, so that the push_back below changes the save's own list.
        std::vector<std::string>& taken = daily ? game->ByteDailyOnceCdkeyRecord : game->ByteOnceCdkeyRecord;
        if (Contains(taken, code)) {
            Tip(daily ? "UI_1017" : "UI_1018", tipKey);
            return CdkeyResult::AlreadyTaken;
        }
        {
            // The code's record and what it grants are stored together.
            SaveTransaction save;
            taken.push_back(code);
            save.Add(LedgerDoc::Game);
            for (const cfg::StringInt& r : row->Rewards)
                reward->AddReward(r.Id, r.IntValue, "cdkey_get", false, E_RewardType::Normal);
            save.Commit();
        }
        // Requested after the commit, once for the whole code however many rewards the row has.
        reward->ShowGetRewardPanel();
        return CdkeyResult::Granted;
    }
    CdkeyNeighbours& n = CdkeyNeighbours::Get();
    // An empty text never reaches the console and falls through to the not-found tip.
    if (!code.empty() && n.checkConsoleCode && n.checkConsoleCode(code)) {
        if (n.setConsoleCode) n.setConsoleCode(code);
        Tip("active gm success", tipKey);
        return CdkeyResult::ConsoleActivated;
    }
    Tip("UI_1016", tipKey);
    return CdkeyResult::NotFound;
}

CdkeyResult CdkeyPageModel::OnConfirmBtnClick() {
    // Cleared first because Redeem leaves it untouched on outcomes without a tip, such as Granted.
    lastTip.clear();
    CdkeyResult r = Redeem(input, &lastTip);
    closed = r != CdkeyResult::NotFound && r != CdkeyResult::NotLoaded;
    return r;
}
