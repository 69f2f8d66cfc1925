// The settlement page (UI_QZSettlementPage, 21000): the result, the waves
// reached, the stars of a victory and the rewards. Showing the page credits
// the rewards held by the settlement; a rewarded advertisement doubles them
// once; the collect button goes back to the main menu with the next level
// selected. The page holds one world pause from its opening to its close.
#pragma once

#include <string>
#include <vector>

#include "battle/flow/BattleSettlement.h"
#include "engine/core/Object.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class Text;
class GameObject;
}  // namespace engine

class UI_QZSettlementPage : public UIPageBase<SettlementPageArgs> {
public:
    UI_QZSettlementPage() = default;
    UI_QZSettlementPage(const UI_QZSettlementPage& o) : UIPageBase<SettlementPageArgs>(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_QZSettlementPage; }
    void OnAwake() override;
    void OnOpen(SettlementPageArgs args) override;
    void OnShow() override;
    void OnHide() override;
    void OnClose() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    void OnAdsGetRewardBtnClick();
    void OnGetRewardBtnClick();
    void OnNextLevelBtnClick();
    // The doubling after a successful advertisement: every shown reward once more.
    void Double(bool success);

    const SettlementPageArgs& Args() const { return m_args; }
    std::string WaveText() const;
    std::string TitleText() const;
    // One line per reward cell as shown ("金币 Coins x50").
    std::vector<std::string> RewardLines() const;
    bool Doubled() const { return m_doubled; }
    bool HoldsPause() const { return m_paused; }

    // The shown name of a reward item.
    static std::string ItemName(const std::string& resId);

private:
    void ReleasePause();
    void ShowRewards();
    void AdvanceSelectedLevel();
    SettlementPageArgs m_args;
    bool m_paused = false;
    bool m_doubled = false;
    bool m_shown = false;
    std::vector<int> m_shownCounts;
    engine::WeakRef<engine::Text> m_title, m_stars, m_wave;
    std::vector<engine::WeakRef<engine::Text>> m_cells;
    engine::WeakRef<engine::GameObject> m_rewardRoot, m_adsBtn, m_nextBtn;
};
