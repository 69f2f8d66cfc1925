/*
 * Shows a debug page in place of a share and carries its outcome over the event bus. ShareNoServer
 * opens the page; a button or the countdown's end closes it and then broadcasts success or
 * failure, which the adapter's listeners receive. The page lives in the page manager or, before
 * that has its layers, as a plain object recorded in PlainPages, and Close handles both kinds.
 */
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

// The references are weak, so an object destroyed elsewhere leaves an empty entry, which Close
// skips.
std::vector<engine::WeakRef<engine::GameObject>>& PlainPages() {
    static std::vector<engine::WeakRef<engine::GameObject>> pages;
    return pages;
}

// Ready means at least one layer and every layer still alive; otherwise null, and Open falls back
// to a plain object.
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
    // The page's template carries it (its open step started the countdown);
    // a template without it gets it here.
    if (!go->GetComponent<UIDebugSharePage>()) go->AddComponent<UIDebugSharePage>()->StartCountdown();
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
    go->AddComponent<UIDebugSharePage>()->StartCountdown();
    EventModule::BroadCast<E_GameEvent::OpenPage>(kShareType);
}

void UIDebugSharePage::Close() {
    if (UIModule* ui = UIModule::Instance()) {
        // Closes one page per pass until none of the type is found. OnHide comes first so that the
        // countdown has stopped whatever the manager does with the page. A page that is still
        // found after its close would be picked again forever, hence the break.
        while (UIModule::Page* page = ui->FindOpenedPage(kShareType)) {
            if (auto* p = page->gameObject()->GetComponent<UIDebugSharePage>()) p->OnHide();
            ui->ClosePage(page);
            if (ui->FindOpenedPage(kShareType) == page) break;  // still closing: its close step finishes it
        }
    }
    // The list is taken out before anything is destroyed, so a page opened by a ClosePage listener
    // lands in the fresh list and not in the one being walked.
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

std::string UIDebugSharePage::TipsFor(int seconds) const {
    return "Debug Sharing\nAuto Success After " + std::to_string(seconds) + "s";
}

// A lambda without captures converts to the plain function pointer, so it holds no page and can
// still be called after Close.
UIDebugCountdownPage::ReportFn UIDebugSharePage::Reporter() const {
    return [](bool success) {
        if (success) BroadcastSuccess();
        else BroadcastFail();
    };
}

}  // namespace Quarn::Channel
