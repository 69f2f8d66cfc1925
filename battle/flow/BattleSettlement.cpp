/*
 * Settles a finished battle: works out stars and rewards, writes the result into the save and pays
 * the rewards once. OpenSettlementPage drives it, calling ApplyResult and Rewards and then parking
 * the items with SettlementRewards::Hold. The hold id travels in the page arguments, and whoever
 * credits first empties the hold, so later attempts find nothing. Without a page manager the
 * rewards are credited on the spot.
 */
#include "battle/flow/BattleSettlement.h"

#include <algorithm>

#include "battle/flow/GameMode_GamePlay.h"
#include "battle/units/GamePlayDatabase.h"
#include "config/records/GlobalConfig.h"
#include "config/records/PassConfig.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/GameSystem_Drop.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveDataModule.h"
#include "framework/core/AnalyticsDoor.h"

namespace Settlement {

// Half is computed as a double so that odd totals do not round down: of 5 lives, 3 left give two
// stars but 2 give one, since 2.5 is the limit. The result is at least 1, even with no lives left.
int Stars(int lives, int fullLives) {
    if (lives >= fullLives) return 3;
    if (static_cast<double>(fullLives) * 0.5 <= lives) return 2;
    return 1;
}

// Each level owns three consecutive box ids: level 1 has 1 to 3, level 2 has 4 to 6. With two
// stars the first two boxes become claimable and the third is None.
std::array<std::pair<int32_t, E_LvRewardType>, 3> ChapterBoxes(int level, int stars) {
    std::array<std::pair<int32_t, E_LvRewardType>, 3> boxes{};
    for (int i = 0; i < 3; ++i)
        boxes[i] = {level * 3 - 2 + i, i < stars ? E_LvRewardType::CanReward : E_LvRewardType::None};
    return boxes;
}

// Amounts scale with w, the wave counted from 1: a CoinCount of 20 at wave 5 gives 100. Losses are
// paid by the same rule, without the win extras. An empty drop function just leaves out the drop
// items.
std::vector<ItemData> Rewards(const cfg::PassConfig& pass, int w, bool win, int level, const DropDraw& drop) {
    std::vector<ItemData> out;
    out.push_back({"IN00001", pass.CoinCount * w});
    out.push_back({"IN00006", pass.GamCount * w});
    if (drop)
        for (const auto& d : pass.Drop)
            for (const ItemData& item : drop(d.Id, w * d.IntValue)) out.push_back(item);
    if (win && level == 1) out.push_back({"IT00011", 1});
    // A win also pays experience toward the player level, as many points as coins.
    if (win) out.push_back({"IN00004", pass.CoinCount * w});
    return out;
}

// Updates the save in memory only; the caller writes it out. A loss stores the zero-based wave
// index, while the success record uses the wave counted from 1.
Outcome ApplyResult(GameSaveData& game, LevelSaveData* levels, bool win, int waveIndex, int lives, int fullLives,
                    int passCount) {
    Outcome o;
    const int L = game.playerSelectedLv;
    const int w = waveIndex + 1;
    if (win) {
        ++game.gameTimes_Win;
        game.waveRecord = 0;
    } else {
        ++game.gameTimes_Fail;
        game.waveRecord = waveIndex;
    }
    o.stars = Stars(lives, fullLives);
    if (L >= 0) {
        // Grows the list so that index L exists: level 3 on a list of 2 makes it 4 long, with
        // zeros in the new places. Stars are recorded only for a win and never lowered.
        if (static_cast<int>(game.levelStars.size()) <= L) game.levelStars.resize(L + 1, 0);
        if (win && game.levelStars[L] < o.stars) game.levelStars[L] = o.stars;
    }
    if (win && levels)
        for (const auto& [id, state] : ChapterBoxes(L, o.stars)) levels->SetRewardData(id, state);
    if (win) {
        // Only a win on the newest unlocked level opens another, and the number of passes is the
        // cap; replaying an older level unlocks nothing.
        if (L == game.playerUnlockedLv && game.playerUnlockedLv < passCount) {
            ++game.playerUnlockedLv;
            o.unlockedNext = true;
        }
        // Records compare by level first and by wave only within the same level.
        if (L > game.SuccessLevelRecord || (L == game.SuccessLevelRecord && game.SuccessWaveRecord < w)) {
            game.SuccessLevelRecord = L;
            game.SuccessWaveRecord = w;
        }
    }
    return o;
}

}  // namespace Settlement

// ---------------------------------------------------------------- rewards held

void SettlementRewards::SetCreditForTests(Credit credit) { s_credit = std::move(credit); }

// Only one set is held at a time, so an earlier one is credited before it is replaced rather than
// lost.
int SettlementRewards::Hold(std::vector<ItemData> rewards) {
    CreditPending();
    s_pending = std::move(rewards);
    s_pendingHold = ++s_lastHold;
    return s_pendingHold;
}

