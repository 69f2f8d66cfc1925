// The older result page of the turn-based battles (UI_SettlementPage, 20300):
// "YOU WIN" or "YOU LOSE", the coins and experience gained, the player's
// level and an experience bar that fills level by level from where the battle
// started to the player's current level (3 seconds a level). Replay starts
// the battle mode again, Menu goes to the main menu; closing plays the
// coin-and-experience effect. The game's own battles end on the settlement
// page (UI_QZSettlementPage) instead; this page stays for the draw phases.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

class SettlementPage : public UIPageBase<bool, int, int, int, int> {
public:
    static constexpr float kSecondsPerLevel = 3.0f;
    static constexpr const char* kWinSound = "SFX/SFX_Victory.mp3";
    static constexpr const char* kLoseSound = "SFX/SFX_Defeat.mp3";

    SettlementPage() = default;
    SettlementPage(const SettlementPage& o) : UIPageBase<bool, int, int, int, int>(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_SettlementPage; }
    void OnAwake() override;
    // Is win, coins, experience, the player level and experience at the battle's start.
    void OnOpen(bool isWin, int coin, int exp, int startLevel, int startExp) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    void Update() override;

    // The bar and the level-up animation, `dt` seconds on.
    void Tick(float dt);
    void OnReplayClick();
    void OnMenuClick();

    // Experience the level `level` needs to reach the next (the next level's
    // row of TblPlayerLevel); 0 when there is none.
    static int NeedExp(int level);

    std::string TitleText() const;
    std::string CoinText() const;
    std::string ExpText() const;
    std::string LevelText() const;
    bool DefeatBackgroundShown() const;
    // The experience bar's fill, 0..1.
    float BarFill() const { return m_fill; }
    int ShownLevel() const { return m_level; }

private:
    void Show();
    engine::WeakRef<engine::Text> m_title, m_coin, m_exp, m_levelText;
    engine::WeakRef<engine::GameObject> m_winBack, m_loseBack;
    engine::WeakRef<engine::RectTransform> m_barFill;
    bool m_win = false;
    int m_level = 1;
    float m_shownExp = 0.0f;  // the experience the bar shows at m_level
    float m_levelTime = 0.0f; // seconds into the current level's fill
    float m_fill = 0.0f;
};
