// Level asset gathering and the two preloaders.
#include "UpperFixture.h"

#include <map>
#include <unistd.h>

#include "config/tables/TableLoading.h"
#include "engine/core/Time.h"
#include "foundation/AudioUtil.h"
#include "engine/assets/Template.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"

namespace {

// Replaces the asset loader with one that only records each request. A load ends when the test
// calls its stored callback, so a test decides when loads finish, in which frame and whether they
// succeed.
class LevelAssetTest : public UpperFixture {
protected:
    // The base set-up clears the tables, so it has to run before they are loaded here. A fatal
    // failure in this method keeps the test body from running, so no test works without tables.
    void SetUp() override {
        UpperFixture::SetUp();
        cfg::TablesLoadResult r = cfg::LoadTablesFromFolder(GAME_DATA_DIR, 0);
        ASSERT_TRUE(r.Ok()) << r.error;
        DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
        LoadLevelAssetUtil::AssetLoader() = [this](const std::string& a, std::function<void(bool)> done) {
            ++loads[a];
            ++inFlight;
            maxInFlight = std::max(maxInFlight, inFlight);
            pending.push_back({a, std::move(done)});
        };
    }
    // Completes the loads in flight (the failing address fails).
    void CompleteAll() {
        // The list is moved out before any callback runs: a callback that starts another load
        // appends to pending, which would otherwise change the vector being walked. Loads started
        // that way wait for the next call.
        auto now = std::move(pending);
        pending.clear();
        for (auto& [a, done] : now) {
            // The count drops before the callback so that a load started inside it is not counted
            // beside the finished one. With two in flight the first completion gives 1 and a
            // follow-up load gives 2; the other order would record a peak of 3.
            --inFlight;
            done(a != failing);
        }
    }
    // Returns the gathered addresses in the order the set holds them, which the check of the
    // leading fixed list depends on.
    static std::vector<std::string> Set(int level) {
        AddressSet s;
        LoadLevelAssetUtil::GetCurLevelNecessaryAssets(level, s);
        return s.Items();
    }
    static bool Has(const std::vector<std::string>& v, const std::string& a) {
        return std::find(v.begin(), v.end(), a) != v.end();
    }

