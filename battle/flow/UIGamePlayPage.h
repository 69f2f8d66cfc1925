// STAND-IN for the battle screen page (UI_GamePlayPage, 20000), which a later
// issue builds with the hand of cards, the wave bar and the tools. It holds
// the least the battle needs of it:
//  - it applies every crystal change (RequestCrystalNumberChange) to the
//    battle record and keeps the record's copy of the lives
//    (PlayerLiveNumberChanged), as the battle screen does;
//  - it shows the lives, the crystals and the wave at the top, and a simple
//    health bar over every monster;
//  - when the battle ends it shows a plain result line with a button back to
//    the main menu (until the settlement page exists).
// The page is transparent, so the board shows through it; it sits on the
// base layer, below every dialog.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Math.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class Text;
class GameObject;
}  // namespace engine
class BattleActor;

class UIGamePlayPage : public UIPageBase<> {
public:
    UIGamePlayPage() = default;
    UIGamePlayPage(const UIGamePlayPage& o) : UIPageBase<>(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_GamePlayPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    void Update() override;
    void OnDestroy() override;

    // The open battle screen, or none.
    static UIGamePlayPage* Current() { return s_current.Get(); }
    // "胜利 Victory" or "失败 Defeat", with the button back to the main menu.
    void ShowResult(bool success);
    bool ResultShown() const;
    std::string ResultText() const;
    // The top bar's text: lives, crystals, wave.
    std::string HudText() const;

    void RequestCrystalNumberChange(int amount);
    void PlayerLiveNumberChanged(int delta);

    // A simple health bar over a monster (made once per pooled object),
    // coloured by the share of hit points left.
    static void UpdateHealthBar(BattleActor& unit);
    // Green at full health, through yellow at half, to red at none; the
    // share is clamped to 0..1.
    static engine::Color HealthColor(float share);

private:
    void Subscribe(bool on);
    void BackToMainMenu();
    static inline engine::WeakRef<UIGamePlayPage> s_current;
    engine::WeakRef<engine::Text> m_hud;
    engine::WeakRef<engine::Text> m_result;
    engine::WeakRef<engine::GameObject> m_resultPanel;
    bool m_subscribed = false;
};
