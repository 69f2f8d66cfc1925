// The battle screen (UI_GamePlayPage, 20000): the lives, the crystals, the
// wave header with its progress bar, the speed and pause buttons, the
// ad-crystal button, the mine and freeze tools, the hand of tower cards with
// the drag ghost, the sell
// area for towers dragged off the board, and the board's touch surface
// (Ground) behind them. It is the one listener that applies
// RequestCrystalNumberChange to the battle record, grants the crystals of
// killed monsters, and decides what a board-tower drop does (move, merge,
// swap, sell after a confirmation, or return). When the battle ends it shows
// a result line with a button back to the main menu (until the settlement
// page exists). The page is transparent, so the board shows through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "battle/units/BattleActor.h"
#include "engine/core/Math.h"
#include "engine/ui/UIEvent.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class Text;
class GameObject;
}  // namespace engine
class AdButton;
class BattleActor;
class Ground;
class CoolingTime;
class UICard;
class UIDragTower;
class UIDragTool;
class FreezingTimeController;
namespace cfg {
class PassConfig;
class WaveConfig;
}  // namespace cfg

class UIGamePlayPage : public UIPageBase<> {
public:
    UIGamePlayPage();
    UIGamePlayPage(const UIGamePlayPage& o);
    ~UIGamePlayPage() override;

