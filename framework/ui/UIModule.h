// The page manager: owns every page, opens them by page id on their layers,
// orders them by z-index, closes, pools or destroys them, and announces every
// open (OpenPage) and close (ClosePage, then ScriptEndSuspend "Close_<name>").
//
// Designer fields of the module's object: "m_uiConfig" (address of the page
// configuration asset), "m_pageRoot" (path of the page root object; optional:
// a UIPageRoot component in the UI root template hands it over when it is
// created), "m_animationConfig" (address of the sprite-animation asset),
// "particleCoin" / "particleExp" (paths of the fly-effect templates).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "foundation/LogSystem.h"
#include "foundation/ObjectPool.h"
#include "framework/core/BaseGameModule.h"
#include "framework/ui/LoadingHandler.h"
#include "framework/ui/UIAnimationConfig.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIPageBase.h"

class UIModule : public BaseGameModule<UIModule> {
public:
    using Page = UIPageBase<>;
    template <class V>
    using PageMap = std::unordered_map<E_UIPageType, V, UIPageTypeComparer, UIPageTypeComparer>;

    UIModule() = default;
    UIModule(const UIModule& o);

    void InitGameModule() override;
    void ReleaseGameModule() override {}
    void ReadFields(engine::FieldReader& reader) override;

    // Designer references given from code (tests, tools) before initialisation.
    void SetUIConfig(std::shared_ptr<UIConfig> config) { m_uiConfig = std::move(config); }
    void SetAnimationConfig(std::shared_ptr<UIAnimationConfig> config) { m_animationConfig = std::move(config); }
    void SetParticles(engine::GameObject* coin, engine::GameObject* exp) {
        particleCoin = coin;
        particleExp = exp;
    }
    // The rectangle the layer containers live under; builds the containers
    // when the module is initialised and has none yet.
    void SetPageRoot(engine::RectTransform* root);
    engine::RectTransform* PageRoot() const { return m_pageRoot.Get(); }

    // Opening. `block` holds the top blocker (reason: the page id's name) while
    // the template loads. The task yields the page, or null.
    engine::Task<Page*> OpenPage(E_UIPageType uiPageType, bool block = true);
    // Typed opening: the block flag comes before the 1 to 5 arguments.
    template <class... A>
        requires(sizeof...(A) >= 1 && sizeof...(A) <= 5)
    engine::Task<UIPageBase<A...>*> OpenPage(E_UIPageType uiPageType, bool block, A... args);

    engine::Task<void> LoadPageAsync(E_UIPageType uiPageType, bool autoInstance);

    void ClosePage(Page* pageBase);
    void ClosePage(E_UIPageType uiPageType, bool onlyLast = false);
    void CloseLayerAllPage(int layer);
    void CloseAndDestroyLayerAllPage(int layer);
    // A page whose close step has finished hands itself back.
    void ClosePage_CallByFramework(Page* uiPage);

    Page* FindOpenedPage(E_UIPageType uiPageType) const;
    Page* FindLastOpenedPage() const;
    template <class T>
    T* GetPage() const {
        for (const auto& w : m_pagesOpened)
            if (T* t = dynamic_cast<T*>(w.Get())) return t;
        return nullptr;
    }
    E_UIPageType CurUIPageType();

    void ReleasePage(E_UIPageType pageType);
    void ReleasePage(const std::vector<E_UIPageType>& pageTypes);
    void ReleaseAllPage() {}
    void HideLoading(E_UIPageType loadingType);
    // Registers a loading handler for a page id (HideLoading undoes it).
    void ShowLoading(E_UIPageType loadingType, float process = 0.0f);

