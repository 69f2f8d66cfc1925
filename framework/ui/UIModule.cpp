/*
 * Opens, stacks, closes and recycles UI pages by id. An open looks the id up in UIConfig, reuses
 * an open or pooled page or else loads its template, and puts the page into the container of its
 * layer. Closing takes the page off m_pagesOpened, after which the close step destroys it or
 * returns it to m_pagePool. Both lists hold weak references, so their readers skip pages destroyed
 * elsewhere. A page can open only once InitGameModule has the configuration and a page root has
 * been found or given through SetPageRoot. The remaining methods convert between screen, world and
 * UI positions and keep loading entries.
 */
#include "framework/ui/UIModule.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/RunStatus.h"
#include "foundation/GameObjUitl.h"
#include "engine/render/RenderSystem.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIPlainPage.h"

// Copies only the configured addresses and paths. Loaded configurations, layer containers, open
// pages and pools stay out of the list, so a copy starts empty and resolves its own in
// InitGameModule.
UIModule::UIModule(const UIModule& o)
    : BaseGameModule<UIModule>(o),
      m_uiConfigAddress(o.m_uiConfigAddress),
      m_pageRootPath(o.m_pageRootPath),
      m_animationConfigAddress(o.m_animationConfigAddress),
      m_particleCoinPath(o.m_particleCoinPath),
      m_particleExpPath(o.m_particleExpPath) {}

// The keys are the stored field names, which differ from the member names. Only text is read here;
// InitGameModule turns it into assets and scene objects.
void UIModule::ReadFields(engine::FieldReader& reader) {
    BaseGameModule<UIModule>::ReadFields(reader);
    reader.Read("m_uiConfig", m_uiConfigAddress);
    reader.Read("m_pageRoot", m_pageRootPath);
    reader.Read("m_animationConfig", m_animationConfigAddress);
    reader.Read("particleCoin", m_particleCoinPath);
    reader.Read("particleExp", m_particleExpPath);
}

// A missing "Datas" list gives an empty configuration, while a list of the wrong kind throws.
// Missing fields in a row take the defaults given below.
std::shared_ptr<UIAnimationConfig> UIAnimationConfig::FromJson(const nlohmann::json& j, const std::string& source) {
    auto cfg = std::make_shared<UIAnimationConfig>();
    if (!j.is_object()) throw std::runtime_error(source + ": must be a JSON object");
    auto it = j.find("Datas");
    if (it == j.end()) return cfg;
    if (!it->is_array()) throw std::runtime_error(source + ": field \"Datas\" must be a list");
    for (size_t i = 0; i < it->size(); ++i) {
        const auto& row = (*it)[i];
        // value() throws when the row is not an object or a field has the wrong type. The catch
        // adds the index, so a bad third row is reported as "Datas[2]".
        try {
            UIAnimationConfigData d;
            d.Id = row.value("Id", 0);
            d.spriteReferences = row.value("spriteReferences", std::vector<std::string>{});
            d.spritePerFrame = row.value("spritePerFrame", 6);
            d.loop = row.value("loop", true);
            d.destroyOnEnd = row.value("destroyOnEnd", false);
            d.autoPlay = row.value("autoPlay", false);
            d.backPlay = row.value("backPlay", false);
            cfg->Datas.push_back(std::move(d));
        } catch (const std::exception& e) {
            throw std::runtime_error(source + ", Datas[" + std::to_string(i) + "]: " + e.what());
        }
    }
    return cfg;
}