    E_UIPageType PageType() const override { return E_UIPageType::UI_GamePlayPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;
    void Update() override;
    void OnDestroy() override;

    // The open battle screen, or none.
    static UIGamePlayPage* Current() { return s_current.Get(); }
    // The pause button: the battle world holds while the settings page loads
    // (the open page then keeps its own pause until it closes), and this
    // pause is lifted once the page is open or could not open.
    static engine::Task<void> OpenSettings();
    // "胜利 Victory" or "失败 Defeat", with the button back to the main menu.
    void ShowResult(bool success);
    bool ResultShown() const;
    std::string ResultText() const;
    // The top bar's text: lives, crystals, wave.
    std::string HudText() const;

    void RequestCrystalNumberChange(int amount);
    void PlayerLiveNumberChanged(int delta);

    // The page's copies of the lives and crystals (written to the record).
    int PlayerLiveNumber() const { return playerLiveNumber; }
    void SetPlayerLiveNumber(int value);
    int CrystalNumber() const { return crystalNumber; }
    void SetCrystalNumber(int value);

    // The hand and the ghost.
    const std::vector<UICard*>& UiCards() const { return m_cards; }
    UIDragTower& DragTower() { return *m_dragTower; }
    Ground* GroundSurface() const;
    // Deals the hand from the carried towers.
    void InitUIHandCards();
    // Restores the hand of a resumed battle: the saved towers and prices.
    void RecoveryProgress();
    // The screen position (pixels from the bottom-left) of a card's centre, of
    // a cell's centre, of the sell area and of the speed button.
    engine::Vector2 CardScreenPosition(int cardIndex) const;
    static engine::Vector2 CellScreenPosition(engine::Vector2Int index);
    engine::Vector2 SellAreaScreenPosition() const;
    bool SellAreaContains(engine::Vector3 uiPosition) const;

    // The tool bar's mine and freeze tools.
    UIDragTool* MineTool() const { return m_mineTool.Get(); }
    FreezingTimeController* FreezeTool() const { return m_freezeTool.Get(); }

    // The speed button's step and the wave header.
    void TimeSpeedStep();
    std::vector<float> timeSpeedList{1.0f, 2.0f};
    int timeSpeedIndex = 0;
    int waveNumber = 2147483647;
    int waveTotalMonsterNumber = 0;
    int waveDeadMonsterNumber = 0;
    float dragIconScale = 0.34f;
    bool isDraging = false;

    // The ad-crystal button: a reward now and then for watching an
    // advertisement, growing with each one taken.
    AdButton* AdsGetDiamondBtn() const { return m_adButton.Get(); }
    int AdsGetDiamondBuyCount = 0;
    float lastAdsGetDiamondTime = 0.0f;
    int AdsGetDiamondBuyNumber() const;
    void OnAdsGetDiamondClick();
    // One frame of the ad-crystal countdown with the frame's scaled delta
    // (Update calls it while the world runs).
    void TickAdsGetDiamond(float scaledDelta);

    // Board-tower drags.
    void OnStartDragBattleUnit(BattleActor* tower);
    void OnEndDragBattleUnit(BattleActor* tower, bool canUse);
    // The drop rules on a known cell (OnEndDragBattleUnit reads the pointer).
    void ResolveTowerDrop(BattleActor& tower, bool canUse, engine::Vector2Int dropIndex);
    // Pauses the world and asks whether to sell the tower (off its cell).
    void BeginSale(BattleActor& tower);
    // Answers a pending sale (the confirm dialog's buttons call this).
    void AnswerSale(bool confirm);
    bool SalePending() const { return m_saleTower.IsValid(); }

    // Green at full health, through yellow at half, to red at none; the
    // share is clamped to 0..1.
    static engine::Color HealthColor(float share);

    // A battle asset whose load failure means the network is gone: a unit
    // ("Monster", "Tower" or "Obstacle" at the start of the address or of
    // its name in its folder), a bullet ("Bullets…") or one of the level's
    // preloaded assets.
    static bool IsBattleAsset(const std::string& address);

private:
    void Subscribe(bool on);
    void BuildWidgets();
    void OnWaveStart(int passId, int waveIndex);
    void OnBattleActorDead(BattleActor* unit);
    void OnSetTeachTargetIndex(engine::Vector2Int index);
    void OnCancelTeachTargetIndex();
    void OnEndDragTowerAny();
    // Places a timed tower's cooling bar under the tips container.
    void OnShowCooling(CoolingTime* cooling);
    void OnGetCrystal(engine::Vector3 position, int count, bool show);
    // A battle asset that did not load: logged, and the network-loss dialog.
    void OnAssetLoadFail(const std::string& address);
    void RefreshWaveBar();
    void RefreshPauseButton();
    void TeachReport(bool success, engine::Vector2Int index) const;
    int passID = 0;
    const cfg::PassConfig* passConfig = nullptr;
    const cfg::WaveConfig* waveConfig = nullptr;
    int playerLiveNumber = 0;
    int crystalNumber = 0;
    engine::Vector2Int teachTargetIndex;
    bool isTeach = false;
    BattleActorUnit dragUnit;
    BattleActorUnit m_saleTower;
    engine::Vector2Int m_salePrevIndex;
    std::unique_ptr<UIDragTower> m_dragTower;
    std::vector<UICard*> m_cards;
    engine::WeakRef<Ground> m_ground;
    engine::WeakRef<engine::RectTransform> m_towerDurationTips;
    engine::WeakRef<engine::Text> m_waveText, m_speedText, m_sellText, m_tipText;
    engine::WeakRef<engine::GameObject> m_sellArea, m_pauseBtn, m_handRoot;
    engine::WeakRef<engine::RectTransform> m_waveFill, m_sellRect;
    engine::WeakRef<AdButton> m_adButton;
    engine::UIEvent<>::Handle m_adClick = 0;
    engine::WeakRef<UIDragTool> m_mineTool;
    engine::WeakRef<FreezingTimeController> m_freezeTool;
    void SetSpeedText();
    // The wave's "n/m" in the language set; again when the player switches
    // language mid-battle (the settings open from the pause button).
    void SetWaveText();
    uint64_t m_waveTextGeneration = 0;
    void OnResetAdCount() { AdsGetDiamondBuyCount = 0; }
    void OnRestartWave() {
        waveNumber = 2147483647;
        SetPlayerLiveNumber(0);
    }
    void OnJumpToLevel(int) { AdsGetDiamondBuyCount = 0; }
    // A jump restarts the battle at that wave: the lives and the header as after a restart.
    void OnJumpToWave(int) { OnRestartWave(); }
    void BackToMainMenu();
    static inline engine::WeakRef<UIGamePlayPage> s_current;
    engine::WeakRef<engine::Text> m_hud;
    // What the line was last composed from: composed again only when one changes.
    struct HudInputs {
        int lives = 0, crystals = 0, wave = 0, waves = 0;
        uint64_t language = 0;
        bool operator==(const HudInputs&) const = default;
    };
    std::optional<HudInputs> m_hudInputs;
    std::string m_hudText;
    HudInputs CurrentHudInputs() const;
    engine::WeakRef<engine::Text> m_result;
    engine::WeakRef<engine::GameObject> m_resultPanel;
    bool m_subscribed = false;
};
