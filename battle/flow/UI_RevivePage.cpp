/*
 * Builds the revive offer and turns the player's choice into either a restarted wave or a lost
 * battle. Both buttons meet at m_done: whichever outcome sets it first wins, and later clicks or
 * advertisement results are ignored until OnOpen clears it. Either way ends in Close, which gives
 * back the world pause taken in OnOpen. m_paused records that this page holds the pause, so the
 * several release paths can overlap without lifting it twice.
 */
#include "battle/flow/UI_RevivePage.h"

#include "framework/localisation/LanguageUtil.h"

#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/UIBattleResultWidgets.h"
#include "battle/units/BattleSys_Property.h"
#include "config/records/WaveConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIModule.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/AdsDoor.h"

using namespace engine;
namespace W = ResultWidgets;

void UI_RevivePage::OnAwake() {
    GameObject* panel = W::Panel(gameObject(), {880, 900}, Color{0.10f, 0.08f, 0.12f, 0.95f});
    W::KeyLabel("Title", panel, {840, 140}, {0, 320}, 84, Color::FromBytes(240, 90, 80), "Battle_OutOfLives");
    m_hint = W::Label("Hint", panel, {820, 200}, {0, 140}, 42, Color::white());
    m_adsBtn = W::ButtonWithKey("AdsReviveBtn", panel, {600, 140}, {0, -80}, Color::FromBytes(39, 174, 96),
                                "Battle_ReviveAd", [this] { OnAdsReviveBtnClick(); });
    W::ButtonWithKey("CloseBtn", panel, {600, 120}, {0, -260}, Color::FromBytes(90, 96, 110), "Battle_GiveUp",
                     [this] { OnCloseBtnClick(); });
}

void UI_RevivePage::OnOpen() {
    m_CountDown = 99;
    m_done = false;
    // A second open without a close between keeps the pause already held. With no current world
    // nothing is taken, so m_paused stays false and nothing is released later.
    if (!m_paused)
        if (World* w = World::Current()) {
            w->SetIsPause(true);
            m_paused = true;
        }
    // What the revive does depends on the wave: it is played again, or the
    // field is cleared and the wave goes on where it stopped (after its last
    // group, that is the next wave).
    if (Text* hint = m_hint.Get())
        hint->SetText(LanguageUtil::GetText(ReplaysWave() ? "Battle_ReviveHint" : "Battle_ReviveHintClear"));
    AudioUtil::PlayOneShot("SFX_Defeat", 0.15f);
    LogUtil::Info("[UI_RevivePage] out of lives: a revive is offered");
}

void UI_RevivePage::OnAdsReviveBtnClick() {
    if (m_done) return;
    // The page may be destroyed before the advertisement reports back, so the callback holds a
    // weak reference and does nothing once the page is gone.
    engine::WeakRef<UI_RevivePage> self(this);
    Quarn::AdsDoor::OpenAds(Quarn::AdPlacements::Revive, [self](bool ok) {
        if (UI_RevivePage* p = self.Get()) p->Revive(ok);
    });
}

void UI_RevivePage::Revive(bool success) {
    // A failed advertisement leaves m_done false, so the button can be tried again. A second
    // success finds it true and grants nothing.
    if (!success || m_done) return;
    // Set before the broadcasts, so a listener that leads back to either button cannot start a
    // second outcome.
    m_done = true;
    LogUtil::Info(ReplaysWave() ? "[UI_RevivePage] revived: the wave is played again"
                                : "[UI_RevivePage] revived: the field is cleared and the wave goes on");
    Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::Revive);
    EventModule::BroadCast<E_GameEvent::RestartWave>();
    Vector3 at{};
    // The crystals are broadcast with the button's position, or the zero vector if the button is
    // gone.
    if (GameObject* b = m_adsBtn.Get()) at = b->transform()->position();
    EventModule::BroadCast<E_GameEvent::GetCrystal>(at, 200, false);
    BattleSys_Property* props = BattleSys_Property::Instance();
    // Raised before the analytics call, so the first revive of a count starting at 0 is reported
    // as 1. Without a property store 0 is reported.
    if (props) ++props->ReviveCount;
    Quarn::Analytics::AnalyticsDoor::Get().SendGamePlayRevive(props ? props->ReviveCount : 0);
    AudioUtil::PlayOneShot("SFX_GachaCard", 0.15f);
    if (props) props->ChangeLevelProperty(E_LevelPropertyType::ReviveCount, E_PropertyChangeType::Sub, 1.0f, 0.0f);
    Close();
    // A wave whose restart started nothing would leave the battle over with
    // no way on: settle it as a defeat instead.
    if (GameMode_GamePlay* mode = GameMode_GamePlay::Instance(); mode && mode->gameOver && !mode->RestartPending()) {
        LogUtil::Error("[UI_RevivePage] the wave restart did not restart the battle; settling as a defeat");
        PlayerInfoTool::OpenSettlementPage(false);
    }
}

void UI_RevivePage::OnCloseBtnClick() {
    if (m_done) return;
    m_done = true;
    // The page closes, releasing its own pause, before the settlement page opens and takes one for
    // itself.
    Close();
    PlayerInfoTool::OpenSettlementPage(false);
}

void UI_RevivePage::Close() {
    if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig())
        CloseSelf();
    else
        ReleasePause();  // no page manager: the page's close step is run by hand
}

void UI_RevivePage::ReleasePause() {
    if (!m_paused) return;
    // Cleared before the world is called, so OnDestroy after OnClose finds nothing left to
    // release.
    m_paused = false;
    if (World* w = World::Current()) w->SetIsPause(false);
}

void UI_RevivePage::OnClose() { ReleasePause(); }

void UI_RevivePage::OnDestroy() {
    ReleasePause();
    UIPageBase<>::OnDestroy();
}

bool UI_RevivePage::ReplaysWave() {
    const GameMode_GamePlay* mode = GameMode_GamePlay::Instance();
    // Without a battle mode or wave config this is false, and the page shows the text for clearing
    // the field.
    return mode && mode->waveConfig && mode->waveConfig->RestartMode == cfg::E_RestartMode::RestartWave;
}

std::string UI_RevivePage::HintText() const {
    const Text* t = m_hint.Get();
    return t ? t->text() : std::string();
}
