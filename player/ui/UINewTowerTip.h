// The new-tower tip (UI_NewTowerTip, 21300) on the page base: opened with a
// tower id, shows the tower's picture (its unlock icon, else its card icon)
// on its quality background, and its name; the continue button closes it. A
// tower without a row shows nothing.
#pragma once

#include "config/records/TowerConfig.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"

class UINewTowerTip : public UIPageBase<int> {
public:
    UINewTowerTip() = default;
    UINewTowerTip(const UINewTowerTip& o) : UIPageBase<int>(o) {}

    engine::Text* NameText = nullptr;
    engine::Image* Icon = nullptr;
    engine::Image* QualityBg = nullptr;
    UITweenButton* CountinueBtn = nullptr;
    const cfg::TowerConfig* m_CurTowerConfig = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_NewTowerTip; }
    void OnAwake() override;
    using UIPageBase<int>::OnOpen;
    void OnOpen(int towerId) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
    void OnCountinueBtnClick() { CloseSelf(); }
};