    UIConfig* GetUIConfig() const { return m_uiConfig.get(); }
    engine::Canvas* UICanvas();
    // The world point where the screen point meets the plane of `rect` ((0, 0) when it misses).
    engine::Vector2 ScreenPositionToUIPosition(engine::RectTransform* rect, engine::Vector2 screenPoint,
                                               engine::Canvas* canvas = nullptr);
    // ScreenPositionToUIPosition for `count` points, the canvas and its camera looked up once.
    void ScreenPositionsToUIPositions(engine::RectTransform* rect, const engine::Vector2* screenPoints,
                                      engine::Vector2* out, int count, engine::Canvas* canvas = nullptr);
    // The main camera's screen point of the world point, then as above.
    engine::Vector2 WorldPositionToUIPosition(engine::RectTransform* rect, engine::Vector3 worldPoint,
                                              engine::Canvas* canvas = nullptr);
    // WorldPositionToUIPosition for `count` points, the cameras looked up once.
    void WorldPositionsToUIPositions(engine::RectTransform* rect, const engine::Vector3* worldPoints,
                                     engine::Vector2* out, int count, engine::Canvas* canvas = nullptr);
    // The screen point of a UI position (z is 0).
    engine::Vector3 UIPositionToScreenPosition(engine::Vector3 uiPosition, engine::Canvas* canvas = nullptr);
    // The main camera's world point of that screen point.
    engine::Vector3 UIPositionToWorldPosition(engine::Vector3 uiPosition, engine::Canvas* canvas = nullptr);
    // On-screen length in pixels of a world length along x.
    float GetPixelSize(float length);
    // The first camera on the root canvas's object or below it.
    engine::Camera* UICamera();
    const UIAnimationConfigData* GetUIAnimationConfigById(int id) const;
    // Plays the experience and coin fly effects once.
    void CoinExp();

    // Inspection (tests, tools).
    std::vector<Page*> OpenedPages() const;
    std::vector<Page*> PooledPages() const;
    const std::vector<engine::WeakRef<engine::RectTransform>>& LayerRoots() const { return m_pageLayerRoots; }
    bool IsTemplateLoaded(E_UIPageType t) const { return m_uiPagesLoadedDic.count(t) != 0; }

    // The page id that a template's page component reports; throws when its
    // root carries no page component.
    static E_UIPageType ReportedPageType(const engine::Template& tmpl);

private:
    struct TemplateLoad {
        bool started = false;
        bool done = false;
        std::shared_ptr<engine::Template> tmpl;
        // One source per waiting load: a task resumes one awaiter only.
        std::vector<engine::TaskCompletionSource<bool>> waiters;
    };

    engine::Task<Page*> _OpenPage(E_UIPageType uiPageType, bool block);
    void InitPage(Page* pageBaseClone, const UIConfigInfo& configInfo);
    E_UIPageType InternalGetCurUIPageType();
    void BuildLayers();
    Page* Instantiate(const engine::Template& tmpl, int layer);
    const UIConfigInfo* EntryOf(const Page* page) const;
    void Prune();
    static void LogOpenError(const std::exception& e);

    std::shared_ptr<UIConfig> m_uiConfig;
    engine::WeakRef<engine::RectTransform> m_pageRoot;
    std::shared_ptr<UIAnimationConfig> m_animationConfig;
    engine::WeakRef<engine::GameObject> particleCoin;
    engine::WeakRef<engine::GameObject> particleExp;
    PageMap<std::shared_ptr<engine::Template>> m_uiPagesLoadedDic;
    std::vector<engine::WeakRef<Page>> m_pagesOpened;
    std::vector<engine::WeakRef<engine::RectTransform>> m_pageLayerRoots;
    E_UIPageType curUIPageType = E_UIPageType::Void;
    std::vector<engine::WeakRef<Page>> m_pagePool;
    engine::WeakRef<engine::Canvas> m_uiCanvas;
    std::vector<std::unique_ptr<LoadingHandler>> m_loadingHandlerPool;
    PageMap<std::unique_ptr<LoadingHandler>> m_loadingShow;
    LoadingHandler m_fullScreenHandler;
    // Template loads by template address.
    std::unordered_map<std::string, std::shared_ptr<TemplateLoad>> m_templateLoads;
    // Single-instance opens waiting for their template: a second open of the
    // same id waits for the first instead of making a second page.
    // Each waiting open has its own completion source (a task resumes one awaiter).
    PageMap<std::vector<engine::TaskCompletionSource<Page*>>> m_pendingSingle;
    bool m_inited = false;
    // Designer data read from the template.
    std::string m_uiConfigAddress, m_pageRootPath, m_animationConfigAddress, m_particleCoinPath, m_particleExpPath;
};

template <class... A>
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 5)
engine::Task<UIPageBase<A...>*> UIModule::OpenPage(E_UIPageType uiPageType, bool block, A... args) {
    Page* page = co_await _OpenPage(uiPageType, block);
    if (!page) co_return nullptr;
    if (auto* typed = dynamic_cast<UIPageBase<A...>*>(page)) {
        try {
            typed->OpenPage_CallByFramework(args...);
        } catch (const std::exception& e) {
            LogOpenError(e);
        }
        co_return typed;
    }
    // Plain pages ignore the arguments but open and show.
    if (page->AcceptsAnyArguments()) page->OpenPage_CallByFramework();
    co_return nullptr;
}
