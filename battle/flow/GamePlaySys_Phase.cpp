/*
 * Runs the battle's phases one at a time; the list built here holds a single phase, the battle
 * itself. Each update first gets the banner page requested and holds the phases back until that
 * request has finished, so the start text is not broadcast before its page had a chance to open.
 * The current phase is then started once, updated until its End flag is set, and destroyed.
 */
#include "battle/flow/GamePlaySys_Phase.h"

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/PageOpenFailure.h"
#include "framework/ui/UIModule.h"

void Phase::Start() { EventModule::BroadCast<E_GameEvent::PhaseStart>(PhaseType()); }

// Covers a phase dropped without OnDestroy, as when OnIniting clears the list; a listener left
// behind would point at a deleted object.
BattlePhase::~BattlePhase() {
    if (m_listening) EventModule::SetListener<E_GameEvent::BattleEnd, &BattlePhase::OnBattleEnd>(this, false);
}

void BattlePhase::Start() {
    if (!m_listening) {
        EventModule::SetListener<E_GameEvent::BattleEnd, &BattlePhase::OnBattleEnd>(this, true);
        m_listening = true;
    }
    Phase::Start();
    EventModule::BroadCast<E_GameEvent::BattleStart>();
    EventModule::BroadCast<E_GameEvent::ShowPhaseBanner>(LanguageUtil::GetText("BattleStart"),
                                                         GamePlaySys_Phase::k_BannerTime);
}

void BattlePhase::OnDestroy() {
    Phase::OnDestroy();
    if (m_listening) {
        EventModule::SetListener<E_GameEvent::BattleEnd, &BattlePhase::OnBattleEnd>(this, false);
        m_listening = false;
    }
}

Phase* GamePlaySys_Phase::CurPhase() const {
    // An empty list also ends here: index 0 is not below size 0.
    if (phaseIndex < 0 || phaseIndex >= static_cast<int>(phases.size())) return nullptr;
    return phases[static_cast<size_t>(phaseIndex)].get();
}

Phase* GamePlaySys_Phase::GetPhase(E_Phase type) const {
    for (const auto& p : phases)
        if (p->PhaseType() == type) return p.get();
    return nullptr;
}

void GamePlaySys_Phase::OnIniting() {
    phases.clear();
    phaseIndex = 0;
    // -1 matches no valid index, so the first update past the banner wait starts phase 0.
    startIndex = -1;
    phases.push_back(std::make_unique<BattlePhase>());
    // Replacing the token expires the weak copies held by earlier page requests, so a late
    // completion cannot mark the new banner ready.
    m_alive = std::make_shared<bool>(true);
    m_bannerRequested = m_bannerReady = false;
}

bool GamePlaySys_Phase::OpenBannerPage() {
    UIModule* ui = UIModule::Instance();
    if (!ui || !ui->GetUIConfig()) {
        m_bannerReady = true;
        return true;
    }
    // A page opened on the base layer closes the pop-up layer's pages, so the
    // banner waits for the battle screen.
    if (!ui->FindOpenedPage(E_UIPageType::UI_GamePlayPage)) return false;
    // The callback holds the task itself, keeping it alive until the page has opened or failed.
    auto task = std::make_shared<engine::Task<UIModule::Page*>>(ui->OpenPage(E_UIPageType::UI_PhaseBanner, true));
    std::weak_ptr<bool> alive = m_alive;
    task->OnCompleted([this, task, alive] {
        if (alive.expired()) return;
        const std::string why = PageOpenFailure(*task);
        // Without its banner the battle still runs; the start text is lost.
        if (!why.empty()) LogUtil::Error("[GamePlaySys_Phase] the phase banner could not be opened: " + why);
        m_bannerReady = true;
    });
    return true;
}

void GamePlaySys_Phase::OnUpdate(float delta) {
    // A false result means the battle screen is not open yet, so the request is retried next
    // frame.
    if (!m_bannerRequested) m_bannerRequested = OpenBannerPage();
    if (!m_bannerReady) return;
    Phase* phase = CurPhase();
    if (!phase) return;
    if (phaseIndex != startIndex) {
        startIndex = phaseIndex;
        phase->Start();
    }
    if (!phase->End) {
        phase->Update(delta);
        return;
    }
    phase->OnDestroy();
    phaseIndex = (phaseIndex + 1) % static_cast<int>(phases.size());
    // With one phase the index does not change, so it is not started again.
}

void GamePlaySys_Phase::OnRelease() {
    // A phase still waiting for the banner was never started, so it gets no OnDestroy.
    if (Phase* phase = CurPhase(); phase && startIndex == phaseIndex) phase->OnDestroy();
    phases.clear();
    phaseIndex = 0;
    startIndex = -1;
    m_alive.reset();
    m_bannerRequested = m_bannerReady = false;
}