// Resets the run state, loads what is still missing and ends by building the layers.
// m_templateLoads is not cleared: a template loaded earlier is registered again by LoadPageAsync
// without another asset load.
void UIModule::InitGameModule() {
    m_uiPagesLoadedDic.clear();
    m_pageLayerRoots.clear();
    m_pagesOpened.clear();
    m_pagePool.clear();
    m_loadingHandlerPool.clear();
    m_loadingShow.clear();
    m_fullScreenHandler.PoolReset();
    // SetPageRoot reads this flag. A root given before this point is only stored, and BuildLayers
    // at the end of this method picks it up.
    m_inited = true;
    // The page and animation configurations the scene names: without them no
    // page opens as designed, a start that stopped, which the run reports.
    if (!m_uiConfig && !m_uiConfigAddress.empty()) {
        m_uiConfig = UIConfig::Load(m_uiConfigAddress);  // logs why it failed
        if (!m_uiConfig)
            engine::RunStatus::LoadingStopped("page configuration",
                                              "the page configuration " + m_uiConfigAddress + " could not be loaded");
    }
    if (!m_animationConfig && !m_animationConfigAddress.empty()) {
        std::string err;
        // err carries the reason from either failure, the load or the parse, into the report
        // below. The parse error is also logged here.
        if (auto a = engine::Assets::LoadNow<engine::JsonAsset>(m_animationConfigAddress, &err)) {
            try {
                m_animationConfig = UIAnimationConfig::FromJson(a->data(), m_animationConfigAddress);
            } catch (const std::exception& e) {
                err = e.what();
                LogUtil::Error(err);
            }
        }
        if (!m_animationConfig)
            engine::RunStatus::LoadingStopped("page animation configuration", "the page animation configuration " +
                                                                                  m_animationConfigAddress +
                                                                                  " could not be loaded: " + err);
    }
    if (!particleCoin && !m_particleCoinPath.empty()) particleCoin = engine::GameObject::Find(m_particleCoinPath);
    if (!particleExp && !m_particleExpPath.empty()) particleExp = engine::GameObject::Find(m_particleExpPath);
    // Without a page configuration there are no layers to build, and _OpenPage answers null.
    if (!m_uiConfig) return;
    try {
        // A page id listed twice throws. The dictionary is then emptied rather than left half
        // filled, and the return comes before any layer is built.
        m_uiConfig->InitConfigDic();
    } catch (const std::exception& e) {
        LogUtil::Error(e.what());
        engine::RunStatus::LoadingStopped("page configuration", e.what());
        m_uiConfig->ConfigDic().clear();
        return;
    }
    // The configured path is tried first. A root already set, for example by SetPageRoot, is kept,
    // and the UIPageRoot marker is searched for only when the path gives nothing.
    if (!m_pageRoot && !m_pageRootPath.empty())
        if (engine::GameObject* go = engine::GameObject::Find(m_pageRootPath))
            m_pageRoot = dynamic_cast<engine::RectTransform*>(go->transform());
    if (!m_pageRoot)
        if (auto* marker = engine::GameObject::FindObjectOfType<UIPageRoot>(true))
            m_pageRoot = dynamic_cast<engine::RectTransform*>(marker->transform());
    BuildLayers();
}

// Giving the same root again does nothing once its layers exist. A new root drops the cached
// canvas, which was found from the old root, and the old containers.
void UIModule::SetPageRoot(engine::RectTransform* root) {
    if (m_pageRoot.Get() == root && !m_pageLayerRoots.empty()) return;
    m_pageRoot = root;
    m_uiCanvas = nullptr;
    m_pageLayerRoots.clear();
    if (m_inited && m_uiConfig) BuildLayers();
}

// Fills m_pageLayerRoots in the order of LayerDef, so one index addresses both lists. The m_layer
// value of a page entry relies on that match.
void UIModule::BuildLayers() {
    engine::RectTransform* root = m_pageRoot.Get();
    if (!root || !m_uiConfig) return;
    m_pageLayerRoots.clear();
    for (const UILayerSetting& layer : m_uiConfig->LayerDef()) {
        engine::RectTransform* found = nullptr;
        for (int i = 0; i < root->childCount(); ++i) {
            engine::Transform* child = root->GetChild(i);
            // A child with the right name but no RectTransform does not count; the search goes on
            // to the next child.
            if (child->gameObject()->name() == layer.m_layerName)
                if ((found = dynamic_cast<engine::RectTransform*>(child))) break;
        }
        if (!found) {
            engine::GameObject* go = engine::GameObject::Create(layer.m_layerName, root);
            found = go->AddComponent<engine::RectTransform>();
            // Anchors from 0 to 1 with a zero size delta stretch the new container over the whole
            // root.
            found->SetAnchors({0, 0}, {1, 1});
            found->SetSizeDelta({0, 0});
            found->SetAnchoredPosition({0, 0});
            found->SetLocalScale({1, 1, 1});
            // New containers go behind the existing children in sibling order, so layers created
            // in this loop keep the order of LayerDef among themselves.
            found->SetAsLastSibling();
        }
        m_pageLayerRoots.emplace_back(found);
    }
}

// Only logs; the exception is not thrown on.
void UIModule::LogOpenError(const std::exception& e) {
    LogUtil::Info("打开界面内部报错:");
    LogUtil::Error(e.what());
}

// Drops references to pages that were destroyed without going through ClosePage. remove_if keeps
// the order of the rest, which matters because the lookups treat the end of m_pagesOpened as the
// newest page.
void UIModule::Prune() {
    auto dead = [](const engine::WeakRef<Page>& w) { return w.Get() == nullptr; };
    m_pagesOpened.erase(std::remove_if(m_pagesOpened.begin(), m_pagesOpened.end(), dead), m_pagesOpened.end());
    m_pagePool.erase(std::remove_if(m_pagePool.begin(), m_pagePool.end(), dead), m_pagePool.end());
}

// Accepts null and answers null for it, for a missing configuration and for an id without an
// entry, so callers can pass a dead reference's result straight in.
const UIConfigInfo* UIModule::EntryOf(const Page* page) const {
    return page && m_uiConfig ? m_uiConfig->Find(page->PageType()) : nullptr;
}

