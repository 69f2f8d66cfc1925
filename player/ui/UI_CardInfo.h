// The tower details page (UI_CardInfo, 20501) on the page base, opened with a
// tower's record: name, description, level, attack and range with the next
// level's bonus, the piece progress and upgrade cost, and one "SkillItem"
// cell per fourth-merge option (cloned into "SkillContent", covered while
// locked). Upgrade spends through CardInfoModel; Use offers the tower to the
// tower page and closes; Back closes. Redraws on TowerUpgrade.
#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/pages/TowerPages.h"

class UI_CardInfo : public UIPageBase<TowerData> {
public:
    UI_CardInfo() = default;
    UI_CardInfo(const UI_CardInfo& o) : UIPageBase<TowerData>(o) {}

    struct SkillCell {
        engine::GameObject* root = nullptr;
        engine::Image* FourthMergeIcon = nullptr;
        engine::GameObject* MaskObj = nullptr;
        engine::Text* LockText = nullptr;
        engine::Text* Desc = nullptr;
        UITweenButton* Btn = nullptr;
    };

    engine::Image* TowerImage = nullptr;
    engine::Image* PieceIcon = nullptr;
    engine::Image* CostIcon = nullptr;
    engine::Image* ProgressBar = nullptr;
    engine::Text* Name = nullptr;
    engine::Text* Desc = nullptr;
    engine::Text* LevelText = nullptr;
    engine::Text* AtkText = nullptr;
    engine::Text* AddAtkText = nullptr;
    engine::Text* RangeText = nullptr;
    engine::Text* AddRangeText = nullptr;
    engine::Text* ProgressText = nullptr;
    engine::Text* UpCount = nullptr;
    UITweenButton* UpLevelBtn = nullptr;
    UITweenButton* UseBtn = nullptr;
    UITweenButton* BackBtn = nullptr;
    CardInfoModel model;
    CardInfoModel::UpgradeResult lastUpgrade = CardInfoModel::UpgradeResult::NotFound;

    E_UIPageType PageType() const override { return E_UIPageType::UI_CardInfo; }
    void OnAwake() override;
    using UIPageBase<TowerData>::OnOpen;
    void OnOpen(TowerData data) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;

    const std::vector<SkillCell>& SkillCells() const { return m_SkillItemList; }
    bool Listening() const { return m_listening; }

private:
    void Redraw();
    void OnUpLevelBtnClick();
    void OnUseBtnClick();
    void OnSkillClick(size_t i);
    void OnTowerUpgradeHandle(int towerId, bool carried);

    engine::GameObject* m_skillTemplate = nullptr;
    engine::Transform* m_skillContent = nullptr;
    std::vector<SkillCell> m_SkillItemList;
    bool m_listening = false;
};
