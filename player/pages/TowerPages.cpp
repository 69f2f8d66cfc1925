/*
 * Turns stored tower records into the texts, flags and fractions that the tower, card details and
 * new-tower pages show, and carries out the swap and the upgrade those pages offer. Costs and
 * bonuses come from GameSystem_Tower, holdings from AccountUtil, and changes are written into the
 * tower save document. Events link the steps: the details page broadcasts SelectTower, a swap or
 * cancel broadcasts SelectTowerOver, and a paid upgrade broadcasts TowerUpgrade. The page models
 * hold copies of records, so they must be read again from the save after a change.
 */
#include "player/pages/TowerPages.h"

#include <algorithm>
#include <cstdio>

#include "foundation/LogSystem.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/events/EventModule.h"
#include "player/ledger/AccountUtil.h"
#include "framework/core/AnalyticsDoor.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/save/SaveDataModule.h"

namespace {
void Tip(const std::string& key, float seconds) {
    if (auto& show = TowerPageNeighbours::Get().showTips) show(key, seconds);
}

// %g drops trailing zeros and keeps six significant digits: 0.50 gives "0.5" and 2.0 gives "2".
std::string Plain(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string TwoDecimals(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

// A missing tower system and a level without a cost row give the same empty result, so callers
// cannot tell them apart.
std::optional<std::vector<cfg::StringInt>> CostOf(const TowerData& d) {
    GameSystem_Tower* t = GameSystem_Tower::Instance();
    return t ? t->GetTowerUpgradeCost(d) : std::nullopt;
}
}  // namespace

// Entry 0 of the cost is the currency and entry 1 the piece count. The item counted is the row's
// PieceId; the id inside entry 1 is not read. A missing row or a cost of fewer than two entries
// returns the defaults, with hasCost false.
PieceProgress TowerPieceProgress(const TowerData& data) {
    PieceProgress p;
    const cfg::Tables* t = PlayerConfig();
    const cfg::TowerConfig* row = t ? t->TblTower.GetOrDefault(data.TowerId) : nullptr;
    if (row == nullptr) return p;
    auto cost = CostOf(data);
    if (!cost || cost->size() < 2) return p;
    p.hasCost = true;
    p.owned = AccountUtil::GetAccountItemCountById(row->PieceId);
    p.need = (*cost)[1].IntValue;
    p.shortOfPieces = p.owned < p.need;
    // With 3 of 10 pieces the fill is 0.3; with 12 of 10 it stays at 1 while the text still reads
    // "12/10". The need > 0 test guards the division.
    p.fill = p.shortOfPieces && p.need > 0 ? static_cast<float>(p.owned) / static_cast<float>(p.need) : 1.0f;
    p.text = std::to_string(p.owned) + "/" + std::to_string(p.need);
    return p;
}

// Stops at the first match and overwrites the whole record, flags included, so the caller's copy
// must be current in every field. Hero records are not searched.
bool ReplaceTowerById(TowerSaveData& save, const TowerData& data) {
    for (auto* list : {&save.CarryTowerDatas, &save.BagTowerDatas, &save.NotDisplay})
        for (TowerData& d : *list)
            if (d.TowerId == data.TowerId) {
                d = data;
                return true;
            }
    return false;
}

// ---------------------------------------------------------------- tower page

void TowerPageModel::Show() {
    TowerSaveData* save = SaveDataModule::TowerSave();
    if (save == nullptr) return;
    // Sorts the save's own list, not a copy. The page's two lists are copied afterwards and go
    // stale as soon as the save changes.
    std::sort(save->BagTowerDatas.begin(), save->BagTowerDatas.end(),
              [](const TowerData& a, const TowerData& b) { return GameSystem_Tower::TowerDataCompare(a, b) < 0; });
    carry = save->CarryTowerDatas;
    bag = save->BagTowerDatas;
}

// Works on the save alone; the page's own lists catch up when Show runs again. The caller must
// pass as own the tower standing in the slot, because the slot is overwritten without a
// comparison.
bool TowerPageModel::Swap(int slot, TowerData own, TowerData offered, bool report) {
    TowerSaveData* save = SaveDataModule::TowerSave();
    if (save == nullptr || slot < 0 || slot >= static_cast<int>(save->CarryTowerDatas.size())) return false;
    auto inBag = std::find_if(save->BagTowerDatas.begin(), save->BagTowerDatas.end(),
                              [&](const TowerData& d) { return d.TowerId == offered.TowerId; });
    if (inBag == save->BagTowerDatas.end()) {
        LogUtil::Error("tower swap: tower " + std::to_string(offered.TowerId) + " is not in the bag");
        return false;
    }
    // Both parameters are copies, so the flags have to be set before the records are written into
    // the lists.
    own.IsCarryed = false;
    offered.IsCarryed = true;
    save->CarryTowerDatas[static_cast<size_t>(slot)] = offered;
    save->ModifyBagTowerDatas(offered, own);
    if (report) {
        Quarn::Analytics::AnalyticsDoor::Get().AddCommonParams();
        Quarn::Analytics::AnalyticsDoor::Get().AddParam("up_tower_id", offered.TowerId);
        Quarn::Analytics::AnalyticsDoor::Get().AddParam("down_tower_id", own.TowerId);
        Quarn::Analytics::AnalyticsDoor::Get().SendCustomEvent("tower_change");
    }
    // Sent last, so that listeners read the finished swap. Nothing is saved here;
    // OnSelectTowerOver does that.
    EventModule::BroadCast<E_GameEvent::SelectTowerOver>();
    return true;
}

void TowerPageModel::Cancel() { EventModule::BroadCast<E_GameEvent::SelectTowerOver>(); }

void TowerPageModel::OnSelectTowerOver() {
    m_offered.reset();
    // Show sorts the bag inside the save, so it has to run before the save for the new order to be
    // stored.
    Show();
    LedgerSaves::Save(LedgerDoc::Tower);
}

// ---------------------------------------------------------------- card details

bool CardInfoModel::Open(const TowerData& data) {
    // Kept before the row lookup, so the record changes even when false is returned; the texts
    // then still show what an earlier Open left.
    record = data;
    const cfg::Tables* t = PlayerConfig();
    config = t ? t->TblTower.GetOrDefault(data.TowerId) : nullptr;
    if (config == nullptr) {
        LogUtil::Error("防御塔配置文件不存在，对应id = " + std::to_string(data.TowerId));
        return false;
    }
    upgradeShown = !config->IsGainTower;
    useEnabled = !record.IsCarryed;
    ShowTowerUpLevelProgress();
    ShowTowerProp();
    ShowFourthMergeInfo();
    return true;
}

// With attack bonuses of 1, 0.5 and 0.25 for levels 1 to 3, a level 2 tower reads "1.50" and
// "+0.25". At a level with no next row the added value reads "+0". Without the tower system the
// texts stay as they were.
void CardInfoModel::ShowTowerProp() {
    GameSystem_Tower* tower = GameSystem_Tower::Instance();
    if (tower == nullptr) return;
    auto [atk, nextAtk] = tower->CalculateAtkValue(record);
    auto [range, nextRange] = tower->CalculateRangeValue(record);
    atkText = TwoDecimals(atk);
    rangeText = TwoDecimals(range);
    addAtkText = "+" + Plain(nextAtk);
    addRangeText = "+" + Plain(nextRange);
}

void CardInfoModel::ShowFourthMergeInfo() {
    GameSystem_Tower* tower = GameSystem_Tower::Instance();
    const std::vector<int>* list = tower ? tower->GetFourthMergeListById(record.TowerId) : nullptr;
    // Copied because the pointer leads into the system's index, which is cleared and refilled when
    // the tower data is initialised again.
    m_FourthMergeIndexs = list ? *list : std::vector<int>{};
    if (list == nullptr) LogUtil::Error("四阶合成配置不存在，对应id = " + std::to_string(record.TowerId));
}

// More than a redraw: besides filling the display fields it can record unlocks in the game save
// and store them.
void CardInfoModel::ShowTowerUpLevelProgress() {
    levelText = "LV." + std::to_string(record.TowerLevel);
    progress = TowerPieceProgress(record);
    auto cost = CostOf(record);
    // One cost entry is enough to show the currency, while the piece progress and the upgrade
    // itself need two.
    hasUpCount = cost && !cost->empty();
    if (hasUpCount) {
        upCountText = std::to_string((*cost)[0].IntValue);
        upCountAffordable = AccountUtil::GetAccountItemCountById((*cost)[0].Id) >= (*cost)[0].IntValue;
    } else {
        LogUtil::Error("升级消耗配置有问题，对应塔Id = " + std::to_string(record.TowerId) +
                       ", 对应等级 = " + std::to_string(record.TowerLevel));
    }
    // The fourth-merge unlocks the level has reached, recorded for the battle.
    GameSystem_Tower* tower = GameSystem_Tower::Instance();
    GameSaveData* game = SaveDataModule::GameSave();
    const cfg::Tables* t = PlayerConfig();
    const std::vector<int>* list = tower ? tower->GetFourthMergeListById(record.TowerId) : nullptr;
    if (list == nullptr || game == nullptr || t == nullptr) return;
    bool changed = false;
    for (int id : *list) {
        const cfg::FourthMergeConfig* row = t->TblFourthMerge.GetOrDefault(id);
        // An unlock level equal to the tower's level counts as reached: level 5 passes an
        // UnlockLevel of 5, level 4 does not.
        if (row == nullptr || record.TowerLevel < row->UnlockLevel) continue;
        // Marks already set are passed over, so repeated calls do not save the game document
        // again.
        if (row->UnlockFunc == cfg::E_UnlockFunc::Level5Merge && !game->Level5Merge(row->TowerId)) {
            game->SaveLevel5MergeMap(row->TowerId, true);
            changed = true;
        } else if (row->UnlockFunc == cfg::E_UnlockFunc::Choice && !game->Choice) {
            game->Choice = true;
            changed = true;
        }
    }
    if (changed) LedgerSaves::Save(LedgerDoc::Game);
}

CardInfoModel::UpgradeResult CardInfoModel::OnUpLevelBtnBtnClick() {
    if (config == nullptr) return UpgradeResult::NotFound;
    // The price is looked up again from the record's level; the displayed texts and flags play no
    // part in the decision.
    auto cost = CostOf(record);
    if (!cost || cost->size() < 2) {
        LogUtil::Error("升级消耗配置有问题，对应塔Id = " + std::to_string(record.TowerId) +
                       ", 对应等级 = " + std::to_string(record.TowerLevel));
        return UpgradeResult::NoCost;
    }
    const cfg::StringInt& currency = (*cost)[0];
    const int pieces = (*cost)[1].IntValue;
    const bool currencyShort = AccountUtil::GetAccountItemCountById(currency.Id) < currency.IntValue;
    const bool piecesShort = AccountUtil::GetAccountItemCountById(config->PieceId) < pieces;
    // A player short of both is told about the currency, since it is tested first for the tip and
    // for the result.
    if (currencyShort || piecesShort) {
        Tip(currencyShort ? "Up_Tip_1" : "Up_Tip_2", 1.0f);
        return currencyShort ? UpgradeResult::CurrencyShort : UpgradeResult::PiecesShort;
    }
    TowerSaveData* save = SaveDataModule::TowerSave();
    {
        // The spend and the new level are stored together.
        SaveTransaction tx;
        AccountUtil::ModifyAccountItemCount(config->PieceId, -pieces, "upgrade_tower");
        AccountUtil::ModifyAccountItemCount(currency.Id, -currency.IntValue, "upgrade_tower");
        // Raised after the cost was read, because the cost belongs to the level being left.
        ++record.TowerLevel;
        if (save != nullptr && !ReplaceTowerById(*save, record))
            LogUtil::Error("tower upgrade: tower " + std::to_string(record.TowerId) + " is not in the collection");
        tx.Add(LedgerDoc::Tower);
        tx.Commit();
    }
    const TowerData upgraded = record;  // the TowerUpgrade listeners may re-read the record
    // The carried flag tells OnTowerUpgrade which stored list to read the entry from.
    EventModule::BroadCast<E_GameEvent::TowerUpgrade>(upgraded.TowerId, upgraded.IsCarryed);
    Quarn::Analytics::AnalyticsDoor::Get().AddCommonParams();
    Quarn::Analytics::AnalyticsDoor::Get().AddParam("tower_id", upgraded.TowerId);
    Quarn::Analytics::AnalyticsDoor::Get().AddParam("is_carryed", upgraded.IsCarryed);
    Quarn::Analytics::AnalyticsDoor::Get().AddParam("tower_level", upgraded.TowerLevel);
    Quarn::Analytics::AnalyticsDoor::Get().SendCustomEvent("tower_up");
    return UpgradeResult::Upgraded;
}

void CardInfoModel::OnTowerUpgrade(int towerId, bool carried) {
    if (towerId != record.TowerId) return;
    if (TowerSaveData* save = SaveDataModule::TowerSave()) {
        TowerData stored = save->GetTowerDataById(towerId, carried ? ETowerArchiveMode::Carry : ETowerArchiveMode::Bag);
        // A TowerId of 0 is taken as not found; the card is then recomputed from the record it
        // already holds.
        if (stored.TowerId != 0) record = stored;
    }
    ShowTowerUpLevelProgress();
    ShowTowerProp();
    ShowFourthMergeInfo();
}

void CardInfoModel::OnUseBtnBtnClick() { EventModule::BroadCast<E_GameEvent::SelectTower>(record); }

// ---------------------------------------------------------------- fourth-merge cells

FourthMergeView FourthMergeSkilView(int optionId, const TowerData& record) {
    FourthMergeView v;
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return v;
    if (t->TblTower.GetOrDefault(record.TowerId) == nullptr) {
        LogUtil::Error("防御塔配置文件不存在，对应id = " + std::to_string(record.TowerId));
        return v;
    }
    const cfg::FourthMergeConfig* row = t->TblFourthMerge.GetOrDefault(optionId);
    if (row == nullptr) {
        LogUtil::Error("四阶合成配置文件不存在，对应id = " + std::to_string(optionId));
        return v;
    }
    v.config = row;
    v.icon = row->ResPath;
    v.background = row->BgPath;
    v.unlocked = record.TowerLevel >= row->UnlockLevel;
    v.maskShown = !v.unlocked;
    if (!v.unlocked) v.lockText = LanguageUtil::GetFormatText("Tower_Tip1", row->UnlockLevel);
    // An explicit false hides each object, whereas nullopt would leave whatever a reused cell
    // showed before.
    v.lineShown = v.bigBgShown = v.selectedShown = v.selected2Shown = v.usedShown = false;
    return v;
}

// Starts from the plain cell and changes only the marks, and for skills the background and cover;
// a view without a config passes through as it is.
FourthMergeView FourthMergeSelectableView(int optionId, const TowerData& record, int index, bool isSkill) {
    FourthMergeView v = FourthMergeSkilView(optionId, record);
    if (v.config == nullptr) return v;
    // The selection marks below replace the plain cell's hidden state objects.
    v.lineShown.reset();
    v.bigBgShown.reset();
    if (isSkill) {
        // Locked skills and rows without a skill background share one fixed background.
        v.background = !v.unlocked || v.config->SkillBGPath.empty() ? std::string("HB_YXZ_bg_33") : v.config->SkillBGPath;
    }
    if (!v.unlocked) {
        v.selectedShown = false;
        v.usedShown = false;
        // An index of -1 matches no cell, so the first cell takes this mark instead if it is
        // locked. Other locked cells get no mark, even at the record's chosen index.
        v.selected2Shown = record.FourthMergeIndex == -1 && index == 0;
    } else {
        const bool chosen = index == record.FourthMergeIndex;
        // With a FourthMergeIndex of 2, cell 2 gets all three marks and an unlocked cell 0 or 1
        // gets none.
        v.selectedShown = v.usedShown = v.selected2Shown = chosen;
    }
    // Has to come last: it takes off the mask that the plain view set for a locked option. The
    // unlocked flag and lockText keep their values.
    if (isSkill) {
        v.lineShown = false;
        v.bigBgShown = false;
        v.maskShown = false;
    }
    return v;
}

// Unlike CardInfoModel::Open, a missing row is not logged here.
const cfg::TowerConfig* NewTowerTipModel::Open(int towerId) {
    const cfg::Tables* t = PlayerConfig();
    return t ? t->TblTower.GetOrDefault(towerId) : nullptr;
}
