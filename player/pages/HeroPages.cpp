/*
 * Holds the state behind the hero page and the hero detail view, and performs the hero upgrade.
 * The page model reads the tower save and rebuilds its texts and cards on each show; selecting a
 * hero changes the save and then shows the page again. The detail model works on its own copy of
 * one hero, which Open must set before Skills or OnUpBtnClick is used. An upgrade raises the level
 * in that copy and then puts the copy back into the save. Both models share one affordability
 * check.
 */
#include "player/pages/HeroPages.h"

#include <cstdio>

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/pages/TowerPages.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/save/SaveDataModule.h"

namespace {
std::string Plain(float v) {
    char buf[32];
    // %g drops trailing zeros and keeps six significant digits: 2.0 becomes "2" and 1.5 stays
    // "1.5".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
}  // namespace

bool HeroUpgradeAffordable(const TowerData& hero) {
    GameSystem_Tower* t = GameSystem_Tower::Instance();
    auto cost = t ? t->GetHeroTowerUpgradeCost(hero) : std::nullopt;
    if (!cost) {
        LogUtil::Error("当前等级对应升级消耗未配置，请检查配置表是否OK，HeroId = " + std::to_string(hero.TowerId) +
                       ",HeroLevel = " + std::to_string(hero.TowerLevel));
        return false;
    }
    // Each entry is compared with the ledger on its own, so a single short item makes the upgrade
    // unaffordable. A cost list that exists but is empty passes.
    for (const cfg::StringInt& c : *cost)
        if (AccountUtil::GetAccountItemCountById(c.Id) < c.IntValue) return false;
    return true;
}

// Opens on the hero currently in use; an id of 0 or less means none has been chosen.
void HeroPageModel::Show() {
    TowerSaveData* save = SaveDataModule::TowerSave();
    if (save == nullptr || save->CurHeroTowerId <= 0) {
        LogUtil::Error("主塔未解锁，请检查数据保存是否存在异常");
        return;
    }
    ShowHeroPage(save->CurHeroTowerId);
}

bool HeroPageModel::ShowHeroPage(int heroId) {
    m_CurHeroTowerId = heroId;
    const cfg::Tables* t = PlayerConfig();
    GameSystem_Tower* tower = GameSystem_Tower::Instance();
    TowerSaveData* save = SaveDataModule::TowerSave();
    if (t == nullptr || t->TblHero.GetOrDefault(heroId) == nullptr) {
        LogUtil::Error("主塔配置为空，请检查配置是否存在，主塔Id = " + std::to_string(heroId));
        return false;
    }
    // A record without a positive id stands for a hero not found, which also covers a missing
    // tower system. The calls on `tower` below rely on this check.
    TowerData record = tower ? tower->GetHeroDataByID(heroId) : TowerData{};
    if (record.TowerId <= 0 || save == nullptr) {
        LogUtil::Error("主塔数据为空，请检查数据存储是否异常，主塔Id = " + std::to_string(heroId));
        return false;
    }
    m_TowerData = record;
    auto [atk, nextAtk] = tower->CalculateHeroAtkValue(record);
    auto [range, nextRange] = tower->CalculateHeroRangeValue(record);
    atkText = Plain(atk);
    rangeText = Plain(range);
    addAtkText = "(+" + Plain(nextAtk) + ")";
    addRangeText = "(+" + Plain(nextRange) + ")";
    cards.clear();
    if (save->HeroTowerDatas.empty()) LogUtil::Error("主塔配置有问题，检查一下");
    for (const TowerData& h : save->HeroTowerDatas) {
        Card c;
        c.hero = h;
        c.carried = h.TowerId == save->CurHeroTowerId;
        // Carried marks the hero in use, highlighted the one being viewed. With hero 1 in use and
        // hero 2 shown, card 1 is carried, card 2 is highlighted and selection is enabled.
        c.highlighted = h.TowerId == m_TowerData.TowerId;
        c.locked = h.TowerType() == E_TowerLockType::Lock;
        // Testing the lock first skips the cost lookup for locked heroes, and with it the error
        // logged when a cost is missing.
        c.upgradeReady = !c.locked && HeroUpgradeAffordable(h);
        cards.push_back(c);
    }
    selectEnabled = heroId != save->CurHeroTowerId;
    return true;
}

void HeroPageModel::OnSelectBtnClick() {
    TowerSaveData* save = SaveDataModule::TowerSave();
    if (save == nullptr) return;
    save->CurHeroTowerId = m_CurHeroTowerId;
    // Showing the page again moves the carried mark to this hero and disables selection, as it is
    // now the one in use.
    ShowHeroPage(m_CurHeroTowerId);
}

bool HeroInfoModel::Open(const TowerData& hero) {
    m_HeroData = hero;
    const cfg::Tables* t = PlayerConfig();
    // Stays null when the hero has no row, which later makes OnUpBtnClick return NotFound.
    m_HeroConfig = t ? t->TblHero.GetOrDefault(hero.TowerId) : nullptr;
    if (m_HeroConfig == nullptr) {
        LogUtil::Error("主塔配置为空，请检查配置是否存在，主塔Id = " + std::to_string(hero.TowerId));
        return false;
    }
    affordable = HeroUpgradeAffordable(hero);
    return true;
}

std::vector<std::pair<int, bool>> HeroInfoModel::Skills() const {
    std::vector<std::pair<int, bool>> out;
    GameSystem_Tower* tower = GameSystem_Tower::Instance();
    const cfg::Tables* t = PlayerConfig();
    const std::vector<int>* list = tower ? tower->GetHeroSkillListById(m_HeroData.TowerId) : nullptr;
    if (list == nullptr || list->empty() || t == nullptr) {
        LogUtil::Error("主塔技能配置为空，请检查配置是否存在，主塔Id = " + std::to_string(m_HeroData.TowerId));
        return out;
    }
    for (int id : *list) {
        const auto* row = t->TblHeroSkill.GetOrDefault(id);
        if (row == nullptr) {
            LogUtil::Error("主塔技能配置有问题，检查一哈，skillId = " + std::to_string(id));
            continue;
        }
        // The flag means still locked: for a skill with Level 5 it is true at hero level 4 and
        // false from level 5 on.
        out.emplace_back(id, m_HeroData.TowerLevel < row->Level);
    }
    return out;
}

HeroInfoModel::UpgradeResult HeroInfoModel::OnUpBtnClick() {
    if (m_HeroConfig == nullptr) return UpgradeResult::NotFound;
    GameSystem_Tower* tower = GameSystem_Tower::Instance();
    // Read before the level goes up, because the cost depends on the hero's current level.
    auto cost = tower ? tower->GetHeroTowerUpgradeCost(m_HeroData) : std::nullopt;
    if (!cost || cost->empty()) {
        HeroUpgradeAffordable(m_HeroData);  // logs the missing cost
        return UpgradeResult::NoCost;
    }
    if (!HeroUpgradeAffordable(m_HeroData)) {
        if (auto& show = TowerPageNeighbours::Get().showTips) show("精粹不足", 3.0f);
        return UpgradeResult::Short;
    }
    TowerSaveData* save = SaveDataModule::TowerSave();
    {
        // Groups the ledger change and the raised level into one store write, so a failed write
        // can't keep one without the other.
        SaveTransaction tx;
        AccountUtil::ModifyAccountItemCount((*cost)[0].Id, -(*cost)[0].IntValue, "upgrade_hero_tower");
        ++m_HeroData.TowerLevel;
        // m_HeroData is a copy, so the save sees the new level only through this call.
        if (save != nullptr) save->ChangeHeroTowerData(m_HeroData);
        tx.Add(LedgerDoc::Tower);
        tx.Commit();
    }
    // Sent after the commit, so listeners that read the save find the new level there.
    EventModule::BroadCast<E_GameEvent::HeroTowerUpgrade>();
    // The next level has its own cost, so the earlier answer no longer holds.
    affordable = HeroUpgradeAffordable(m_HeroData);
    return UpgradeResult::Upgraded;
}
