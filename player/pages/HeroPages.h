// The logic of the hero page (UI_HeroPage 20600: the shown hero, the list of
// hero towers, the carried hero) and the hero details page (UI_HeroInfo
// 20601: values, cost, skills, upgrade), without their widgets.
#pragma once

#include <string>
#include <vector>

#include "config/records/HeroConfig.h"
#include "player/save/SaveRecords.h"

// Whether the ledger holds every entry of the hero's next upgrade cost;
// false (logged) when the level has no cost.
bool HeroUpgradeAffordable(const TowerData& hero);

class HeroPageModel {
public:
    static constexpr int kPageType = 20600;
    struct Card {
        TowerData hero;
        bool carried = false;
        bool highlighted = false;
        bool upgradeReady = false;
        bool locked = false;
    };

    // Shows the carried hero; logs when there is none.
    void Show();
    // False (logged) without a hero row or record.
    bool ShowHeroPage(int heroId);
    // Makes the shown hero the carried one.
    void OnSelectBtnClick();

    int m_CurHeroTowerId = 0;
    TowerData m_TowerData;
    std::vector<Card> cards;
    bool selectEnabled = false;
    std::string atkText, addAtkText, rangeText, addRangeText;
};

class HeroInfoModel {
public:
    static constexpr int kPageType = 20601;
    enum class UpgradeResult { Upgraded, NoCost, Short, NotFound };

    bool Open(const TowerData& hero);
    // Spends entry 0 of the cost (the whole cost must be held), level + 1,
    // HeroTowerUpgrade broadcast; "精粹不足" when short.
    UpgradeResult OnUpBtnClick();
    // Skill rows (id, locked) in table order.
    std::vector<std::pair<int, bool>> Skills() const;

    TowerData m_HeroData;
    const cfg::HeroConfig* m_HeroConfig = nullptr;
    bool affordable = false;
};