    std::map<std::string, int> loads;
    std::vector<std::pair<std::string, std::function<void(bool)>>> pending;
    // inFlight counts loads that were started and not yet ended through CompleteAll; maxInFlight
    // keeps its highest value. A test that calls the stored callbacks itself leaves both
    // untouched.
    int inFlight = 0, maxInFlight = 0;
    std::string failing;
};

TEST_F(LevelAssetTest, LevelsOneAndTwoAddTheTutorialPagesAndLevelOneAlsoLevelTwo) {
    const cfg::Tables& t = *DataTableModule::Tables();
    const std::string map1 = t.TblPass.GetOrDefault(1)->MapID, map2 = t.TblPass.GetOrDefault(2)->MapID,
                      map3 = t.TblPass.GetOrDefault(3)->MapID;
    auto one = Set(1), two = Set(2), three = Set(3);
    // The negative checks below hold only while the tables give these three levels different maps:
    // if levels 1 and 2 shared one, level 2's set would contain map1 as well.
    EXPECT_TRUE(Has(one, map1) && Has(one, map2));
    EXPECT_TRUE(Has(two, map2) && !Has(two, map1));
    EXPECT_TRUE(Has(three, map3) && !Has(three, map2));
    // The three tutorial pages, by their catalogue addresses, each loaded
    // from where the page configuration keeps it.
    const std::pair<const char*, const char*> teach[] = {
        {"Assets/GameRes/UI/UITeachDragTowerPage.prefab", "UI/Pages/Tutorial/UI_TeachDragTower"},
        {"Assets/UI/Teach/Page/UITeachMaskPage.prefab", "UI/Pages/Tutorial/UI_TeachMask"},
        {"Assets/UI/Teach/Page/UITeachTipsPage.prefab", "UI/Pages/Tutorial/UI_TeachTip"},
    };
    for (const auto& [catalogue, data] : teach) {
        EXPECT_TRUE(Has(one, catalogue) && Has(two, catalogue) && !Has(three, catalogue)) << catalogue;
        // The set holds the catalogue address; the translation to the place in the data folder is
        // a separate step, so both are checked.
        EXPECT_EQ(LoadLevelAssetUtil::DataAddress(catalogue), data);
    }
    size_t tutorialPages = 0;
    // Each match adds 1, so a fourth address containing "Teach" would make the count 4 even though
    // the three expected pages are present.
    for (const std::string& a : one) tutorialPages += a.find("Teach") != std::string::npos;
    EXPECT_EQ(tutorialPages, 3u) << "no other tutorial page is preloaded";
    // The fixed list leads, in order; every address once.
    for (const auto* set : {&one, &two, &three}) {
        // std::equal below reads as many elements from the set as the fixed list has, so a shorter
        // set must stop the test here.
        ASSERT_GE(set->size(), LoadLevelAssetUtil::NecessaryList().size());
        EXPECT_TRUE(std::equal(LoadLevelAssetUtil::NecessaryList().begin(), LoadLevelAssetUtil::NecessaryList().end(),
                               set->begin()));
        // A copy is sorted because the set's own order has just been checked, and adjacent_find
        // sees duplicates only when they are neighbours.
        std::vector<std::string> sorted = *set;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
    // A level without a record still has the fixed part.
    auto none = Set(99999);
    EXPECT_TRUE(Has(none, "Bomb"));
}

TEST_F(LevelAssetTest, ByFramesKeepsTwoInFlightAndRetriesAFailureEveryFiveSeconds) {
    LoadingLevelAssetsByFrames loader;
    // Level 3 with at most two loads at once and a retry delay of five seconds.
    loader.StartLoad(3, 2, 5.0f);
    const auto& all = loader.Addresses().Items();
    ASSERT_GE(all.size(), 5u);
    // Chosen before any load can end, since nothing completes until CompleteAll is called.
    failing = all[2];
    // 960 frames of 1/60 second make 16 seconds: room for retries near 5, 10 and 15 seconds but
    // not for the one near 20. Completing on every third frame keeps loads open across frames, so
    // the limit is really put under load.
    for (int frame = 0; frame < 60 * 16; ++frame) {
        Frame();
        if (frame % 3 == 0) CompleteAll();
    }
    EXPECT_LE(maxInFlight, 2);
    // The upper bound alone would also pass for a loader that runs one load at a time; equality
    // shows that both slots are used.
    EXPECT_EQ(maxInFlight, 2);
    for (const auto& a : all) {
        if (a != failing) {
            EXPECT_EQ(loads[a], 1) << a;
        }
    }
    EXPECT_EQ(loads[failing], 4) << "first pass, then after 5, 10 and 15 seconds";
    EXPECT_FALSE(loader.Finished());

    failing.clear();
    // Six seconds cover the retry due near second 20. Nothing completes during these frames, so
    // the retried load is still pending and CompleteAll then lets it succeed.
    Frame(60 * 6);
    CompleteAll();
    Frame(3);
    EXPECT_TRUE(loader.Finished());
}

// A game mode that leaves while a failed load waits for its retry destroys
// the loader; the retry still runs on the shared state alone.
TEST_F(LevelAssetTest, ByFramesRetryOutlivesTheLoader) {
    std::string retried;
    {
        auto loader = std::make_unique<LoadingLevelAssetsByFrames>();
        loader->StartLoad(3, 2, 5.0f);
        ASSERT_GE(loader->Addresses().Items().size(), 3u);
        // retried keeps the address for the counts below, after failing has been cleared.
        failing = retried = loader->Addresses().Items()[1];
        // One second is enough for the load to fail but well short of the five-second delay, so
        // exactly one attempt is counted when the loader is destroyed at the end of this block.
        for (int frame = 0; frame < 60; ++frame) {
            Frame();
            CompleteAll();
        }
        EXPECT_EQ(loads[retried], 1);
    }
    failing.clear();
    for (int frame = 0; frame < 60 * 6; ++frame) {
        Frame();
        CompleteAll();
    }
    EXPECT_EQ(loads[retried], 2) << "the retry after 5 seconds, with its loader gone";
}

TEST_F(LevelAssetTest, BlockingLoaderTimesOutOnceAndReleasesItsBlocker) {
    int confirmPages = 0;
    // The hook refers to a counter on this test's stack, which is why it is cleared again at the
    // end.
    LoadingLevelAssetBlocking::ConfirmPage() = [&](const std::string&, const std::string&, const std::string&,
                                                    const std::string&) { ++confirmPages; };
    LoadingLevelAssetBlocking blocking;
    int ok = 0, failed = 0;
    blocking.StartLoad(3, [&] { ++ok; }, [&] { ++failed; }, 2.0f, true);
    // The blocker is taken inside StartLoad itself, before any frame has run.
    EXPECT_TRUE(BlockerDoor::HasReason(BlockerDoor::Kind::Loading, "LoadingLevelAssetBlocking"));
    const std::string missing = pending.front().first;
    // All but the first load succeed.
    auto now = std::move(pending);
    pending.clear();
    // The callbacks are called directly because CompleteAll would also end the first load, which
    // has to stay open until the time-out.
    for (size_t i = 1; i < now.size(); ++i) now[i].second(true);
    EXPECT_EQ(blocking.Missing().Items(), std::vector<std::string>{missing});
    Frame(60);
    EXPECT_EQ(failed, 0);
    // 60 + 70 frames are about 2.17 seconds, just past the two-second limit, while the first 60
    // were only one second.
    Frame(70);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(confirmPages, 1);
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
    now[0].second(true);  // a late success changes nothing
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(failed, 1);
    LoadingLevelAssetBlocking::ConfirmPage() = nullptr;
}

TEST_F(LevelAssetTest, BlockingLoaderTimeOutOpensTheCommonConfirmPageThroughUIModule) {
    // The object is created switched off so that the module has its configuration before
    // FinishCreation.
    engine::GameObject* go = engine::GameObject::CreateUnactivated("UIModule");
    auto* ui = go->AddComponent<UIModule>();
    ui->SetUIConfig(UIConfig::Load("UI/UIConfig"));
    go->FinishCreation();
    ui->InitGameModule();
    auto root = engine::Assets::LoadNow<engine::Template>("MenuCanvas");
    ASSERT_NE(root, nullptr);
    root->InstantiateOrThrow();
    Frame();
    ASSERT_FALSE(ui->LayerRoots().empty());

    LoadingLevelAssetBlocking blocking;
    int failed = 0;
    // The confirm page hook is left alone here, so the time-out takes the ordinary way through
    // UIModule. The recorded loads are never completed, which makes the time-out certain.
    blocking.StartLoad(3, [] {}, [&] { ++failed; }, 2.0f, true);
    Frame(130);
    ASSERT_EQ(failed, 1);
    Frame(3);
    auto* page = dynamic_cast<UICommonConfirmPage*>(ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->titleTxt, nullptr);
    ASSERT_NE(page->contentTxt, nullptr);
    // Comparing through GetText keeps these checks valid whichever language system is active.
    EXPECT_EQ(page->titleTxt->text(), LanguageUtil::GetText("ZYJZTS_1001"));
    EXPECT_EQ(page->contentTxt->text(), LanguageUtil::GetText("ZYJZTS_1002"));
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
    EXPECT_FALSE(TopBlock::IsBlock()) << "the page's template load released its blocker";
    // The notice has its confirm button (and no cancel button): the player can dismiss it.
    ASSERT_NE(page->btnConfirm, nullptr);
    ASSERT_NE(page->confirmText, nullptr);
    EXPECT_TRUE(page->btnConfirm->gameObject()->activeInHierarchy());
    EXPECT_EQ(page->confirmText->text(), LanguageUtil::GetText("ZYJZTS_1003"));
    // The template may come without a cancel button; if it has one, it must be hidden.
    if (page->btnCancel) {
        EXPECT_FALSE(page->btnCancel->gameObject()->activeInHierarchy());
    }
    page->btnConfirm->Click();
    Frame(3);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage), nullptr);
    // Dismissing the notice does not report the failure a second time.
    EXPECT_EQ(failed, 1);
}

