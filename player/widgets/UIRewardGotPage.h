// The reward popup (UI_RewardGotPage, 20400): shows what the reward queue of
// GameSystem_GetReward holds, one item cell after another, and empties the
// queue when it closes (the ledger already holds every reward). The close
// button answers 0.3 seconds after the page opens, or at once when there is
// nothing to show. Opened only through GameSystem_GetReward::ShowGetRewardPanel.
#pragma once

#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Object.h"
#include "foundation/MotionUtil.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/widgets/ItemWidgets.h"

class UIRewardGotPage : public UIPageBase<> {
public:
    static constexpr float kCellInterval = 0.05f;  // between two cells
    static constexpr float kUnusedWait = 0.65f;    // declared, not used
    static constexpr float kCloseDelay = 0.3f;     // until the close button answers

    UIRewardGotPage() = default;
    UIRewardGotPage(const UIRewardGotPage& o) : UIPageBase<>(o) {}
    ~UIRewardGotPage() override;

    engine::Transform* Content = nullptr;  // "Content": parent of the cells
    UIItem* ItemTemplate = nullptr;        // "ItemTemplate": the cell template (inactive)
    UITweenButton* btnClose = nullptr;     // "BtnClose"
    std::vector<engine::WeakRef<UIItem>> RewardItems;
    Quarn::MotionHandle m_MontionHandle;

    E_UIPageType PageType() const override { return E_UIPageType::UI_RewardGotPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;

    bool CloseEnabled() const { return btnClose != nullptr && btnClose->Interactable(); }

private:
    engine::Routine ShowRewards();
    void ReleaseCells();
};
