// The asset module: cache hits, failure reporting, and scene switches behind
// the loading blocker.
#include "../loading/UpperFixture.h"

#include <unistd.h>

#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace {

class AssetModuleTest : public UpperFixture {
protected:
    void SetUp() override {
        UpperFixture::SetUp();
        WriteFile("Things/Box.prefab.json", R"({ "name": "Box", "components": [] })");
        WriteFile("Things/data.json", R"({ "value": 7 })");
        WriteFile("Scenes/Next.scene.json", R"({ "objects": [ { "name": "NextRoot", "components": [] } ] })");
        engine::Assets::SetRoot(Temp());
        assets = MakeModule<GameModule_Asset>("GameModule_Asset");
        failListener = GameEventDeliver<E_GameEvent::AssetLoadFail>::FromClosure([this](std::string a) {
            failed.push_back(std::move(a));
        });
        EventModule::AddListener<E_GameEvent::AssetLoadFail>(failListener);
    }
    void TearDown() override {
        EventModule::RemoveListener<E_GameEvent::AssetLoadFail>(failListener);
        UpperFixture::TearDown();
    }
    void Settle(int frames = 3) { Frame(frames); }

    GameModule_Asset* assets = nullptr;
    std::vector<std::string> failed;
    GameEventDeliver<E_GameEvent::AssetLoadFail> failListener;
};

TEST_F(AssetModuleTest, CachingTemplateLoadCachesAfterTheCallbackAndThenAnswersAtOnce) {
    bool cachedDuringCallback = true;
    int calls = 0;
    assets->LoadGameObject("Things/Box", [&](const std::string& a, std::shared_ptr<engine::Template> t) {
        ++calls;
        EXPECT_EQ(a, "Things/Box");
        EXPECT_NE(t, nullptr);
        cachedDuringCallback = assets->IsCached("Things/Box");
    }, true);
    EXPECT_EQ(calls, 0) << "an uncached load never answers before it returns";
    Settle();
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(cachedDuringCallback);
    EXPECT_TRUE(assets->IsCached("Things/Box"));

    const int64_t reads = engine::Assets::filesRead();
    bool atOnce = false;
    assets->LoadGameObject("Things/Box", [&](const std::string&, std::shared_ptr<engine::Template> t) {
        atOnce = t != nullptr;
    });
    EXPECT_TRUE(atOnce) << "a cached template calls back before the call returns";
    EXPECT_EQ(engine::Assets::filesRead(), reads);
}

TEST_F(AssetModuleTest, CachingAssetLoadIsCachedWhenItsCallbackRunsAndOtherTypesLoadFresh) {
    bool cachedInCallback = false;
    assets->LoadAsset<engine::JsonAsset>("Things/data", [&](const std::string&, std::shared_ptr<engine::JsonAsset> a) {
        cachedInCallback = assets->IsCached("Things/data");
        EXPECT_EQ(a->data().at("value"), 7);
    }, true);
    Settle();
    EXPECT_TRUE(cachedInCallback);

    // Without caching the cache is left alone.
    assets->LoadAsset<engine::JsonAsset>("Things/Box.prefab", nullptr, false);
    Settle();
    EXPECT_FALSE(assets->IsCached("Things/Box.prefab"));

    // A cached object of another type is ignored: a fresh load starts.
    bool textAtOnce = false, textLater = false;
    assets->LoadAsset<engine::TextAsset>("Things/data", [&](const std::string&, std::shared_ptr<engine::TextAsset> t) {
        (textAtOnce ? textLater : textAtOnce) = true;
        EXPECT_NE(t->text().find("value"), std::string::npos);
    });
    EXPECT_FALSE(textAtOnce);
    Settle();
    EXPECT_TRUE(textAtOnce);
    EXPECT_TRUE(failed.empty());
}