TEST_F(LevelAssetTest, StartUpPreloadCachesTheFourTemplates) {
    const std::vector<std::string> catalogue = {
        "Assets/GameRes/Prefabs/GameMode/GameMode_GamePlay.prefab",
        "Assets/GameRes/Prefabs/GameMode/GameMode_MainMenu.prefab",
        "Assets/UI/MainMenu/Page/UIMainMenuBottomPage.prefab",
        "Assets/GameRes/UI/UICommonConfirmPage.prefab",
    };
    // The order matters too, since the checks below pick entries by index.
    EXPECT_EQ(LoadLevelAssetUtil::PreloadTemplates(), catalogue);
    // The two pages live where the page configuration names them.
    std::shared_ptr<UIConfig> loaded = UIConfig::Load("UI/UIConfig");
    ASSERT_NE(loaded, nullptr);
    loaded->Init();
    const UIConfig& config = *loaded;
    ASSERT_NE(config.Find(E_UIPageType::UI_MainBottomMenu), nullptr);
    ASSERT_NE(config.Find(E_UIPageType::UI_CommonConfirmPage), nullptr);
    EXPECT_EQ(LoadLevelAssetUtil::DataAddress(catalogue[2]), config.Find(E_UIPageType::UI_MainBottomMenu)->m_pageReference);
    EXPECT_EQ(LoadLevelAssetUtil::DataAddress(catalogue[3]),
              config.Find(E_UIPageType::UI_CommonConfirmPage)->m_pageReference);
    // A game mode template needs no translation: its catalogue address is also its data address.
    EXPECT_EQ(LoadLevelAssetUtil::DataAddress(catalogue[0]), catalogue[0]);

    auto* assets = MakeModule<GameModule_Asset>("GameModule_Asset");
    LoadLevelAssetUtil::PreloadNecessaryAsset();
    // CompleteAll is not called in this test, so the templates reach the cache without the
    // recording loader.
    Frame(3);
    // Each template must be found under both names, the catalogue address and the data address,
    // because callers may ask by either.
    for (const std::string& a : catalogue) EXPECT_TRUE(assets->IsCached(a)) << a;
    for (const std::string& a : catalogue)
        EXPECT_TRUE(assets->IsCached(LoadLevelAssetUtil::DataAddress(a))) << LoadLevelAssetUtil::DataAddress(a);
    // A later load of a preloaded address is answered at once.
    bool answered = false;
    assets->LoadGameObject(catalogue[3], [&](const std::string&, std::shared_ptr<engine::Template> t) {
        answered = t != nullptr;
    });
    // No frame runs between the request and this check, so the callback must have been called
    // inside LoadGameObject.
    EXPECT_TRUE(answered);
}

}  // namespace

