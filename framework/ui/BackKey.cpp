#include "framework/ui/BackKey.h"

#include <algorithm>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "foundation/LogSystem.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"

namespace BackKey {

namespace {

// The quit question: open, and the world whose pause it holds.
bool g_questionOpen = false;
engine::WeakRef<World> g_pausedWorld;

void ReleaseQuestion() {
    if (!g_questionOpen) return;
    g_questionOpen = false;
    if (World* w = g_pausedWorld.Get()) w->SetIsPause(false);
    g_pausedWorld = nullptr;
}

// The question's page closed by other means (a dialog opened over it, a
// layer cleared): its pause goes with it.
void OnPageClosed(E_UIPageType type) {
    if (type == E_UIPageType::UI_CommonSystemConfirmPage) ReleaseQuestion();
}

void ListenForClose() {
    static auto onClose = GameEventDeliver<E_GameEvent::ClosePage>::FromClosure(&OnPageClosed);
    EventModule::RemoveListener<E_GameEvent::ClosePage>(onClose);
    EventModule::AddListener<E_GameEvent::ClosePage>(onClose);
}

// Layers the main menu and the battle screen themselves live on.
bool IsBaseLayer(const UIConfig& config, int layer) {
    if (layer < 0 || layer >= static_cast<int>(config.LayerDef().size())) return true;
    const std::string& name = config.LayerDef()[static_cast<size_t>(layer)].m_layerName;
    return name == "BaseLayer" || name == "MenuLayer";
}

struct Overlay {
    UIModule::Page* page = nullptr;
    const UIConfigInfo* entry = nullptr;
    int sibling = 0;
};

// The pages shown over the base layers, topmost first: a higher layer over
// a lower one, a later sibling over an earlier one.
std::vector<Overlay> Overlays(UIModule& ui) {
    std::vector<Overlay> out;
    const UIConfig* config = ui.GetUIConfig();
    if (config == nullptr) return out;
    for (UIModule::Page* page : ui.OpenedPages()) {
        if (page == nullptr || !page->gameObject()->activeInHierarchy()) continue;
        const UIConfigInfo* entry = config->Find(page->PageType());
        if (entry == nullptr || IsBaseLayer(*config, entry->m_layer)) continue;
        out.push_back({page, entry, page->transform()->GetSiblingIndex()});
    }
    std::stable_sort(out.begin(), out.end(), [](const Overlay& a, const Overlay& b) {
        if (a.entry->m_layer != b.entry->m_layer) return a.entry->m_layer > b.entry->m_layer;
        return a.sibling > b.sibling;
    });
    return out;
}

bool IsDialog(E_UIPageType type) {
    return type == E_UIPageType::UI_CommonConfirmPage || type == E_UIPageType::UI_CommonSystemConfirmPage;
}

Result AskToQuit(UIModule& ui) {
    ListenForClose();
    g_questionOpen = true;
    if (World* w = World::Current()) {
        w->SetIsPause(true);
        g_pausedWorld = w;
    }
    UICommonConfirmPageInitParam p;
    p.title = LanguageUtil::GetText("Quit_Title");
    p.text = LanguageUtil::GetText("Quit_Text");
    p.textConfirm = LanguageUtil::GetText("Quit_Confirm");
    p.textCancel = LanguageUtil::GetText("UI_Btn_Cancel");
    p.onConfirm = [] {
        ReleaseQuestion();
        if (auto& quit = QuitAction()) quit();
    };
    p.onCancel = [] { ReleaseQuestion(); };
    ui.OpenPage<UICommonConfirmPageInitParam>(E_UIPageType::UI_CommonSystemConfirmPage, true, p).Forget();
    return Result::AskedToQuit;
}

}  // namespace

const std::vector<std::string>& CloseButtonNames() {
    // "ClostBtn" is the rewards wall's; "CountinueBtn" the new-tower tip's;
    // "BtnCancel" the dialogs' (pressed only while the dialog offers it).
    static const std::vector<std::string> names = {"closeBtn", "CloseBtn", "ClostBtn", "BtnClose", "btnClose",
                                                   "BackBtn",  "CloseMask", "CountinueBtn", "BtnCancel"};
    return names;
}

TweenButtonBase* FindCloseButton(engine::GameObject* pageRoot, bool& waits) {
    waits = false;
    if (pageRoot == nullptr) return nullptr;
    const auto& names = CloseButtonNames();
    for (TweenButtonBase* b : pageRoot->GetComponentsInChildren<TweenButtonBase>(true)) {
        if (std::find(names.begin(), names.end(), b->gameObject()->name()) == names.end()) continue;
        if (b->gameObject()->activeInHierarchy() && b->Interactable() && b->enabled()) return b;
        waits = true;
    }
    return nullptr;
}

Result Press() {
    UIModule* ui = UIModule::Instance();
    if (ui == nullptr) {
        if (auto& quit = QuitAction()) quit();
        return Result::Quit;
    }
    for (const Overlay& o : Overlays(*ui)) {
        const E_UIPageType type = o.page->PageType();
        bool waits = false;
        TweenButtonBase* close = FindCloseButton(o.page->gameObject(), waits);
        if (IsDialog(type)) {
            // A dialog is answered "cancel" when it offers that, else it waits.
            if (close == nullptr) return Result::Waits;
            close->Click();
            return Result::Cancelled;
        }
        if (close != nullptr) {
            LogUtil::Info("[BackKey] closes " + UIPageTypes::Name(type));
            close->Click();
            return Result::ClosedPage;
        }
        if (waits) return Result::Waits;
        // A page that wants an answer: ask before quitting over it. Banners,
        // tips and tutorial overlays (not pages) are looked through.
        if (o.entry->m_isPage) return AskToQuit(*ui);
    }
    return AskToQuit(*ui);
}

bool QuitQuestionOpen() { return g_questionOpen; }

std::function<void()>& QuitAction() {
    static std::function<void()> quit = [] { engine::Application::Quit(); };
    return quit;
}

void ResetForTests() {
    g_questionOpen = false;
    g_pausedWorld = nullptr;
    QuitAction() = [] { engine::Application::Quit(); };
}

}  // namespace BackKey
