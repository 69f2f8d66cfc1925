// The asset module: cache hits, failure reporting, and scene switches behind
// the loading blocker.
#include "../loading/UpperFixture.h"

#include <unistd.h>

#include "engine/core/Input.h"
#include "engine/render/Renderers.h"
#include "framework/assets/AssetsUtil.h"
#include "tests/foundation/FoundationTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace {

// Each test gets a data folder holding one template, one JSON asset and one scene, a fresh module,
// and a listener that collects the addresses of failed loads. Tests start a request, look at what
// holds before the call returns, then run frames and look again; that split is how they tell an
// immediate answer from a later one.
class AssetModuleTest : public UpperFixture {
protected:
    void SetUp() override {
        UpperFixture::SetUp();
        // Addresses leave out the file ending: "Things/Box" asked for as a template finds
        // Things/Box.prefab.json, and "Things/data" finds Things/data.json. The second test relies
        // on this when it loads "Things/Box.prefab" as plain JSON.
        WriteFile("Things/Box.prefab.json", R"({ "name": "Box", "components": [] })");
        WriteFile("Things/data.json", R"({ "value": 7 })");
        WriteFile("Scenes/Next.scene.json", R"({ "objects": [ { "name": "NextRoot", "components": [] } ] })");
        // From here on addresses resolve against the temporary folder, so game data that the tests
        // have not written there is absent.
        engine::Assets::SetRoot(Temp());
        assets = MakeModule<GameModule_Asset>("GameModule_Asset");
        // The delegate is kept in a member because TearDown has to hand the same one to
        // RemoveListener.
        failListener = GameEventDeliver<E_GameEvent::AssetLoadFail>::FromClosure([this](std::string a) {
            failed.push_back(std::move(a));
        });
        EventModule::AddListener<E_GameEvent::AssetLoadFail>(failListener);
    }
    void TearDown() override {
        // The closure captures this fixture, so it has to be unhooked before the fixture goes
        // away; a later broadcast would otherwise write into a dead vector.
        EventModule::RemoveListener<E_GameEvent::AssetLoadFail>(failListener);
        UpperFixture::TearDown();
    }
    // Runs frames so that pending loads can finish. Three are enough for the loads here that
    // succeed; the tests for missing files ask for five.
    void Settle(int frames = 3) { Frame(frames); }

    // Set anew by SetUp and not deleted by this fixture.
    GameModule_Asset* assets = nullptr;
    // Addresses in broadcast order with duplicates kept, so a load that reports its failure twice
    // shows up as an extra entry. Tests that check several requests in turn clear it between them.
    std::vector<std::string> failed;
    GameEventDeliver<E_GameEvent::AssetLoadFail> failListener;
};

// A template enters the cache only after its callback has returned, while LoadAsset, in the next
// test, caches before calling back. Code inside a template callback therefore cannot count on
// IsCached.
TEST_F(AssetModuleTest, CachingTemplateLoadCachesAfterTheCallbackAndThenAnswersAtOnce) {
    // Starts as true, so the check for false further down passes only if the callback really ran
    // and found no entry.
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

    // The counter of files read is compared before and after the second load: an answer from the
    // cache must not touch the disk.
    const int64_t reads = engine::Assets::filesRead();
    bool atOnce = false;
    // No frame runs between this call and the check, so atOnce can only become true inside the
    // call itself.
    assets->LoadGameObject("Things/Box", [&](const std::string&, std::shared_ptr<engine::Template> t) {
        atOnce = t != nullptr;
    });
    EXPECT_TRUE(atOnce) << "a cached template calls back before the call returns";
    EXPECT_EQ(engine::Assets::filesRead(), reads);
}