// Finds out which page id a template stands for without instantiating it. The first root component
// that is a Page decides; entries without a type text and unregistered types are passed over.
E_UIPageType UIModule::ReportedPageType(const engine::Template& tmpl) {
    const nlohmann::json& root = tmpl.json();
    auto comps = root.find("components");
    if (comps != root.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            const engine::ComponentRegistry::Entry* entry = engine::ComponentRegistry::Find(c["type"].get<std::string>());
            if (!entry) continue;
            // The probe belongs to no game object and is destroyed at the end of this pass.
            std::unique_ptr<engine::Component> probe = entry->create();
            if (auto* page = dynamic_cast<Page*>(probe.get())) {
                engine::FieldReader reader(c, "template \"" + tmpl.name() + "\"");
                // The fields are read before the id is asked for, so an id kept in the template
                // data counts.
                page->ReadFields(reader);
                return page->PageType();
            }
        }
    }
    throw std::runtime_error("page template \"" + tmpl.name() + "\" has no page component on its root");
}

// The caller must have checked that layer is an index into m_pageLayerRoots; it is used here
// unchecked.
UIModule::Page* UIModule::Instantiate(const engine::Template& tmpl, int layer) {
    engine::GameObject* go = tmpl.InstantiateUnfinished(m_pageLayerRoots[layer].Get());
    // Stays inactive until placed: the page's creation hook runs on its first activation.
    go->SetActive(false);
    go->FinishCreation();
    Page* page = go->GetComponent<Page>();
    if (!page) {
        // Removes the half-made object at once, so the throw leaves nothing behind in the layer.
        engine::DestroyImmediate(go);
        throw std::runtime_error("page template \"" + tmpl.name() + "\" has no page component on its root");
    }
    return page;
}

// The page's own open step runs for each successful call, also when _OpenPage hands back a page
// that was already open. A null result skips it, and exceptions pass through to the awaiting
// caller.
engine::Task<UIModule::Page*> UIModule::OpenPage(E_UIPageType uiPageType, bool block) {
    Page* page = co_await _OpenPage(uiPageType, block);
    if (page) page->OpenPage_CallByFramework();
    co_return page;
}

namespace {
// Completes the waiting single-instance opens on every way out of the first one.
struct PendingGuard {
    UIModule::PageMap<std::vector<engine::TaskCompletionSource<UIModule::Page*>>>* map;
    E_UIPageType type;
    UIModule::Page* result = nullptr;
    bool active = false;
    // Runs on a normal return and when an exception leaves _OpenPage; in the second case result is
    // still null.
    ~PendingGuard() {
        if (!active) return;
        auto it = map->find(type);
        if (it == map->end()) return;
        // The waiters are moved out and the map entry erased before any of them is completed. A
        // waiter that resumes at once and opens the same id again then finds no stale entry and
        // does not change the list being walked.
        std::vector<engine::TaskCompletionSource<UIModule::Page*>> waiters = std::move(it->second);
        map->erase(it);
        for (auto& w : waiters) w.TrySetResult(result);
    }
};
struct BlockGuard {
    std::string reason;
    bool held = false;
    // Clearing held makes a second call do nothing, so the early release in _OpenPage and the
    // destructor do not remove the block twice.
    void Release() {
        if (held) TopBlock::RemoveBlock(reason);
        held = false;
    }
    // Covers the case where the template load throws while the input block is up.
    ~BlockGuard() { Release(); }
};
}  // namespace