TEST_F(AssetModuleTest, FailedLoadsBroadcastTheAddressOnceAndTellTheWaitingCaller) {
    struct Case {
        const char* name;
        std::function<void(GameModule_Asset&, bool& loaded, int& toldFailed)> start;
    };
    const Case cases[] = {
        {"asset", [](GameModule_Asset& m, bool& loaded, int& told) {
             m.LoadAsset<engine::JsonAsset>("Missing/thing", [&loaded](auto&&, auto&&) { loaded = true; }, true,
                                            [&told](const std::string& a, const std::string& e) {
                                                EXPECT_EQ(a, "Missing/thing");
                                                EXPECT_FALSE(e.empty());
                                                ++told;
                                            });
         }},
        {"template", [](GameModule_Asset& m, bool& loaded, int& told) {
             m.LoadGameObject("Missing/thing", [&loaded](auto&&, auto&&) { loaded = true; }, true,
                              [&told](const std::string&, const std::string&) { ++told; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failed.clear();
        bool loaded = false;
        int told = 0;
        c.start(*assets, loaded, told);
        Settle(5);
        EXPECT_EQ(failed, std::vector<std::string>{"Missing/thing"});
        EXPECT_FALSE(loaded);
        EXPECT_EQ(told, 1);
        EXPECT_FALSE(assets->IsCached("Missing/thing"));
    }
}

TEST_F(AssetModuleTest, SceneSwitchHoldsTheLoadingBlockerUntilTheSceneIsShown) {
    // The first switch unloads "Loading", which is not loaded any more: harmless.
    ASSERT_EQ(engine::SceneManager::GetSceneByName("Loading"), nullptr);
    int completed = 0;
    assets->LoadSceneAndUnloadCurSceneWithBlock("Next", [&] {
        ++completed;
        EXPECT_TRUE(BlockerDoor::HasReason(BlockerDoor::Kind::Loading, "loadScene:::Next"))
            << "the reason is released after the callback";
    });
    EXPECT_TRUE(BlockerDoor::HasReason(BlockerDoor::Kind::Loading, "loadScene:::Next"));
    Settle();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
    EXPECT_EQ(assets->PrevSceneName(), "Next");
    EXPECT_NE(engine::SceneManager::GetSceneByName("Next"), nullptr);
}

TEST_F(AssetModuleTest, FailedSceneSwitchReleasesTheBlockerAndKeepsTheShownScene) {
    int completed = 0, told = 0;
    assets->LoadSceneAndUnloadCurSceneWithBlock("NoSuchScene", [&] { ++completed; },
                                                [&](const std::string& a, const std::string&) {
                                                    EXPECT_EQ(a, "NoSuchScene");
                                                    ++told;
                                                });
    EXPECT_TRUE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
    Settle();
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
    EXPECT_EQ(assets->PrevSceneName(), "Loading");
}

}  // namespace

namespace {

// A full-screen button under the UI kit's two blockers, on one canvas: a held
// reason must keep the press from reaching the button.
class BlockerClickTest : public UpperFixture {
protected:
    void SetUp() override {
        UpperFixture::SetUp();
        engine::Screen::SetSize(540, 960);
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>()->UpdateRoot();
        engine::GameObject* button = FullScreen("Button", canvas);
        button->AddComponent<engine::Image>();
        button->AddComponent<engine::Button>()->onClick.AddListener([this] { ++clicks; });
        FullScreen("LoadingBlock", canvas)->AddComponent<LoadingBlock>()->InitGameModule();
        FullScreen("TopBlock", canvas)->AddComponent<TopBlock>()->InitGameModule();
        Frame();
    }
    static engine::GameObject* FullScreen(const char* name, engine::GameObject* parent) {
        engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
        if (std::string(name) != "Button") go->AddComponent<engine::EmptyGraphic>();
        return go;
    }
    void Click() {
        engine::Input::QueuePointer(0, engine::PointerPhase::Down, {270, 480});
        engine::Input::QueuePointer(0, engine::PointerPhase::Up, {270, 480});
        Frame();
    }
    int clicks = 0;
};

TEST_F(BlockerClickTest, AHeldReasonKeepsClicksFromThePageBelow) {
    Click();
    ASSERT_EQ(clicks, 1) << "nothing held: the button takes the click";

    int owner = 0;
    struct Case {
        const char* name;
        BlockerDoor::Kind kind;
        BlockReason reason;
        BlockReason sameReason;  // equal to `reason`: removing it unblocks
        BlockReason otherReason;  // not equal: removing it changes nothing
    };
    int other = 0;
    const Case cases[] = {
        {"text on the loading blocker", BlockerDoor::Kind::Loading, "loadScene:::Next",
         std::string("loadScene:::") + "Next", "loadScene:::Other"},
        {"text on the top blocker", BlockerDoor::Kind::Top, "MenuCanvas", std::string("Menu") + "Canvas", "Menu"},
        {"object on the loading blocker", BlockerDoor::Kind::Loading, BlockReason::Of(&owner), BlockReason::Of(&owner),
         BlockReason::Of(&other)},
        {"object on the top blocker", BlockerDoor::Kind::Top, BlockReason::Of(&owner), BlockReason::Of(&owner),
         BlockReason::Of(&other)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        BlockerDoor::AddBlock(c.kind, c.reason);
        BlockerDoor::AddBlock(c.kind, c.sameReason);  // held once
        EXPECT_TRUE(BlockerDoor::IsBlocking(c.kind));
        Click();
        EXPECT_EQ(clicks, 0);
        BlockerDoor::RemoveBlock(c.kind, c.otherReason);
        Click();
        EXPECT_EQ(clicks, 0) << "another reason does not release it";
        BlockerDoor::RemoveBlock(c.kind, c.sameReason);
        EXPECT_FALSE(BlockerDoor::IsBlocking(c.kind));
        Click();
        EXPECT_EQ(clicks, 1);
    }
}

}  // namespace
