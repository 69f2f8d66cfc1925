// The settlement page (UI_QZSettlementPage, 21000): the result, the waves
// reached, the stars of a victory and the rewards. Opening saves the progress
// record and the game save; showing the page credits its rewards and reports
// the battle's end; a rewarded advertisement doubles them once, cell by cell;
// the collect button goes back to the main menu with the next level selected.
// The page holds one world pause from its opening to its close.
//
// The rewards are never lost nor credited twice: the page holds them (the
// settlement's hold, or its own when opened without one) from its opening,
// and whichever comes first of its show step, its close, its destruction, the
// battle mode's end or the quit credits them once; a doubling cut short by
// the close or the quit credits its remaining cells at once.
#pragma once

#include <string>
#include <vector>

#include "battle/flow/BattleSettlement.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/tween/Tween.h"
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
    // The doubling after a successful advertisement: every shown reward once
    // more, one cell after another with 0.35 s between them.
    void Double(bool success);
    static constexpr float kDoubleCellWait = 0.35f;

    const SettlementPageArgs& Args() const { return m_args; }
    std::string WaveText() const;
    std::string TitleText() const;
    // One line per reward cell as shown ("金币 Coins x50").
    std::vector<std::string> RewardLines() const;
    bool Doubled() const { return m_doubled; }
    // Cells the doubling has not reached yet.
    size_t DoublingLeft() const { return m_doubleNext < m_doubling.size() ? m_doubling.size() - m_doubleNext : 0; }
    bool HoldsPause() const { return m_paused; }

    // The shown name of a reward item.
    static std::string ItemName(const std::string& resId);

private:
    void ReleasePause();
    void ShowRewards();
    void AdvanceSelectedLevel();
    engine::Routine DoubleCells();
    // Doubles the next cell: credits it, and its count grows with a shake.
    void DoubleNextCell(bool animate);
    // The close or the quit: the cells left are doubled at once.
    void FinishDoubling();
    void SetCellCount(size_t cell, int count);
    SettlementPageArgs m_args;
    int m_hold = 0;
    bool m_paused = false;
    bool m_doubled = false;
    bool m_shown = false;
    std::vector<int> m_shownCounts;
    std::vector<size_t> m_doubling;  // reward indexes the doubling walks
    size_t m_doubleNext = 0;
    std::vector<engine::TweenHandle> m_MotionHandleList;
    engine::WeakRef<engine::Text> m_title, m_stars, m_wave;
    std::vector<engine::WeakRef<engine::Text>> m_cells;
    engine::WeakRef<engine::GameObject> m_rewardRoot, m_adsBtn, m_nextBtn;
};