// Returns null when the id has no entry or there is no page root, and throws when the entry names
// a missing layer or the template cannot be had. The new page is ready and active on return;
// calling its open step is left to OpenPage.
engine::Task<UIModule::Page*> UIModule::_OpenPage(E_UIPageType uiPageType, bool block) {
    if (!m_uiConfig) co_return nullptr;
    const UIConfigInfo* found = m_uiConfig->Find(uiPageType);
    if (!found) co_return nullptr;
    // A copy, because the configuration can be replaced while this coroutine waits, and a pointer
    // into it might not survive that.
    UIConfigInfo configInfo = *found;
    if (configInfo.m_layer < 0 || configInfo.m_layer >= static_cast<int>(m_uiConfig->LayerDef().size()))
        throw UIConfigError("UIConfig entry of " + UIPageTypes::Name(uiPageType) + " names layer " +
                            std::to_string(configInfo.m_layer) + ", which does not exist");
    // The lists differ in size when the layers were never built, and a container can have been
    // destroyed since.
    if (m_pageLayerRoots.size() != m_uiConfig->LayerDef().size() || !m_pageLayerRoots[configInfo.m_layer].Get()) {
        LogUtil::Error("UIModule has no page root: cannot open " + UIPageTypes::Name(uiPageType));
        co_return nullptr;
    }
    UILayerSetting layerSetting = m_uiConfig->LayerDef()[configInfo.m_layer];
    Prune();

    // Either flag is enough: an entry with m_multiPages false is single even in a layer that
    // allows many pages.
    bool single = !layerSetting.m_multiPages || !configInfo.m_multiPages;
    PendingGuard pending{&m_pendingSingle, uiPageType, nullptr, false};
    if (single) {
        // An open page comes back as it is, with no reordering and no second OpenPage event.
        // Setting curUIPageType to Void marks the cached current page as unknown.
        if (Page* open = FindOpenedPage(uiPageType)) {
            curUIPageType = E_UIPageType::Void;
            co_return open;
        }
        auto it = m_pendingSingle.find(uiPageType);
        if (it != m_pendingSingle.end()) {
            // An open of this id is waiting for its template: share its page.
            engine::TaskCompletionSource<Page*> mine;
            it->second.push_back(mine);
            engine::Task<Page*> first = mine.task();
            co_await first;
            // Looks the page up again instead of using the awaited result, since it may have been
            // closed before this coroutine resumed. If the first open failed, this gives null.
            Page* open = FindOpenedPage(uiPageType);
            if (open) curUIPageType = E_UIPageType::Void;
            co_return open;
        }
        // Only the first opener activates its guard; a waiter's guard stays idle and cannot erase
        // this entry. The entry has to exist before the first co_await so that later calls queue
        // behind it.
        pending.active = true;
        m_pendingSingle.emplace(uiPageType, std::vector<engine::TaskCompletionSource<Page*>>{});
    }

    Page* page = nullptr;
    // Takes the first pooled page of this id. The loop must stop after erase, which invalidates
    // the iterator.
    for (auto it = m_pagePool.begin(); it != m_pagePool.end(); ++it) {
        Page* p = it->Get();
        if (p && p->PageType() == uiPageType) {
            page = p;
            m_pagePool.erase(it);
            break;
        }
    }
    if (!page) {
        auto loaded = m_uiPagesLoadedDic.find(uiPageType);
        if (loaded == m_uiPagesLoadedDic.end()) {
            BlockGuard guard{UIPageTypes::Name(uiPageType)};
            if (block) {
                TopBlock::AddBlock(guard.reason);
                guard.held = true;
            }
            co_await LoadPageAsync(uiPageType, false);
            guard.Release();
            // The old iterator is not reused, as the map changed during the wait. The load files
            // the template under the id the template reports, so a template that reports another
            // id also ends in the throw below.
            loaded = m_uiPagesLoadedDic.find(uiPageType);
            if (loaded == m_uiPagesLoadedDic.end())
                throw std::runtime_error("page " + UIPageTypes::Name(uiPageType) + " could not be loaded from \"" +
                                         configInfo.m_pageReference + "\"");
        }
        // Checked again because SetPageRoot or a destroyed container can have changed the layers
        // during the wait.
        if (m_pageLayerRoots.size() <= static_cast<size_t>(configInfo.m_layer) || !m_pageLayerRoots[configInfo.m_layer].Get())
            throw std::runtime_error("layer container of " + UIPageTypes::Name(uiPageType) + " is gone");
        page = Instantiate(*loaded->second, configInfo.m_layer);
    }

    // An exclusive layer clears itself and the layers above it, except those with
    // m_ignoreLowLayerManage. With layer 1 exclusive, opening a page there closes the others in
    // layers 1, 2 and up, while layer 0 keeps its pages.
    if (!layerSetting.m_multiPages) {
        for (int i = static_cast<int>(m_pagesOpened.size()) - 1; i >= 0; --i) {
            // ClosePage shortens the list, and its event handlers may close further pages, so the
            // index is tested against the current size on each pass.
            if (i >= static_cast<int>(m_pagesOpened.size())) continue;
            Page* other = m_pagesOpened[i].Get();
            if (!other || other == page) continue;
            const UIConfigInfo* e = EntryOf(other);
            if (!e) continue;
            bool close = e->m_layer == configInfo.m_layer;
            if (e->m_layer > configInfo.m_layer && e->m_layer < static_cast<int>(m_uiConfig->LayerDef().size()) &&
                !m_uiConfig->LayerDef()[e->m_layer].m_ignoreLowLayerManage)
                close = true;
            if (close) ClosePage(other);
        }
    }
    InitPage(page, configInfo);
    curUIPageType = E_UIPageType::Void;
    // Has to be set before the return, when the guard hands it to the waiting opens.
    pending.result = page;
    co_return page;
}