// Covers the three ways LoadAsset treats the cache: filling it before the callback, leaving it
// alone when the flag is false, and passing over an entry whose type does not fit the request.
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
    // "Things/data" sits in the cache as a JsonAsset by now, but a TextAsset is wanted. The first
    // callback sets textAtOnce, so the flag tells when that callback came.
    assets->LoadAsset<engine::TextAsset>("Things/data", [&](const std::string&, std::shared_ptr<engine::TextAsset> t) {
        (textAtOnce ? textLater : textAtOnce) = true;
        EXPECT_NE(t->text().find("value"), std::string::npos);
    });
    // No frame has run since the request, so true here would mean that the cached JSON entry had
    // answered it.
    EXPECT_FALSE(textAtOnce);
    Settle();
    EXPECT_TRUE(textAtOnce);
    EXPECT_TRUE(failed.empty());
}

// Both kinds of load must report a missing file in two ways, through the global event and through
// the caller's own failure callback, and must leave the success callback uncalled.
TEST_F(AssetModuleTest, FailedLoadsBroadcastTheAddressOnceAndTellTheWaitingCaller) {
    struct Case {
        const char* name;
        // Starts one load and ties its callbacks to the two outputs. Counting in toldFailed,
        // instead of setting a flag, lets the test notice a second report.
        std::function<void(GameModule_Asset&, bool& loaded, int& toldFailed)> start;
    };
    const Case cases[] = {
        {"asset", [](GameModule_Asset& m, bool& loaded, int& told) {
             // The generic parameters let the callback ignore its arguments whatever their types
             // are; only the fact that it was called matters.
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
        // Comparing the whole list checks the address and the number of broadcasts in one step.
        EXPECT_EQ(failed, std::vector<std::string>{"Missing/thing"});
        EXPECT_FALSE(loaded);
        EXPECT_EQ(told, 1);
        // Both cases asked for caching, yet a failed load must not leave an entry behind, not even
        // an empty one.
        EXPECT_FALSE(assets->IsCached("Missing/thing"));
    }
}

// The loading blocker has to cover the whole switch, from before the call returns until after the
// completion callback, so that no click gets through while neither scene is ready.
TEST_F(AssetModuleTest, SceneSwitchHoldsTheLoadingBlockerUntilTheSceneIsShown) {
    // The first switch unloads "Loading", which is not loaded any more: harmless.
    ASSERT_EQ(engine::SceneManager::GetSceneByName("Loading"), nullptr);
    int completed = 0;
    assets->LoadSceneAndUnloadCurSceneWithBlock("Next", [&] {
        ++completed;
        EXPECT_TRUE(BlockerDoor::HasReason(BlockerDoor::Kind::Loading, "loadScene:::Next"))
            << "the reason is released after the callback";
    });
    // The reason is "loadScene:::" followed by the scene name, so switches to different scenes
    // hold different reasons.
    EXPECT_TRUE(BlockerDoor::HasReason(BlockerDoor::Kind::Loading, "loadScene:::Next"));
    Settle();
    EXPECT_EQ(completed, 1);
    // Asks for any reason at all, not just this scene's, so a reason left over under another text
    // would fail here too.
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
    EXPECT_EQ(assets->PrevSceneName(), "Next");
    EXPECT_NE(engine::SceneManager::GetSceneByName("Next"), nullptr);
}

// A failed switch must free the blocker as well, or the player would stay locked out of the UI for
// good. The completion callback stays silent, and the failure callback takes its place.
TEST_F(AssetModuleTest, FailedSceneSwitchReleasesTheBlockerAndKeepsTheShownScene) {
    int completed = 0, told = 0;
    assets->LoadSceneAndUnloadCurSceneWithBlock("NoSuchScene", [&] { ++completed; },
                                                [&](const std::string& a, const std::string&) {
                                                    EXPECT_EQ(a, "NoSuchScene");
                                                    ++told;
                                                });
    // The blocker goes up before the outcome is known, so it is held here even though the scene
    // does not exist.
    EXPECT_TRUE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
    Settle();
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
    // "Loading" is the name the module starts with. The successful switch in the test above moved
    // it on to "Next"; a failed one leaves it as it was.
    EXPECT_EQ(assets->PrevSceneName(), "Loading");
}

// An asset kind no loader is registered for.
class UnloadableAsset : public engine::Asset {};

// The failure lines, read off the console with the logger stepped by hand.
class AssetFailureLogTest : public AssetModuleTest {
protected:
    // The console is captured last, after the module exists and the logger has been reset, so the
    // captured lines belong to the body of the test.
    void SetUp() override {
        AssetModuleTest::SetUp();
        Quarn::QuarnLogging::ResetForTests(false);
        Quarn::LogSystem::ResetForTests();
        console.Install();
    }
    void TearDown() override {
        Quarn::QuarnLogging::ResetForTests(false);
        AssetModuleTest::TearDown();
    }
    // The error lines of the asset module written so far, without their traces.
    std::vector<std::string> ModuleErrors() {
        while (Quarn::QuarnLogging::Instance().QueuedCount() > 0) Quarn::QuarnLogging::Instance().UpdateFrame();
        // The loop above has emptied the logger's queue, so no line is still waiting when the
        // console is read.
        std::vector<std::string> out;
        // Traces are cut off first because their text would differ from place to place. Lines
        // without the module's tag come from elsewhere and are dropped; the rest keep the order in
        // which they were written.
        for (const foundation_test::ConsoleLine& l : console.Lines()) {
            std::string text = foundation_test::WithoutTrace(l.text);
            if (text.find("[GameModule_Asset]") != std::string::npos) out.push_back(text);
        }
        // Clearing makes each call return only the lines since the previous one, so a table test
        // can check every case by itself.
        console.Clear();
        return out;
    }
    // Error lines reach the console wrapped in a red colour tag. The tests compare whole lines, so
    // the tag is part of what they expect.
    static std::string ErrorLine(const std::string& text) { return "<color=#FF0000>" + text + "</color>"; }
    foundation_test::ConsoleCapture console;
};

TEST_F(AssetFailureLogTest, FailedLoadsLogExactlyTheAddress) {
    // Neither request has a callback: the log line and the broadcast must come even when nobody is
    // waiting for the result.
    assets->LoadAsset<engine::JsonAsset>("Missing/thing", nullptr);
    assets->LoadGameObject("Missing/box", nullptr);
    Settle(5);
    // Two requests give exactly two lines, in the order of the calls, each with the prefix of its
    // own method.
    EXPECT_EQ(ModuleErrors(), (std::vector<std::string>{
                                  ErrorLine("[GameModule_Asset] LoadAsset Error resPath:::Missing/thing"),
                                  ErrorLine("[GameModule_Asset] LoadGameObject Error resPath:::Missing/box"),
                              }));
    EXPECT_EQ(failed, (std::vector<std::string>{"Missing/thing", "Missing/box"}));
}

// A request the asset system cannot start fails before the call returns.
TEST_F(AssetFailureLogTest, RefusedRequestsFailAtOnceWithTheirReason) {
    // One refused request with the log line it must produce. The line is written without the
    // colour tag, which the check adds.
    struct Case {
        const char* name;
        std::string address;
        std::function<void(GameModule_Asset&, const std::string&, int& loaded, int& told)> start;
        std::string line;
    };
    // Shared by the two cases that differ only in the address. Caching is switched on, so the
    // later cache check means something.
    auto asset = [](GameModule_Asset& m, const std::string& a, int& loaded, int& told) {
        m.LoadAsset<engine::JsonAsset>(a, [&loaded](auto&&, auto&&) { ++loaded; }, true,
                                       [&told](const std::string&, const std::string&) { ++told; });
    };
    // Each request is refused for a different reason: a path that climbs out of the data folder,
    // an empty address, a file that exists but has no loader for the kind asked for, and an
    // absolute path. The two methods word their lines differently, so each case spells out its
    // full text.
    const Case cases[] = {
        {"asset outside the data folder", "../outside.json", asset,
         "[GameModule_Asset] LoadAsset Exception:::address \"../outside.json\" leaves the data folder"},
        {"empty asset address", "", asset, "[GameModule_Asset] LoadAsset Exception:::empty asset address"},
        {"kind without a loader", "Things/data",
         [](GameModule_Asset& m, const std::string& a, int& loaded, int& told) {
             m.LoadAsset<UnloadableAsset>(a, [&loaded](auto&&, auto&&) { ++loaded; }, false,
                                          [&told](const std::string&, const std::string&) { ++told; });
         },
         "[GameModule_Asset] LoadAsset Exception:::no loader for the asset kind asked for \"Things/data\""},
        {"template at an absolute path", "/etc/passwd",
         [](GameModule_Asset& m, const std::string& a, int& loaded, int& told) {
             m.LoadGameObject(a, [&loaded](auto&&, auto&&) { ++loaded; }, true,
                              [&told](const std::string&, const std::string&) { ++told; });
         },
         "[GameModule_Asset] LoadGameObject error:path=/etc/passwd exception=address \"/etc/passwd\" leaves the "
         "data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failed.clear();
        int loaded = 0, told = 0;
        // Taken before the request, to show at the end that the refusal came before any file was
        // opened.
        const int64_t reads = engine::Assets::filesRead();
        // The checks right after this call run without a frame in between, unlike those for
        // missing files, whose failure is given several frames to come.
        c.start(*assets, c.address, loaded, told);
        EXPECT_EQ(failed, std::vector<std::string>{c.address}) << "broadcast before the call returns";
        EXPECT_EQ(told, 1);
        EXPECT_EQ(ModuleErrors(), std::vector<std::string>{ErrorLine(c.line)});
        // Gives a wrongly queued load the chance to report a second time; the counts below must
        // not have moved.
        Settle(3);
        EXPECT_EQ(failed.size(), 1u) << "and only once";
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(engine::Assets::filesRead(), reads);
        EXPECT_FALSE(assets->IsCached(c.address));
    }
}

// Sprites into images and world sprites: hidden while loading, shown when the
// sprite arrives.
TEST_F(AssetModuleTest, SetSpriteHidesTheObjectUntilItsSpriteArrives) {
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    // The icon is built under a canvas with a size of its own, 40 x 40, which differs from the 128
    // x 128 of a placeholder sprite. A change of size is therefore easy to see.
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* go = engine::GameObject::Create("Icon", canvas->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({40, 40});
    auto* image = go->AddComponent<engine::Image>();

    AssetsUtil::SetSprite(image, "CurrencyIcon/Coin.png");
    // The object is switched off inside the call, so the image is not seen empty or with its old
    // picture during the load.
    EXPECT_FALSE(go->activeSelf());
    // The new name is set only on arrival, so code that reads the field right after the call still
    // finds the old value.
    EXPECT_EQ(image->sprite, "");
    Settle();
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(image->sprite, "CurrencyIcon/Coin.png");
    EXPECT_EQ(rect->sizeDelta(), (engine::Vector2{40, 40})) << "the first form keeps the image's size";
    EXPECT_FALSE(assets->IsCached("CurrencyIcon/Coin.png")) << "sprites are loaded without caching";

    // With setNativeSize the image takes the sprite's size (128 x 128 for a placeholder).
    AssetsUtil::SetSprite(image, "CardIcon/1001.png", true);
    Settle();
    EXPECT_EQ(image->sprite, "CardIcon/1001.png");
    EXPECT_EQ(rect->sizeDelta(), (engine::Vector2{128, 128}));

    // Two quick calls: the sprite that arrives last is shown. The second one
    // is answered at once from the cache, so the first arrives after it.
    assets->AddCache("CardIcon/1002.png", std::make_shared<SpriteAsset>());
    AssetsUtil::SetSprite(image, "CardIcon/1003.png");
    // This call finds its sprite in the cache and sets it before returning, while the request for
    // 1003 above is still under way.
    AssetsUtil::SetSprite(image, "CardIcon/1002.png");
    EXPECT_EQ(image->sprite, "CardIcon/1002.png");
    Settle();
    // The order of arrival decides, not the order of the calls: 1003 was asked for first, arrives
    // last and replaces 1002.
    EXPECT_EQ(image->sprite, "CardIcon/1003.png");
    EXPECT_TRUE(go->activeSelf());

    // A sprite that cannot load leaves the image hidden.
    failed.clear();
    // The address climbs out of the data folder, so the request is refused and no sprite will ever
    // come to show the object again.
    AssetsUtil::SetSprite(image, "../Coin.png");
    Settle();
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(failed, std::vector<std::string>{"../Coin.png"});

    // A world sprite; and an object destroyed meanwhile is left alone.
    engine::GameObject* world = engine::GameObject::Create("Unit");
    auto* renderer = world->AddComponent<engine::SpriteRenderer>();
    // The overload for world sprites follows the same pattern as the one for images: hide, load,
    // set the name, show.
    AssetsUtil::SetSprite(renderer, "Units/Tower_1001.png");
    EXPECT_FALSE(world->activeSelf());
    Settle();
    EXPECT_TRUE(world->activeSelf());
    EXPECT_EQ(renderer->sprite, "Units/Tower_1001.png");
    AssetsUtil::SetSprite(renderer, "Units/Tower_1002.png");
    // The object is destroyed while its sprite is still loading. The arrival during the next
    // frames must notice that the renderer is gone and do nothing.
    engine::Destroy(world);
    Settle();
    EXPECT_EQ(engine::GameObject::Find("Unit"), nullptr);
}

}  // namespace

namespace {

// A full-screen button under the UI kit's two blockers, on one canvas: a held
// reason must keep the press from reaching the button.
class BlockerClickTest : public UpperFixture {
protected:
    // The button is made first and the blockers after it, so they lie above it as later siblings
    // and meet the pointer first whenever they block.
    void SetUp() override {
        UpperFixture::SetUp();
        // Click aims at the centre of this size, so the two have to change together.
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
        // One frame lets the new objects start and be laid out before the first click.
        Frame();
    }
    // Anchors at the two opposite corners with a size delta of zero stretch the object over its
    // whole parent.
    static engine::GameObject* FullScreen(const char* name, engine::GameObject* parent) {
        engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
        // A pointer can only hit something that has a graphic. The button gets an Image in SetUp,
        // so only the blockers need this one, which draws nothing.
        if (std::string(name) != "Button") go->AddComponent<engine::EmptyGraphic>();
        return go;
    }
    // Queues press and release at the same point, the centre of the 540 x 960 screen, then runs
    // the frame that handles both. One call gives at most one click.
    void Click() {
        engine::Input::QueuePointer(0, engine::PointerPhase::Down, {270, 480});
        engine::Input::QueuePointer(0, engine::PointerPhase::Up, {270, 480});
        Frame();
    }
    int clicks = 0;
};

TEST_F(BlockerClickTest, AHeldReasonKeepsClicksFromThePageBelow) {
    // A control step: without proof that the button can be clicked at all, the zeros further down
    // would say nothing about the blockers.
    Click();
    ASSERT_EQ(clicks, 1) << "nothing held: the button takes the click";

    // Only the addresses of the two integers matter, as identities for BlockReason::Of; their
    // values are not read.
    int owner = 0;
    struct Case {
        const char* name;
        BlockerDoor::Kind kind;
        BlockReason reason;
        BlockReason sameReason;  // equal to `reason`: removing it unblocks
        BlockReason otherReason;  // not equal: removing it changes nothing
    };
    int other = 0;
    // The text cases build the equal reason at run time from two pieces, so it has to match by
    // content and not by pointer. "Menu" is the beginning of "MenuCanvas" and must still count as
    // a different reason.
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
        // Removing a reason that is not held has no effect and, above all, must not free the one
        // that is.
        BlockerDoor::RemoveBlock(c.kind, c.otherReason);
        Click();
        EXPECT_EQ(clicks, 0) << "another reason does not release it";
        // A single removal is enough although the reason was added twice: equal reasons are held
        // as one entry, not counted.
        BlockerDoor::RemoveBlock(c.kind, c.sameReason);
        EXPECT_FALSE(BlockerDoor::IsBlocking(c.kind));
        Click();
        EXPECT_EQ(clicks, 1);
    }
}

}  // namespace
