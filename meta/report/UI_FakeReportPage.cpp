#include "meta/report/UI_FakeReportPage.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/RectTransform.h"
#include "foundation/UIRectUtil.h"
#include "framework/core/World.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "player/save/SaveDataModule.h"
#include "services/publisher/TelvaneUtil.h"

namespace {

EGameModeType CurrentMode() {
    World* w = World::Current();
    GameModeBase<>* mode = w ? w->CurGameMode() : nullptr;
    return mode ? mode->GameModeType() : EGameModeType::None;
}

}  // namespace

void BtnFakeReport::Start() {
    for (auto* t : gameObject()->GetComponentsInChildren<engine::RectTransform>(true))
        if (t->gameObject()->name() == "empty") empty = t;
    if (m_started) return;
    m_started = true;
    gameObject()->SetActive(false);
    WaitForTestMode().Forget();
}

engine::Task<void> BtnFakeReport::WaitForTestMode() {
    engine::WeakRef<BtnFakeReport> self = this;
    while (!Quarn::Telvane::TelvaneUtil::TestInited()) co_await engine::NextFrame();
    BtnFakeReport* button = self.Get();
    if (button == nullptr) co_return;  // gone while waiting
    if (Quarn::Telvane::TelvaneUtil::IsTest()) co_return;
    bool show = false;
    switch (CurrentMode()) {
        case EGameModeType::GamePlay: {
            const GameSaveData* game = SaveDataModule::GameSave();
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
        if (e.phase != engine::PointerPhase::Up || (e.pointerId != -1 && e.pointerId != 0)) continue;
        if (!Quarn::Engine::RectTransformUtil::ContainWorldPoint(empty, e.position)) continue;
        if (CurrentMode() == EGameModeType::GamePlay)
            if (World* w = World::Current()) w->SetIsPause(true);
        if (UIModule* ui = UIModule::Instance()) ui->OpenPage(E_UIPageType::UI_FakeReportPage, true).Forget();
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
        if (b->gameObject()->name() == "BtnClose") b->onClick().AddListener([this] { CloseSelf(); });
    }
}

void UI_FakeReportPage::OnOpen() {
    toggles = goToggleGroup ? goToggleGroup->GetComponentsInChildren<engine::Toggle>(true) : std::vector<engine::Toggle*>{};
    m_pausedBattle = CurrentMode() == EGameModeType::GamePlay;
    if (btnReport) {
        btnReport->onClick().RemoveAllListeners();
        btnReport->onClick().AddListener([this] { Submit(); });
    }
}

void UI_FakeReportPage::OnClose() {
    // The pause the button took when it opened the form in a battle.
    if (m_pausedBattle && CurrentMode() == EGameModeType::GamePlay)
        if (World* w = World::Current()) w->SetIsPause(false);
    m_pausedBattle = false;
}

bool UI_FakeReportPage::Submit() {
    bool any = false;
    for (engine::Toggle* t : toggles) any = any || (t && t->isOn());
    if (!any && (ifOther == nullptr || ifOther->text().empty())) {
        ShowDictTips()("UI_1036", 1.0f);
        return false;
    }
    ShowDictTips()("UI_1035", 1.0f);
    CloseSelf();
    return true;
}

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