// Resets the position and scale, which a pooled page may have kept from its last use, then sorts
// the page among its siblings. A z index above 999, such as the default 1000, goes to the top
// without any comparison.
void UIModule::InitPage(Page* page, const UIConfigInfo& configInfo) {
    if (engine::RectTransform* rect = page->RectTransform()) {
        rect->SetAnchoredPosition({0, 0});
        rect->SetLocalScale({1, 1, 1});
    }
    engine::Transform* self = page->transform();
    if (configInfo.m_zIndex > 999) {
        self->SetAsLastSibling();
    } else {
        engine::Transform* container = m_pageLayerRoots[configInfo.m_layer].Get();
        bool passed = false, placed = false;
        // Walks from the top down to the first page whose z index is not above the new one's, so
        // equal values put the newcomer on top. passed records whether the page itself currently
        // sits above that neighbour.
        for (int i = container->childCount() - 1; i >= 0; --i) {
            engine::Transform* child = container->GetChild(i);
            Page* q = child->gameObject()->GetComponent<Page>();
            if (!q) continue;
            if (q == page) {
                passed = true;
                continue;
            }
            const UIConfigInfo* e = EntryOf(q);
            if (!e) continue;
            if (configInfo.m_zIndex >= e->m_zIndex) {
                int index = child->GetSiblingIndex();
                // Moving the page shifts the siblings after it. With A (10), B (500) and a new
                // page of 100 last, A is at 0 and passed is true, giving 1: A, new, B. If the page
                // starts first, A is at 1, and index 1 gives the same order because A moves down
                // to 0.
                self->SetSiblingIndex(passed ? index + 1 : index);
                placed = true;
                break;
            }
        }
        // No page here has an equal or lower z index, so the page goes below everything in the
        // container.
        if (!placed) self->SetAsFirstSibling();
    }
    // Listed before activation, so code that runs as the page becomes active already finds it
    // through FindOpenedPage. The event follows once the page is active.
    m_pagesOpened.emplace_back(page);
    page->gameObject()->SetActive(true);
    EventModule::BroadCast<E_GameEvent::OpenPage>(page->PageType());
}

// Callers that need the same template address share one TemplateLoad: the first starts the load,
// the others wait for it. On failure the first caller logs and returns, and the others throw. The
// failed state is kept, so later calls throw at once until ReleasePage removes it.
engine::Task<void> UIModule::LoadPageAsync(E_UIPageType uiPageType, bool autoInstance) {
    const UIConfigInfo* found = m_uiConfig ? m_uiConfig->Find(uiPageType) : nullptr;
    if (!found) {
        LogUtil::Error("UIConfig does not have this page:" + UIPageTypes::Name(uiPageType));
        co_return;
    }
    UIConfigInfo configInfo = *found;
    std::shared_ptr<TemplateLoad>& slot = m_templateLoads[configInfo.m_pageReference];
    if (!slot) slot = std::make_shared<TemplateLoad>();
    // Owns the load state across the wait. slot refers into the map, and ReleasePage may erase
    // that entry meanwhile.
    std::shared_ptr<TemplateLoad> load = slot;
    if (!load->started) {
        // Set before the co_await, so a call arriving during the load waits instead of starting a
        // second one.
        load->started = true;
        engine::AssetResult<engine::Template> r = co_await engine::Assets::Load<engine::Template>(configInfo.m_pageReference);
        load->done = true;
        if (r.ok) load->tmpl = r.asset;
        else LogUtil::Error("page template of " + UIPageTypes::Name(uiPageType) + " failed to load: " + r.error);
        // Detached first, because a resumed waiter can call back into this method while the loop
        // is running. done and tmpl are already set, so it sees a finished load.
        std::vector<engine::TaskCompletionSource<bool>> waiters = std::move(load->waiters);
        load->waiters.clear();
        for (auto& w : waiters) w.TrySetResult(r.ok);
        if (!r.ok) co_return;
    } else {
        if (!load->done) {
            engine::TaskCompletionSource<bool> mine;
            load->waiters.push_back(mine);
            engine::Task<bool> t = mine.task();
            co_await t;
        }
        // A missing template is the sign of failure here; the awaited bool is not used.
        if (!load->tmpl)
            throw std::runtime_error("page template of " + UIPageTypes::Name(uiPageType) + " failed to load: \"" +
                                     configInfo.m_pageReference + "\"");
    }
    // Another caller may have registered the template during the wait.
    if (m_uiPagesLoadedDic.count(uiPageType)) co_return;
    // The template's own id is the key, not the requested one. Two ids that share an address and
    // report the same id leave a single registration.
    E_UIPageType reported = ReportedPageType(*load->tmpl);
    if (m_uiPagesLoadedDic.count(reported)) co_return;
    m_uiPagesLoadedDic[reported] = load->tmpl;
    // Preloading makes one hidden page for the pool, and only for a cached entry whose template
    // reports the requested id. The cast also rejects a negative layer: -1 becomes a huge value
    // that the size cannot exceed.
    if (autoInstance && configInfo.m_cache && reported == uiPageType &&
        m_pageLayerRoots.size() > static_cast<size_t>(configInfo.m_layer)) {
        Page* page = Instantiate(*load->tmpl, configInfo.m_layer);
        m_pagePool.emplace_back(page);
    }
}

