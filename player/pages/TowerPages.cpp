#include "player/pages/TowerPages.h"

#include <algorithm>
#include <cstdio>

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/AnalyticsStandIn.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/save/SaveDataModule.h"

namespace {
void Tip(const std::string& key, float seconds) {
    if (auto& show = TowerPageNeighbours::Get().showTips) show(key, seconds);
}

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

std::optional<std::vector<cfg::StringInt>> CostOf(const TowerData& d) {
    GameSystem_Tower* t = GameSystem_Tower::Instance();
    return t ? t->GetTowerUpgradeCost(d) : std::nullopt;
}
}  // namespace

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
    p.fill = p.shortOfPieces && p.need > 0 ? static_cast<float>(p.owned) / static_cast<float>(p.need) : 1.0f;
    p.text = std::to_string(p.owned) + "/" + std::to_string(p.need);
    return p;
}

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
    std::sort(save->BagTowerDatas.begin(), save->BagTowerDatas.end(),
              [](const TowerData& a, const TowerData& b) { return GameSystem_Tower::TowerDataCompare(a, b) < 0; });
    carry = save->CarryTowerDatas;
    bag = save->BagTowerDatas;
}

void TowerPageModel::OnSelectTower(const TowerData& offered) { m_offered = offered; }

bool TowerPageModel::OnChangeBtnClick(int slot, bool fromDragCard) {
    TowerSaveData* save = SaveDataModule::TowerSave();
    if (!m_offered || save == nullptr || slot < 0 || slot >= static_cast<int>(save->CarryTowerDatas.size()))
        return false;
    TowerData own = save->CarryTowerDatas[static_cast<size_t>(slot)];
    TowerData offered = *m_offered;
    auto inBag = std::find_if(save->BagTowerDatas.begin(), save->BagTowerDatas.end(),
                              [&](const TowerData& d) { return d.TowerId == offered.TowerId; });
    if (inBag == save->BagTowerDatas.end()) {
        LogUtil::Error("tower swap: tower " + std::to_string(offered.TowerId) + " is not in the bag");
        return false;
    }
    own.IsCarryed = false;
    offered.IsCarryed = true;
    save->CarryTowerDatas[static_cast<size_t>(slot)] = offered;
    save->ModifyBagTowerDatas(offered, own);
    if (!fromDragCard) {
        AnalyticsManager::AddCommonParams();
        AnalyticsManager::AddParam("up_tower_id", offered.TowerId);
        AnalyticsManager::AddParam("down_tower_id", own.TowerId);
        AnalyticsManager::SendCustomEvent("tower_change");
    }
    EventModule::BroadCast<E_GameEvent::SelectTowerOver>();
    SelectOver();
    return true;
}

void TowerPageModel::Cancel() {
    EventModule::BroadCast<E_GameEvent::SelectTowerOver>();
    SelectOver();
}

void TowerPageModel::SelectOver() {
    m_offered.reset();
    Show();
    LedgerSaves::Save(LedgerDoc::Tower);
}

// ---------------------------------------------------------------- card details

bool CardInfoModel::Open(const TowerData& data) {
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
    GameSystem_Tower* tower = GameSystem_Tower::Instance();
    if (tower != nullptr) {
        auto [atk, nextAtk] = tower->CalculateAtkValue(record);
        auto [range, nextRange] = tower->CalculateRangeValue(record);
        atkText = TwoDecimals(atk);
        rangeText = TwoDecimals(range);
        addAtkText = "+" + Plain(nextAtk);
        addRangeText = "+" + Plain(nextRange);
    }
    options.clear();
    if (const std::vector<int>* list = tower ? tower->GetFourthMergeListById(record.TowerId) : nullptr) {
        for (int id : *list)
            if (const cfg::FourthMergeConfig* row = t->TblFourthMerge.GetOrDefault(id)) options.push_back(row);
            else LogUtil::Error("四阶合成配置文件不存在，对应id = " + std::to_string(id));
    } else {
        LogUtil::Error("四阶合成配置不存在，对应id = " + std::to_string(record.TowerId));
    }
    return true;
}

bool CardInfoModel::OptionLocked(int i) const {
    if (i < 0 || i >= static_cast<int>(options.size())) return true;
    return record.TowerLevel < options[static_cast<size_t>(i)]->UnlockLevel;
}

void CardInfoModel::ShowTowerUpLevelProgress() {
    levelText = "LV." + std::to_string(record.TowerLevel);
    progress = TowerPieceProgress(record);
    auto cost = CostOf(record);
    if (cost && !cost->empty()) {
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
        if (row == nullptr || record.TowerLevel < row->UnlockLevel) continue;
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
        ++record.TowerLevel;
        if (save != nullptr && !ReplaceTowerById(*save, record))
            LogUtil::Error("tower upgrade: tower " + std::to_string(record.TowerId) + " is not in the collection");
        tx.Add(LedgerDoc::Tower);
        tx.Commit();
    }
    EventModule::BroadCast<E_GameEvent::TowerUpgrade>(record.TowerId, record.IsCarryed);
    AnalyticsManager::AddCommonParams();
    AnalyticsManager::AddParam("tower_id", record.TowerId);
    AnalyticsManager::AddParam("is_carryed", record.IsCarryed);
    AnalyticsManager::AddParam("tower_level", record.TowerLevel);
    AnalyticsManager::SendCustomEvent("tower_up");
    // Re-read the stored entry and redraw.
    if (save != nullptr) {
        TowerData stored = save->GetTowerDataById(record.TowerId, ETowerArchiveMode::All);
        if (stored.TowerId != 0) record = stored;
    }
    ShowTowerUpLevelProgress();
    return UpgradeResult::Upgraded;
}

void CardInfoModel::OnUseBtnBtnClick() { EventModule::BroadCast<E_GameEvent::SelectTower>(record); }

const cfg::TowerConfig* NewTowerTipModel::Open(int towerId) {
    const cfg::Tables* t = PlayerConfig();
    return t ? t->TblTower.GetOrDefault(towerId) : nullptr;
}
