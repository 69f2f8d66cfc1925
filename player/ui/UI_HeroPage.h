// The hero pages on the page base. UI_HeroPage (20600): the shown hero's
// picture, name, level and values, the select button (makes it the carried
// hero; grey while it already is), the upgrade button (opens UI_HeroInfo) and
// one "UI_HeroCard" clone per hero tower in "CardRoot". UI_HeroInfo (20601),
// opened with a hero's record: values, upgrade cost (red while short), one
// "SkillItem" row per skill in "SkillRoot", the upgrade and back buttons.
// The logic is HeroPageModel and HeroInfoModel.
#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/pages/HeroPages.h"

class UI_HeroPage : public UIPageBase<> {
public:
    UI_HeroPage() = default;
    UI_HeroPage(const UI_HeroPage& o) : UIPageBase<>(o) {}

    struct Card {
        engine::GameObject* root = nullptr;
        UITweenButton* HeroTowerBtn = nullptr;
        engine::Image* HeroTowerImage = nullptr;
        engine::Text* HeroTowerName = nullptr;
        engine::Text* LevelText = nullptr;
        engine::Text* LockText = nullptr;
        engine::GameObject* MaskObj = nullptr;
        engine::GameObject* UpTipObj = nullptr;
        engine::GameObject* CarryObj = nullptr;
        engine::GameObject* LightObj = nullptr;
        TowerData hero;
    };

    engine::Image* HeroImage = nullptr;
    engine::Text* Name = nullptr;
    engine::Text* LevelText = nullptr;
    engine::Text* AtkText = nullptr;
    engine::Text* AddAtkText = nullptr;
    engine::Text* RangeText = nullptr;
    engine::Text* AddRangeText = nullptr;
    UITweenButton* SelectBtn = nullptr;
    UITweenButton* UpBtn = nullptr;
    HeroPageModel model;

    E_UIPageType PageType() const override { return E_UIPageType::UI_HeroPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;

    const std::vector<Card>& Cards() const { return m_HeroCardList; }
    bool Listening() const { return m_listening; }

private:
    void Redraw();
    void OnHeroTowerBtnClick(size_t i);
    void OnSelectHeroTowerHandle(int heroId);
    void OnHeroTowerUpgradeHandle();

    engine::GameObject* m_cardTemplate = nullptr;
    engine::Transform* m_cardRoot = nullptr;
    std::vector<Card> m_HeroCardList;
    bool m_listening = false;
};

class UI_HeroInfo : public UIPageBase<TowerData> {
public:
    UI_HeroInfo() = default;
    UI_HeroInfo(const UI_HeroInfo& o) : UIPageBase<TowerData>(o) {}

    struct SkillRow {
        engine::GameObject* root = nullptr;
        engine::Image* SkillImage = nullptr;
        engine::GameObject* MaskObj = nullptr;
        engine::Text* Desc = nullptr;
    };

    engine::Image* HeroTowerIcon = nullptr;
    engine::Text* Name = nullptr;
    engine::Text* Desc = nullptr;
    engine::Text* Level = nullptr;
    engine::Text* AtkText = nullptr;
    engine::Text* AddAtkText = nullptr;
    engine::Text* RangeText = nullptr;
    engine::Text* AddRangeText = nullptr;
    engine::Text* CostCount = nullptr;
    engine::Image* CostIcon = nullptr;
    engine::GameObject* UpTipObj = nullptr;
    UITweenButton* UpBtn = nullptr;
    UITweenButton* BackBtn = nullptr;
    HeroInfoModel model;
    HeroInfoModel::UpgradeResult lastUpgrade = HeroInfoModel::UpgradeResult::NotFound;

    E_UIPageType PageType() const override { return E_UIPageType::UI_HeroInfo; }
    void OnAwake() override;
    using UIPageBase<TowerData>::OnOpen;
    void OnOpen(TowerData hero) override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override {}

    const std::vector<SkillRow>& SkillRows() const { return m_SkillItems; }

private:
    void Redraw();
    void OnUpBtnClick();

    engine::GameObject* m_skillTemplate = nullptr;
    engine::Transform* m_skillRoot = nullptr;
    std::vector<SkillRow> m_SkillItems;
};