// A page that is not in the open list still runs its close step and sends both events.
void UIModule::ClosePage(Page* pageBase) {
    if (!pageBase) {
        LogUtil::Error("试图关闭一个null的UIPage");
        return;
    }
    // Compares the objects, not the ids, so the right one is removed when several pages share an
    // id.
    auto it = std::find_if(m_pagesOpened.begin(), m_pagesOpened.end(),
                           [&](const engine::WeakRef<Page>& w) { return w.Get() == pageBase; });
    if (it != m_pagesOpened.end()) {
        m_pagesOpened.erase(it);
        curUIPageType = E_UIPageType::Void;
    }
    // Read before the close step, since the events below must not depend on the page afterwards.
    E_UIPageType type = pageBase->PageType();
    pageBase->ClosePage_CallByFramework();
    EventModule::BroadCast<E_GameEvent::ClosePage>(type);
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(UIPageTypes::CloseTag(type));
}

// The final step for a page object: hides it, then destroys it or resets and pools it according to
// m_cache. It does not touch m_pagesOpened, which is the job of ClosePage. A page without an entry
// is left as it is.
void UIModule::ClosePage_CallByFramework(Page* uiPage) {
    if (!uiPage) return;
    const UIConfigInfo* e = EntryOf(uiPage);
    if (!e) return;
    uiPage->gameObject()->SetActive(false);
    if (!e->m_cache) {
        engine::Destroy(uiPage->gameObject());
    } else {
        // Reset before it enters the pool, so the next open takes a page without its previous
        // state. It stays under its layer container while hidden.
        uiPage->PoolReset();
        m_pagePool.emplace_back(uiPage);
    }
}

// Goes from the newest page to the oldest; with onlyLast set, only the newest one of this id
// closes.
void UIModule::ClosePage(E_UIPageType uiPageType, bool onlyLast) {
    for (int i = static_cast<int>(m_pagesOpened.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(m_pagesOpened.size())) continue;
        Page* p = m_pagesOpened[i].Get();
        if (p && p->PageType() == uiPageType) {
            ClosePage(p);
            if (onlyLast) return;
        }
    }
}

void UIModule::CloseLayerAllPage(int layer) {
    for (int i = static_cast<int>(m_pagesOpened.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(m_pagesOpened.size())) continue;
        Page* p = m_pagesOpened[i].Get();
        const UIConfigInfo* e = EntryOf(p);
        if (e && e->m_layer == layer) ClosePage(p);
    }
}

// Collects weak references first, since closing one page can close or destroy others on the list.
void UIModule::CloseAndDestroyLayerAllPage(int layer) {
    std::vector<engine::WeakRef<Page>> collected;
    for (int i = static_cast<int>(m_pagesOpened.size()) - 1; i >= 0; --i) {
        Page* p = m_pagesOpened[i].Get();
        const UIConfigInfo* e = EntryOf(p);
        if (e && e->m_layer == layer) collected.emplace_back(p);
    }
    for (auto& w : collected)
        if (Page* p = w.Get()) ClosePage(p);
    // Comes after the closing, because cached pages may just have entered the pool. They must
    // leave it before their objects are destroyed below.
    m_pagePool.erase(std::remove_if(m_pagePool.begin(), m_pagePool.end(),
                                    [&](const engine::WeakRef<Page>& w) {
                                        const UIConfigInfo* e = EntryOf(w.Get());
                                        return !w.Get() || (e && e->m_layer == layer);
                                    }),
                     m_pagePool.end());
    if (layer < 0 || layer >= static_cast<int>(m_pageLayerRoots.size())) return;
    engine::RectTransform* container = m_pageLayerRoots[layer].Get();
    if (!container) return;
    // Pages still playing their hide clip finish their close step before they go.
    for (int i = 0; i < container->childCount(); ++i)
        if (Page* p = container->GetChild(i)->gameObject()->GetComponent<Page>()) p->FinishCloseBeforeDestroy();
    Quarn::Engine::GameObjUitl::DestroyAllChildren(container);
}

// Searches backwards, so the most recently opened page of this id wins.
UIModule::Page* UIModule::FindOpenedPage(E_UIPageType uiPageType) const {
    for (auto it = m_pagesOpened.rbegin(); it != m_pagesOpened.rend(); ++it)
        if (Page* p = it->Get(); p && p->PageType() == uiPageType) return p;
    return nullptr;
}

UIModule::Page* UIModule::FindLastOpenedPage() const {
    for (auto it = m_pagesOpened.rbegin(); it != m_pagesOpened.rend(); ++it)
        if (Page* p = it->Get()) return p;
    return nullptr;
}

// Void means not yet worked out. Opening and closing set it back to Void, and the hierarchy is
// walked again only on the next question.
E_UIPageType UIModule::CurUIPageType() {
    if (curUIPageType != E_UIPageType::Void) return curUIPageType;
    curUIPageType = InternalGetCurUIPageType();
    return curUIPageType;
}