// Id 0 means nothing was set aside yet, so the rewards are held now. A nonzero id is kept only
// while it is the current hold; a stale one yields 0 and its rewards are not held a second time.
int SettlementRewards::Adopt(int id, std::vector<ItemData> rewards) {
    if (id != 0) return id == s_pendingHold ? id : 0;
    return Hold(std::move(rewards));
}

bool SettlementRewards::CreditHold(int id) { return id != 0 && id == s_pendingHold && CreditPending(); }

void SettlementRewards::CreditExtra(const ItemData& item, const std::string& reason) {
    if (item.count == 0) return;
    if (s_credit)
        s_credit(item, reason);
    else
        AccountUtil::ModifyAccountItemCount(item.ResId, item.count, reason);
}

bool SettlementRewards::CreditPending() {
    if (s_pendingHold == 0) return false;
    // Forget first: a credit that re-enters (an item event) finds nothing left.
    std::vector<ItemData> items = std::move(s_pending);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly.
    s_pending.clear();
    s_pendingHold = 0;
    for (const ItemData& item : items) CreditExtra(item, "level_settle");
    // One save covers the whole batch; it is skipped when a test's credit function took the items.
    if (!s_credit)
        if (SaveDataModule* m = SaveDataModule::Instance()) m->gameStrategy.SaveData();
    return true;
}

// The last id is not reset, so ids handed out earlier do not match a later hold.
void SettlementRewards::ResetForTests() {
    s_pending.clear();
    s_pendingHold = 0;
    s_credit = nullptr;
}

// ---------------------------------------------------------------- settling

void PlayerInfoTool::OpenSettlementPage(bool isWIN) {
    GameMode_GamePlay* mode = GameMode_GamePlay::Instance();
    const int recordPass = GamePlayDatabase::Instance().PassID();
    EventModule::BroadCast<E_GameEvent::PlayerInfoUI_Refresh>();
    EventModule::BroadCast<E_GameEvent::SettleLevle>(isWIN, recordPass);
    // The battle is over: its snapshot is no longer offered for resume.
    ProgressHelper::Invalid();

    LogUtil::Info(std::string("[GameMode_GamePlay] battle ") + (isWIN ? "won" : "lost"));
    // The page's show step reports the battle's end; without a page manager
    // (a headless test) no page shows, and the end is reported now.
    UIModule* ui = UIModule::Instance();
    const bool withPage = ui && ui->GetUIConfig();
    if (!withPage) Quarn::Analytics::AnalyticsDoor::Get().SendGameFinishEvent(isWIN);

    GameSaveData* game = SaveDataModule::GameSave();
    if (!game) {
        LogUtil::Error("[PlayerInfoTool] no game save loaded: the battle is not settled");
        return;
    }
    const cfg::Tables* t = DataTableModule::Tables();
    const int L = game->playerSelectedLv;
    const cfg::PassConfig* pass = t ? t->TblPass.GetOrDefault(L) : nullptr;
    if (!pass) {
        UITipsModule::ShowDebugTips("关卡配置不存在，请喊策划，对应关卡Id = " + std::to_string(L), 3.0f);
        // The battle is over and no page opens: leave it for the main menu
        // rather than leave the player on a stopped board.
        if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
        return;
    }
    // Without a running game mode the battle counts as wave 1 with no lives left.
    const int waveIndex = mode ? mode->WaveIndex() : 0;
    const int w = waveIndex + 1;
    const int lives = mode ? mode->PlayerLiveNumber() : 0;
    // The talent's extra lives count toward the full total: 5 configured plus 2 from the talent
    // make 7, so 4 left earn two stars.
    int full = t->TblGlobal.Data().PlayerLives;
    if (const TalentData* talent = SaveDataModule::TalentSave()) full += talent->GetTalentNum(cfg::E_TalentType::AddHp);
    const Settlement::Outcome outcome = Settlement::ApplyResult(*game, SaveDataModule::LevelSave(), isWIN, waveIndex, lives, full,
                            static_cast<int>(t->TblPass.DataList().size()));

    SettlementPageArgs args;
    args.PassID = recordPass;
    args.WaveId = w;
    args.IsWin = isWIN;
    args.MaxWave = static_cast<int>(pass->WaveIDArray.size());
    args.Stars = outcome.stars;
    args.Rewards = Settlement::Rewards(*pass, w, isWIN, L, [](const std::string& id, int count) {
        GameSystem_Drop* drop = GameSystem_Drop::Instance();
        return drop ? drop->GetRewardsOnlyHaveByDropId(id, count) : std::vector<ItemData>{};
    });
    // Set aside until the page's show step credits them (or its close, or the quit).
    args.RewardsHold = SettlementRewards::Hold(args.Rewards);
    // The result is saved while the rewards are still pending; CreditPending saves the game data
    // again once they are paid.
    if (SaveDataModule* m = SaveDataModule::Instance()) {
        m->gameStrategy.SaveData();
        m->levelStrategy.SaveData();
    }
    if (!withPage) {
        // No page manager (a headless test): the rewards are credited now.
        SettlementRewards::CreditPending();
        return;
    }
    ui->OpenPage<SettlementPageArgs>(E_UIPageType::UI_QZSettlementPage, true, args).Forget();
}
