/*
 * Decides whether a report button shows, opens a form from it, and turns the ticked toggles and
 * typed text into one log line. The button hides itself at start and leaves the decision to a
 * task, then polls pointer events every update. The page looks up its widgets by object name when
 * it awakes, but gathers the toggles and binds the submit action on each opening. The two share
 * the world's pause: the button sets it before opening the form, and the page releases it on
 * closing.
 */
#include "meta/report/UI_FakeReportPage.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/UIRectUtil.h"
#include "framework/core/World.h"
#include "foundation/LogSystem.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "player/save/SaveDataModule.h"
#include "framework/platform/PublisherTestMode.h"

namespace {

// A missing world or mode gives None, which neither shows the button nor touches the pause.
EGameModeType CurrentMode() {
    World* w = World::Current();
    GameModeBase<>* mode = w ? w->CurGameMode() : nullptr;
    return mode ? mode->GameModeType() : EGameModeType::None;
}

}  // namespace

void BtnFakeReport::Start() {
    for (auto* t : gameObject()->GetComponentsInChildren<engine::RectTransform>(true))
        if (t->gameObject()->name() == "empty") empty = t;
    // A repeated Start only looks up the empty area again; it neither hides a button already shown
    // nor starts a second wait.
    if (m_started) return;
    m_started = true;
    gameObject()->SetActive(false);
    WaitForTestMode().Forget();
}

engine::Task<void> BtnFakeReport::WaitForTestMode() {
    // The wait can span many frames, and the button may be destroyed meanwhile, so it is reached
    // only through the weak reference afterwards. The mode is also read after the wait, not at
    // start.
    engine::WeakRef<BtnFakeReport> self = this;
    while (!Quarn::PublisherTestMode::Known()) co_await engine::NextFrame();
    BtnFakeReport* button = self.Get();
    if (button == nullptr) co_return;  // gone while waiting
    if (Quarn::PublisherTestMode::IsTest()) co_return;
    bool show = false;
    switch (CurrentMode()) {
        case EGameModeType::GamePlay: {
            const GameSaveData* game = SaveDataModule::GameSave();
            // A missing save record keeps the button hidden in a battle.
            show = game != nullptr && game->playerUnlockedLv == 1;
            break;
        }
        case EGameModeType::MainMenu: show = true; break;
        default: break;
    }
    button->gameObject()->SetActive(show);
}

void BtnFakeReport::Update() {
    if (empty == nullptr) return;
    for (const engine::PointerEvent& e : engine::Input::pointerEvents()) {
        // Only releases with pointer id -1 or 0 count; a release with id 1, for example, is
        // skipped.
        if (e.phase != engine::PointerPhase::Up || (e.pointerId != -1 && e.pointerId != 0)) continue;
        if (!Quarn::Engine::RectTransformUtil::ContainWorldPoint(empty, e.position)) continue;
        if (CurrentMode() == EGameModeType::GamePlay)
            if (World* w = World::Current()) w->SetIsPause(true);
        if (UIModule* ui = UIModule::Instance()) ui->OpenPage(E_UIPageType::UI_FakeReportPage, true).Forget();
        // Stops at the first matching release, so two in the same frame open one form.
        return;
    }
}

void UI_FakeReportPage::OnAwake() {
    for (auto* t : gameObject()->GetComponentsInChildren<engine::Transform>(true))
        if (t->gameObject()->name() == "goToggleGroup") goToggleGroup = t->gameObject();
    for (auto* f : gameObject()->GetComponentsInChildren<engine::InputField>(true))
        if (f->gameObject()->name() == "ifOther") ifOther = f;
    for (auto* b : gameObject()->GetComponentsInChildren<UITweenButton>(true)) {
        if (b->gameObject()->name() == "btnReport") btnReport = b;
        // Bound once here, unlike the submit action, which OnOpen replaces each time.
        if (b->gameObject()->name() == "BtnClose") b->onClick().AddListener([this] { CloseSelf(); });
    }
}

void UI_FakeReportPage::OnOpen() {
    toggles = goToggleGroup ? goToggleGroup->GetComponentsInChildren<engine::Toggle>(true) : std::vector<engine::Toggle*>{};
    // Remembered from the opening, so a form opened outside a battle never releases a pause when
    // it closes.
    m_pausedBattle = CurrentMode() == EGameModeType::GamePlay;
    if (btnReport) {
        // The same page object can be opened again; without this, one click would submit once for
        // every opening so far.
        btnReport->onClick().RemoveAllListeners();
        btnReport->onClick().AddListener([this] { Submit(); });
    }
}

// The mode is checked again because the battle may have ended while the form was open; a different
// mode's pause is then left alone.
void UI_FakeReportPage::OnClose() {
    // The pause the button took when it opened the form in a battle.
    if (m_pausedBattle && CurrentMode() == EGameModeType::GamePlay)
        if (World* w = World::Current()) w->SetIsPause(false);
    m_pausedBattle = false;
}

// Joins the labels of the ticked toggles: "Lag" and "Crash" give "Lag, Crash". Either a reason or
// a text is enough; with neither, a tip appears and the form stays open.
bool UI_FakeReportPage::Submit() {
    std::string reasons;
    for (engine::Toggle* t : toggles) {
        if (!t || !t->isOn()) continue;
        // The reason as its label reads (the toggle's name without one).
        const engine::Text* label = t->gameObject()->GetComponentInChildren<engine::Text>(true);
        reasons += (reasons.empty() ? "" : ", ") + (label ? label->text() : t->gameObject()->name());
    }
    const std::string text = ifOther ? ifOther->text() : std::string();
    if (reasons.empty() && text.empty()) {
        ShowDictTips()("UI_1036", 1.0f);
        return false;
    }
    // Nothing can be sent from this build: the report is kept in the log, and
    // the player is told so rather than thanked as if it had gone out.
    LogUtil::Info("[Report] reasons: " + (reasons.empty() ? std::string("none") : reasons) + "; text: " + text);
    CloseSelf();
    ShowNotice()("UI_1035", kNotSentKey);
    return true;
}

// Returns a reference to a static function, so assigning to it replaces the dialog for all later
// calls. The arguments are language keys, translated only when the dialog is built.
std::function<void(const std::string&, const std::string&)>& UI_FakeReportPage::ShowNotice() {
    static std::function<void(const std::string&, const std::string&)> show = [](const std::string& title,
                                                                              const std::string& text) {
        UICommonConfirmPageInitParam p;
        p.title = LanguageUtil::GetText(title);
        p.text = LanguageUtil::GetText(text);
        p.onConfirm = [] {};
        if (UIModule* ui = UIModule::Instance())
            ui->OpenPage<UICommonConfirmPageInitParam>(E_UIPageType::UI_CommonConfirmPage, true, p).Forget();
    };
    return show;
}

// Replaceable in the same way as ShowNotice; the key is passed on untranslated.
std::function<void(const std::string&, float)>& UI_FakeReportPage::ShowDictTips() {
    static std::function<void(const std::string&, float)> show = [](const std::string& key, float seconds) {
        UITipsModule::ShowDictTips(key, seconds);
    };
    return show;
}

void MetaReport::RegisterComponents() {
    engine::RegisterComponentType<BtnFakeReport>("BtnFakeReport");
    engine::RegisterComponentType<UI_FakeReportPage>("UI_FakeReportPage");
}