// Looks from the top layer down and from the last child to the first for an active page whose
// entry has m_isPage set; others, such as overlays with the flag off, are passed over. Without
// one, the current game mode names the page type.
E_UIPageType UIModule::InternalGetCurUIPageType() {
    for (auto layer = m_pageLayerRoots.rbegin(); layer != m_pageLayerRoots.rend(); ++layer) {
        engine::RectTransform* container = layer->Get();
        if (!container) continue;
        for (int i = container->childCount() - 1; i >= 0; --i) {
            engine::GameObject* go = container->GetChild(i)->gameObject();
            if (!go->activeSelf()) continue;
            Page* p = go->GetComponent<Page>();
            const UIConfigInfo* e = EntryOf(p);
            if (e && e->m_isPage) return p->PageType();
        }
    }
    if (World* w = World::Current())
        if (GameModeBase<>* mode = w->CurGameMode()) return mode->PageType();
    return E_UIPageType::None;
}

// Closes and destroys the open pages of this id, then lets go of its template.
void UIModule::ReleasePage(E_UIPageType pageType) {
    // Pages destroyed here run their close step first (events, listener removal, close tag).
    std::vector<engine::WeakRef<Page>> closing;
    for (int i = static_cast<int>(m_pagesOpened.size()) - 1; i >= 0; --i)
        if (Page* p = m_pagesOpened[i].Get(); p && p->PageType() == pageType) closing.emplace_back(p);
    for (auto& w : closing) {
        Page* p = w.Get();
        if (!p) continue;
        ClosePage(p);
        p->FinishCloseBeforeDestroy();
        // The close step may have pooled a cached page. It is taken out again so that a later open
        // cannot pick an object about to be destroyed.
        m_pagePool.erase(std::remove_if(m_pagePool.begin(), m_pagePool.end(),
                                        [&](const engine::WeakRef<Page>& x) { return x.Get() == p; }),
                         m_pagePool.end());
        engine::Destroy(p->gameObject());
    }
    if (!m_uiConfig) return;
    if (const UIConfigInfo* e = m_uiConfig->Find(pageType)) {
        engine::Assets::Release(e->m_pageReference);
        // With the load state and the registration gone, the next open loads the template afresh.
        m_templateLoads.erase(e->m_pageReference);
        m_uiPagesLoadedDic.erase(pageType);
    }
}

void UIModule::ReleasePage(const std::vector<E_UIPageType>& pageTypes) {
    for (E_UIPageType t : pageTypes) ReleasePage(t);
}

// Only records the entry and its progress; it opens no page. A second call for the same id
// replaces the earlier handler, which is then freed rather than pooled.
void UIModule::ShowLoading(E_UIPageType loadingType, float process) {
    std::unique_ptr<LoadingHandler> h;
    if (!m_loadingHandlerPool.empty()) {
        h = std::move(m_loadingHandlerPool.back());
        m_loadingHandlerPool.pop_back();
    } else {
        h = std::make_unique<LoadingHandler>();
    }
    h->PageType = loadingType;
    h->Process = process;
    m_loadingShow[loadingType] = std::move(h);
}

// Does nothing without an earlier ShowLoading for this id. Otherwise it closes the newest page of
// the id and puts the handler back for reuse.
void UIModule::HideLoading(E_UIPageType loadingType) {
    auto it = m_loadingShow.find(loadingType);
    if (it == m_loadingShow.end()) return;
    ClosePage(loadingType, true);
    it->second->PoolReset();
    m_loadingHandlerPool.push_back(std::move(it->second));
    // Erased last, after the move has emptied the slot.
    m_loadingShow.erase(it);
}

// Looked up from the page root on first use and again if the canvas has been destroyed. Null as
// long as there is no root.
engine::Canvas* UIModule::UICanvas() {
    if (!m_uiCanvas.Get())
        if (engine::RectTransform* root = m_pageRoot.Get()) m_uiCanvas = root->GetComponentInParent<engine::Canvas>(true);
    return m_uiCanvas.Get();
}

engine::Vector2 UIModule::ScreenPositionToUIPosition(engine::RectTransform* rect, engine::Vector2 screenPoint,
                                                     engine::Canvas* canvas) {
    engine::Vector2 out;
    ScreenPositionsToUIPositions(rect, &screenPoint, &out, 1, canvas);
    return out;
}

// The results are the x and y of the world point on the rect's plane, not coordinates local to
// rect. A null rect or a missed plane gives (0, 0). Both arrays must hold count elements.
void UIModule::ScreenPositionsToUIPositions(engine::RectTransform* rect, const engine::Vector2* screenPoints,
                                            engine::Vector2* out, int count, engine::Canvas* canvas) {
    if (!canvas) canvas = UICanvas();
    const engine::Camera* cam = canvas ? canvas->eventCamera() : nullptr;
    for (int i = 0; i < count; ++i) {
        engine::Vector3 world;
        out[i] = rect && engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, screenPoints[i], cam, world)
                     ? engine::Vector2{world.x, world.y}
                     : engine::Vector2{0, 0};
    }
}

