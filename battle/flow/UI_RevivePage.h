// The revive page (UI_RevivePage, 21100), opened when the lives run out while
// the level still allows a revive: a rewarded advertisement brings the lives
// back and 200 crystals (each allowed revive is used once) and, by the wave's
// restart mode, plays the wave again or clears the field and goes on; the
// page says which. Giving up settles the battle as a defeat. The page holds one world pause while it
// is open, released on close or destruction, whatever happens meanwhile.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class Text;
class GameObject;
}  // namespace engine

class UI_RevivePage : public UIPageBase<> {
public:
    UI_RevivePage() = default;
    UI_RevivePage(const UI_RevivePage& o) : UIPageBase<>(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_RevivePage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    void OnDestroy() override;

    void OnAdsReviveBtnClick();
    void OnCloseBtnClick();
    // The advertisement's outcome: on success the wave restarts and the page
    // closes; on failure the page stays open and nothing is used.
    void Revive(bool success);

    bool HoldsPause() const { return m_paused; }
    // The wave the battle is on is played again by a revive (else the field
    // is cleared and the battle goes on).
    static bool ReplaysWave();
    std::string HintText() const;
    int CountDown() const { return m_CountDown; }

private:
    void ReleasePause();
    void Close();
    int m_CountDown = 99;
    bool m_paused = false;
    bool m_done = false;
    engine::WeakRef<engine::GameObject> m_adsBtn;
    engine::WeakRef<engine::Text> m_hint;
};
