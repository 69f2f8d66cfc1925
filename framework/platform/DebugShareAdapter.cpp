#include "framework/platform/DebugShareAdapter.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIModule.h"

namespace Quarn::Channel {

namespace {
constexpr E_UIPageType kShareType = static_cast<E_UIPageType>(UIDebugSharePage::kPageType);

std::vector<engine::WeakRef<engine::GameObject>>& PlainPages() {
    static std::vector<engine::WeakRef<engine::GameObject>> pages;
    return pages;
}

UIModule* ReadyUIModule() {
    UIModule* ui = UIModule::Instance();
    if (!ui || ui->LayerRoots().empty()) return nullptr;
    for (const auto& layer : ui->LayerRoots())
        if (!layer.Get()) return nullptr;
    return ui;
}

engine::Task<bool> OpenThroughUIModule(UIModule* ui) {
    UIModule::Page* page = co_await ui->OpenPage(kShareType, true);
    engine::GameObject* go = page ? page->gameObject() : nullptr;
    if (!go) co_return false;
    auto* p = go->GetComponent<UIDebugSharePage>();
    if (!p) p = go->AddComponent<UIDebugSharePage>();
    p->OnShow();
    co_return true;
}

void BroadcastSuccess() { EventModule::BroadCast<E_GameEvent::DebugShareSuccess>(); }
void BroadcastFail() { EventModule::BroadCast<E_GameEvent::DebugShareFail>(); }
}  // namespace

DebugShareAdapter::DebugShareAdapter() {
    EventModule::AddListener<E_GameEvent::DebugShareSuccess, &ShareAdapter::Success>(static_cast<ShareAdapter*>(this));
    EventModule::AddListener<E_GameEvent::DebugShareFail, &ShareAdapter::Fail>(static_cast<ShareAdapter*>(this));
}

DebugShareAdapter::~DebugShareAdapter() {
    // The bus holds these listeners by identity; a gone adapter leaves it.
    EventModule::RemoveListener<E_GameEvent::DebugShareSuccess, &ShareAdapter::Success>(static_cast<ShareAdapter*>(this));
    EventModule::RemoveListener<E_GameEvent::DebugShareFail, &ShareAdapter::Fail>(static_cast<ShareAdapter*>(this));
}

void DebugShareAdapter::ShareNoServer() { UIDebugSharePage::Open(); }

void UIDebugSharePage::Open() {
    if (UIModule* ui = ReadyUIModule()) {
        (void)OpenThroughUIModule(ui);
        return;
    }
    auto* go = engine::GameObject::Create("UIDebugSharePage");
    go->DontDestroyOnLoad();
    PlainPages().push_back(go);
    go->AddComponent<UIDebugSharePage>()->OnShow();
    EventModule::BroadCast<E_GameEvent::OpenPage>(kShareType);
}

void UIDebugSharePage::Close() {
    if (UIModule* ui = UIModule::Instance()) {
        while (UIModule::Page* page = ui->FindOpenedPage(kShareType)) {
            if (auto* p = page->gameObject()->GetComponent<UIDebugSharePage>()) p->OnHide();
            ui->ClosePage(page);
            if (ui->FindOpenedPage(kShareType) == page) break;  // still closing: its close step finishes it
        }
    }
    auto pages = std::move(PlainPages());
    PlainPages().clear();
    for (auto& w : pages) {
        engine::GameObject* go = w.Get();
        if (!go) continue;
        if (auto* p = go->GetComponent<UIDebugSharePage>()) p->OnHide();
        engine::DestroyImmediate(go);
        EventModule::BroadCast<E_GameEvent::ClosePage>(kShareType);
    }
}

void UIDebugSharePage::OnShow() {
    m_counting = true;
    m_counter = 3;
    m_wait = 1.0f;
    textTips = "Debug Sharing\nAuto Success After " + std::to_string(m_counter) + "s";
}

void UIDebugSharePage::OnHide() { m_counting = false; }

void UIDebugSharePage::Update() {
    if (!m_counting) return;
    m_wait -= engine::Time::deltaTime();
    if (m_wait > 0.0f) return;
    --m_counter;
    if (m_counter > 0) {
        m_wait += 1.0f;
        textTips = "Debug Sharing\nAuto Success After " + std::to_string(m_counter) + "s";
        return;
    }
    m_counting = false;
    Close();
    BroadcastSuccess();
}

void UIDebugSharePage::OnSuccessButton() {
    Close();
    BroadcastSuccess();
}

void UIDebugSharePage::OnFailButton() {
    Close();
    BroadcastFail();
}

}  // namespace Quarn::Channel