engine::Vector2 UIModule::WorldPositionToUIPosition(engine::RectTransform* rect, engine::Vector3 worldPoint,
                                                    engine::Canvas* canvas) {
    engine::Vector2 out;
    WorldPositionsToUIPositions(rect, &worldPoint, &out, 1, canvas);
    return out;
}

// World points go through the main camera to the screen and from there onto the rect. Without a
// main camera each result is (0, 0).
void UIModule::WorldPositionsToUIPositions(engine::RectTransform* rect, const engine::Vector3* worldPoints,
                                           engine::Vector2* out, int count, engine::Canvas* canvas) {
    engine::Camera* main = engine::Camera::main();
    if (!main) {
        for (int i = 0; i < count; ++i) out[i] = {0, 0};
        return;
    }
    // The screen points first (a health display passes three), then one
    // canvas and camera lookup for all of them.
    constexpr int kBatch = 8;
    engine::Vector2 screen[kBatch];
    // The fixed buffer avoids an allocation. Ten points, for example, go as one batch of 8 and one
    // of 2, each with its own call.
    for (int done = 0; done < count; done += kBatch) {
        const int n = std::min(kBatch, count - done);
        for (int i = 0; i < n; ++i) screen[i] = main->WorldToScreenPoint(worldPoints[done + i]).xy();
        ScreenPositionsToUIPositions(rect, screen, out + done, n, canvas);
    }
}

engine::Vector3 UIModule::UIPositionToScreenPosition(engine::Vector3 uiPosition, engine::Canvas* canvas) {
    if (!canvas) canvas = UICanvas();
    const engine::Camera* cam = canvas ? canvas->eventCamera() : nullptr;
    engine::Vector2 p = engine::RectTransformUtility::WorldToScreenPoint(cam, uiPosition);
    return {p.x, p.y, 0};
}

// Passes through screen space because the canvas and the world can use different cameras. Without
// a main camera the result is the zero vector.
engine::Vector3 UIModule::UIPositionToWorldPosition(engine::Vector3 uiPosition, engine::Canvas* canvas) {
    engine::Vector3 screen = UIPositionToScreenPosition(uiPosition, canvas);
    engine::Camera* main = engine::Camera::main();
    return main ? main->ScreenToWorldPoint(screen) : engine::Vector3{};
}

// Projects the world origin and a point length units along x, and measures the distance between
// them. If they land on (960, 540) and (1160, 540) at equal depth, the result is 200. A depth
// difference counts too, as z is part of the sum.
float UIModule::GetPixelSize(float length) {
    engine::Camera* main = engine::Camera::main();
    if (!main) return 0.0f;
    engine::Vector3 a = main->WorldToScreenPoint({0, 0, 0});
    engine::Vector3 b = main->WorldToScreenPoint({length, 0, 0});
    engine::Vector3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

engine::Camera* UIModule::UICamera() {
    engine::Canvas* canvas = UICanvas();
    if (!canvas) return nullptr;
    engine::Canvas* root = canvas;
    // Keeps overwriting root on the way up, so the outermost canvas remains. The camera is then
    // searched for from there.
    for (engine::Transform* t = canvas->transform()->parent(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<engine::Canvas>()) root = c;
    return root->gameObject()->GetComponentInChildren<engine::Camera>(true);
}

// The first entry with this id wins. The pointer refers into the loaded configuration, so it must
// not be kept beyond that.
const UIAnimationConfigData* UIModule::GetUIAnimationConfigById(int id) const {
    if (!m_animationConfig) return nullptr;
    for (const auto& d : m_animationConfig->Datas)
        if (d.Id == id) return &d;
    return nullptr;
}

// Uses the two scene effects as patterns: each one present is cloned beside itself, switched on
// even if the original is inactive, and destroyed after 3 seconds.
void UIModule::CoinExp() {
    for (engine::GameObject* fx : {particleExp.Get(), particleCoin.Get()}) {
        if (!fx) continue;
        engine::Transform* parent = fx->transform()->parent();
        engine::GameObject* clone = engine::GameObject::Instantiate(*fx, parent);
        clone->transform()->SetLocalScale({1, 1, 1});
        clone->transform()->SetPosition(fx->transform()->position());
        clone->SetActive(true);
        engine::Destroy(clone, 3.0f);
    }
}

// A snapshot in opening order. The pointers are plain ones, so they should not be kept past a
// point where pages may be destroyed.
std::vector<UIModule::Page*> UIModule::OpenedPages() const {
    std::vector<Page*> out;
    for (const auto& w : m_pagesOpened)
        if (Page* p = w.Get()) out.push_back(p);
    return out;
}

std::vector<UIModule::Page*> UIModule::PooledPages() const {
    std::vector<Page*> out;
    for (const auto& w : m_pagePool)
        if (Page* p = w.Get()) out.push_back(p);
    return out;
}
