// The tower details page (UI_CardInfo, 20501) on the page base, opened with a
// tower's record: name, description, level, attack and range with the next
// level's bonus, the piece progress and upgrade cost, and one UI_SkillItem
// row per fourth-merge option (pooled copies of the "UI_SkillItem" template
// under "SkillContent", kept for the page's life). Upgrade spends through
// CardInfoModel and plays the level-up animation and sound; Use offers the
// tower to the tower page and closes; Back closes. Redraws on TowerUpgrade.
#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/pages/TowerPages.h"
#include "player/ui/PageWidgets.h"
#include "player/ui/UI_TowerFourthMerge.h"

class UI_CardInfo : public UIPageBase<TowerData> {
public:
    UI_CardInfo() = default;
    UI_CardInfo(const UI_CardInfo& o) : UIPageBase<TowerData>(o) {}

    engine::Image* TowerIcon = nullptr;
    engine::Text* LevelText = nullptr;
    engine::Text* TowerName = nullptr;
    engine::Text* Desc = nullptr;
    engine::Text* AtkText = nullptr;
    engine::Text* AddAtkText = nullptr;
    engine::Text* RangeText = nullptr;
    engine::Text* AddRangeText = nullptr;
    engine::GameObject* SkillContent = nullptr;
    engine::GameObject* SkillItem = nullptr;  // the option row template (UI_SkillItem)
    UITweenButton* UpLevelBtn = nullptr;
    UITweenButton* UseBtn = nullptr;
    engine::Text* UpCount = nullptr;
    engine::Image* TowerPiece = nullptr;
    engine::Image* ProgressBar = nullptr;
    engine::Text* ProgressText = nullptr;
    engine::GameObject* Tip = nullptr;
    engine::GameObject* FullObj = nullptr;
    engine::GameObject* ProgressRoot = nullptr;
    engine::SkeletonGraphic* UpLevelAni = nullptr;  // the level-up animation view
    engine::GameObject* LayoutIcon = nullptr;        // template decoration, not filled
    UITweenButton* BackBtn = nullptr;
    CardInfoModel model;
    CardInfoModel::UpgradeResult lastUpgrade = CardInfoModel::UpgradeResult::NotFound;

    E_UIPageType PageType() const override { return E_UIPageType::UI_CardInfo; }
    void OnAwake() override;
    using UIPageBase<TowerData>::OnOpen;
    void OnOpen(TowerData data) override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;
    void OnDestroy() override;

    void ShowTowerUpLevelProgress();
    void ShowTowerProp();
    void ShowFourthMergeInfo();
    void OnUpLevelBtnBtnClick();
    void OnUseBtnBtnClick();

    const std::vector<UI_SkillItem*>& SkillItems() const { return m_SkillItemList; }

private:
    void OnTowerUpgradeHandle(int towerId, bool carried);
    void OnSelectFourthTowerHandle(int) {}  // no reaction on this page
    void OnUpLevelAniComplete();

    pagewidgets::PagePools m_pools;
    std::vector<UI_SkillItem*> m_SkillItemList;
    bool m_listening = false;
    int m_aniListener = 0;
};
