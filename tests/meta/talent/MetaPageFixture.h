// A ledger fixture with a page manager over the shipped templates the test
// names, the meta-game's component types registered, and the tips captured.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UIClickBlock.h"
#include "meta/collection/ManualPage.h"
#include "meta/settings/SettingsWidgets.h"
#include "meta/talent/UIRollTalentPage.h"
#include "meta/talent/UITalentPage.h"
#include "player/widgets/ItemWidgets.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace metatest {

// Caching is off unless a test asks for it, because only the reopening tests need a closed page to
// come back as the same object.
struct PageEntry {
    E_UIPageType type;
    const char* reference;
    bool cache = false;
};

class MetaPageFixture : public ledgertest::LedgerFixture {
protected:
    // Clears the process-wide state before the ledger goes down. The tips hook captures this
    // fixture, so it must not stay installed after the test object is gone.
    void TearDown() override {
        TalentPagesNeighbours::Reset();
        TopBlock::ResetReasons();
        UIModule::ResetInstance();
        LedgerFixture::TearDown();
    }

    // Registers the component types, starts the ledger over `files` and a
    // page manager that knows `pages` (one multi-page layer).
    void StartPages(std::map<std::string, nlohmann::json> files, const nlohmann::json& global,
                    const std::vector<PageEntry>& pages) {
        UIModule::ResetInstance();
        UIKit::RegisterComponents();
        MetaWidgets::RegisterComponents();
        MetaSettings::RegisterComponents();
        MetaTalent::RegisterComponents();
        MetaCollection::RegisterComponents();
        // Tips are recorded as text and seconds, in the order shown, so a test can check both the
        // message and how long it would stay.
        TalentPagesNeighbours::Get().showTips = [this](const std::string& t, float s) { tips.emplace_back(t, s); };
        Start(std::move(files), global);
        auto cfg = std::make_shared<UIConfig>();
        UILayerSetting layer;
        layer.m_layerName = "BaseLayer";
        layer.m_multiPages = true;
        cfg->m_layerDef = {layer};
        for (const PageEntry& p : pages) {
            UIConfigInfo info;
            info.m_uiPageType = p.type;
            info.m_pageReference = p.reference;
            info.m_isPage = true;
            info.m_cache = p.cache;
            info.m_multiPages = false;
            cfg->m_configs.push_back(info);
        }
        engine::GameObject* canvas = engine::GameObject::Create("MenuCanvas");
        canvas->AddComponent<engine::RectTransform>()->SetSizeDelta({1080, 1920});
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* root = engine::GameObject::Create("PageRoot", canvas->transform());
        auto* rootRect = root->AddComponent<engine::RectTransform>();
        // Anchors in opposite corners with a zero size delta stretch the page root over the whole
        // canvas, so pages are laid out against the canvas size.
        rootRect->SetAnchorMin({0, 0});
        rootRect->SetAnchorMax({1, 1});
        rootRect->SetSizeDelta({0, 0});
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        ui = engine::GameObject::Create("UIModule")->AddComponent<UIModule>();
        // The module gets its page list and its root before InitGameModule, so it starts with both
        // in place.
        ui->SetUIConfig(cfg);
        ui->SetPageRoot(rootRect);
        ui->InitGameModule();
    }

    // Steps at most 20 frames, a third of a second, until the open task completes. The result is
    // null if the task did not finish or the page is not a P, so callers check it before use.
    template <class P>
    P* Open(E_UIPageType type) {
        auto task = ui->OpenPage(type, true);
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
        EXPECT_TRUE(task.IsCompleted());
        return task.IsCompleted() ? dynamic_cast<P*>(task.Result()) : nullptr;
    }

    // This is the live record: a test's writes through it change memory but reach no widget and no
    // store by themselves. StoredGame reads the store instead, which is how the tests tell a saved
    // change from an unsaved one. Start must have run first, since the pointer is dereferenced
    // unchecked.
    GameSaveData& Game() { return *SaveDataModule::GameSave(); }
    // The main record as it was last written to the store.
    nlohmann::json StoredGame() { return nlohmann::json::parse(Stored("GameData"), nullptr, false); }

    // Null until StartPages has run. It is a component of the UIModule object created there, so
    // the fixture does not delete it.
    UIModule* ui = nullptr;
    std::vector<std::pair<std::string, float>> tips;
};

inline cfg::CurrencyStruct CS(cfg::E_Currency id, int count) {
    cfg::CurrencyStruct c;
    c.Id = id;
    c.Count = count;
    return c;
}

// Turns id and count pairs into the tables' price form: {{1, 800}} becomes one object with id 1
// and count 800. Starting from array() keeps an empty list an empty array instead of null.
inline nlohmann::json Costs(std::initializer_list<std::pair<int, int>> list) {
    nlohmann::json a = nlohmann::json::array();
    for (auto [id, count] : list) a.push_back({{"id", id}, {"count", count}});
    return a;
}

}  // namespace metatest