namespace {

// The real loader loads an address where the data folder keeps it (the mine
// "Bomb" is its bullet's template) and keeps what it loaded, so the battle's
// own loads of it find it; an address that exists nowhere fails its load
// instead of hanging. (Every address of the battle's list is checked to
// resolve by the content validator; its page templates need the upper layers.)
TEST_F(LevelAssetTest, TheRealLoaderLoadsWhereTheDataFolderKeepsAnAddressAndKeepsIt) {
    // Clearing the hook set by the fixture brings back the real loading.
    LoadLevelAssetUtil::AssetLoader() = nullptr;
    std::map<std::string, int> result;  // 1 loaded, 0 failed
    const std::vector<std::string> asked = {"Bomb", "Bullets/Bullet_Bomb_dilei.prefab", "Bullets/NoSuchBullet.prefab"};
    for (const std::string& a : asked) LoadLevelAssetUtil::Load(a, [&result, a](bool ok) { result[a] = ok ? 1 : 0; });
    // The frame limit turns a load that never answers into a missing map entry, which the
    // comparison below reports, instead of an endless loop.
    for (int i = 0; i < 20 && result.size() < asked.size(); ++i) Frame();
    EXPECT_EQ(result, (std::map<std::string, int>{{"Bomb", 1}, {"Bullets/Bullet_Bomb_dilei.prefab", 1},
                                                  {"Bullets/NoSuchBullet.prefab", 0}}));
    EXPECT_EQ(LoadLevelAssetUtil::DataAddress("Bomb"), "Bullets/Bullet_Bomb_dilei.prefab");
    EXPECT_TRUE(engine::Assets::IsCached("Bullets/Bullet_Bomb_dilei.prefab"));
    EXPECT_FALSE(engine::Assets::IsCached("Bullets/NoSuchBullet.prefab"));
    // A later load of it is answered from what the preload kept.
    std::string error;
    auto kept = engine::Assets::LoadNow<engine::Template>("Bullets/Bullet_Bomb_dilei.prefab", &error);
    auto again = engine::Assets::LoadNow<engine::Template>("Bullets/Bullet_Bomb_dilei.prefab", &error);
    ASSERT_NE(kept, nullptr) << error;
    // Equal pointers show that both loads returned one kept template rather than two parsed
    // copies.
    EXPECT_EQ(kept, again);
}

}  // namespace
