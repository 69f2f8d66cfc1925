// The loading mode's step tree: order, the bar, table folders by user group,
// failures with retry, and the hand-over to the battle or main-menu mode.
#include "UpperFixture.h"

#include <unistd.h>

#include "config/tables/TableLoading.h"
#include "engine/assets/Template.h"
#include "engine/core/RunStatus.h"
#include "framework/core/World.h"
#include "framework/loading/GameMode_Loading.h"
#include "framework/loading/LoadingPageView.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/loading/TextAssetList.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/core/Input.h"

using Step = GameMode_Loading::Step;

namespace {

// Drives a real GameMode_Loading through its step tree while LoadingNeighbours hooks stand in for
// the documents, player data and prewarm work around it. A test first decides what is available,
// by filling the asset cache or pointing the asset root at an empty folder, then calls StartMode
// and reads the result from the mode. What is cached or answered directly completes inside
// StartMode, so those tests need no Frame. What has to be loaded from the asset root, and the
// movement of the bar, needs frames.
class LoadingTreeTest : public UpperFixture {
protected:
    // The base set-up comes first, then the two modules the loading steps work with.
    // CacheEverything writes through assets, so that pointer has to be set before a test body
    // runs.
    void SetUp() override {
        UpperFixture::SetUp();
        assets = MakeModule<GameModule_Asset>("GameModule_Asset");
        tables = MakeModule<DataTableModule>("DataTableModule");
    }
    // Everything at once: the UI root and the table lists come from the cache.
    void CacheEverything(const std::string& marker = "") {
        assets->AddCache("MenuCanvas", engine::Assets::LoadNow<engine::Template>("MenuCanvas"));
        // The three folder names get the same table rows plus one marker row that differs, so a
        // test can tell which folder was chosen while the tables themselves still load.
        for (const char* folder : {"Tables", "Tables01", "Tables02"}) {
            auto list = engine::Assets::LoadNow<TextAssetList>("Tables");
            // A fatal assertion inside a helper returns from the helper only, so the calling test
            // goes on after this failure.
            ASSERT_NE(list, nullptr);
            // The marker goes onto a copy. Pushing onto the list LoadNow returned could let
            // markers pile up if the same object came back for the next folder.
            auto copy = std::make_shared<TextAssetList>(*list);
            // The text is a JSON string with its own quotes, for example "Tables01" in quotes for
            // that folder, so LoadJson("tbl_marker") compares equal to the bare folder name.
            copy->list.push_back({"tbl_marker", "\"" + std::string(folder) + "\""});
            (void)marker;
            assets->AddCache(folder, copy);
        }
    }
    // Creates a new mode on each call and overwrites the mode member. A test that starts several
    // modes destroys the previous one itself. Hooks and cache entries must be in place before the
    // call, because InitGameMode already runs the steps.
    GameMode_Loading* StartMode() {
        auto* go = engine::GameObject::Create("GameMode_Loading");
        mode = go->AddComponent<GameMode_Loading>();
        mode->InitGameMode();
        return mode;
    }

    GameModule_Asset* assets = nullptr;
    DataTableModule* tables = nullptr;
    // Null until StartMode, and left dangling once a test destroys the mode's game object.
    GameMode_Loading* mode = nullptr;
};

TEST_F(LoadingTreeTest, TreeHasItsWeightsAndBranches) {
    CacheEverything();
    StartMode();
    GameMode_Loading::Node* root = mode->StartNode();
    // 115 is the denominator of the bar: the tests below expect fractions such as 10/115 and
    // 40/115.
    EXPECT_FLOAT_EQ(root->TotalProgressMax(), 115.0f);
    EXPECT_EQ(root->LineCount(), 10);
    EXPECT_EQ(root->Find(Step::LoadTalentData)->ProgressMax(), 5.0f);
    EXPECT_EQ(root->Find(Step::LoadUI)->ProgressMax(), 10.0f);
    EXPECT_EQ(root->Add(Step::LoadUI), root->Find(Step::LoadUI)) << "Add returns the existing child";
    // Find looks below the node it is called on. LoadUI sits in another branch, so the search from
    // LoadTables gives null although the root finds it.
    EXPECT_EQ(root->Find(Step::LoadTables)->Find(Step::LoadUI), nullptr);
}

TEST_F(LoadingTreeTest, EverythingAtOnceRunsDepthFirstAndFinishesAfterTheTenthLine) {
    CacheEverything();
    // linesAtFinish starts at -1, so a finish event that never fires cannot be mistaken for one
    // that fires before any line is complete.
    int lines = 0, linesAtFinish = -1;
    auto line = GameEventDeliver<E_GameEvent::LoadingLineComplete>::FromClosure([&] { ++lines; });
    // Copies the running count at the moment of the finish event. A value of 10 therefore proves
    // that all ten line events came before it, which a check of lines after StartMode could not
    // show.
    auto finish = GameEventDeliver<E_GameEvent::LoadingFinish>::FromClosure([&] { linesAtFinish = lines; });
    EventModule::AddListener<E_GameEvent::LoadingLineComplete>(line);
    EventModule::AddListener<E_GameEvent::LoadingFinish>(finish);
    StartMode();
    const std::vector<Step> expected = {
        Step::Start,          Step::LoadUI,           Step::LoadRemoteConfig,  Step::LoadChannelData,
        Step::LoadTables,     Step::LoadGameData,     Step::InitRedPointModule, Step::LoadSettingData,
        Step::InitLang,       Step::LoadTowerData,    Step::InitTowerData,     Step::LoadProgressData,
        Step::LoadSiginInData, Step::LoadRewardWallData, Step::PrewarmScripts, Step::LoadTeachData,
        Step::InitTeachModule, Step::LoadTalentData,  Step::PrewarmSkills,     Step::PrewarmBuffs,
        Step::PrewarmEmitterConfig};
    // The comparison covers the order as well as the set: LoadChannelData comes before LoadTables,
    // and a branch is followed down before the next one starts.
    EXPECT_EQ(mode->StartedSteps(), expected);
    EXPECT_EQ(linesAtFinish, 10);
    EXPECT_TRUE(mode->Ready());
    // This counter reads 0 after the finish, while LineCount on the tree gives the fixed total of
    // 10.
    EXPECT_EQ(mode->LoadingLineCount(), 0);
    EXPECT_FALSE(RemoteConfig::ReviewMode);
    ASSERT_NE(DataTableModule::Tables(), nullptr);
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Top));
    // Both closures refer to local variables, so they are taken off before the test returns.
    EventModule::RemoveListener<E_GameEvent::LoadingLineComplete>(line);
    EventModule::RemoveListener<E_GameEvent::LoadingFinish>(finish);
}

TEST_F(LoadingTreeTest, UserGroupChoosesTheTableFolder) {
    // The folder number is not the group number: group 3 reads Tables02, and group 2 reads plain
    // Tables. Unknown and negative groups fall back to Tables too.
    const std::pair<int, const char*> cases[] = {{0, "Tables"}, {1, "Tables01"}, {2, "Tables"},
                                                 {3, "Tables02"}, {7, "Tables"},  {-1, "Tables"}};
    for (auto [group, folder] : cases) {
        SCOPED_TRACE(group);
        // The init-capture gives the lambda its own copy of the group. C++17 does not let a lambda
        // capture a structured binding by its name alone.
        LoadingNeighbours::Get().userGroup = [g = group] { return g; };
        CacheEverything();
        StartMode();
        EXPECT_EQ(tables->LoadJson("tbl_marker"), folder);
        // The mode of this pass goes before the next one is created, so two loading modes never
        // run side by side.
        engine::DestroyImmediate(mode->gameObject());
    }
}

// The group starts at 1, which would select Tables01. Reading Tables02 at the end shows that the
// channel step had already written group 3 when the tables step asked for it.
TEST_F(LoadingTreeTest, OsprindleChannelMovesThePlayerToGroupThreeBeforeTheTables) {
    auto cfg = std::make_shared<Quarn::Channel::ChannelConfig>();
    cfg->channel = "osprindle";
    Quarn::Channel::ChannelConfig::SetInstanceForTests(cfg);
    int group = 1, saves = 0;
    // Reader and writer share the local variable by reference, so the tables step sees what the
    // channel step set during the same run.
    LoadingNeighbours::Get().userGroup = [&] { return group; };
    LoadingNeighbours::Get().setUserGroup = [&](int g) { group = g; };
    LoadingNeighbours::Get().saveChannel = [&] { ++saves; };
    CacheEverything();
    StartMode();
    EXPECT_EQ(group, 3);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(tables->LoadJson("tbl_marker"), "Tables02");
}

TEST_F(LoadingTreeTest, BarStaysBetweenFinishedAndStartedWeights) {
    // The UI root and the table list are missing; the channel document and
    // three preloads answer only when told.
    engine::Assets::SetRoot(Temp());
    std::vector<std::function<void()>> later;
    LoadingNeighbours& n = LoadingNeighbours::Get();
    // Reports the channel document alone as not loaded. The step then registers through onLoad,
    // whose true result means that an answer will come, so the step waits instead of failing.
    n.isLoaded = [](LoadingDocument d) { return d != LoadingDocument::Channel; };
    n.onLoad = [&](LoadingDocument, std::function<void()> cb) {
        later.push_back(std::move(cb));
        return true;
    };
    // One closure is copied into three hooks, and the copies push into the same vector. The
    // channel callback is still the first entry, because LoadChannelData starts before the prewarm
    // steps.
    n.prewarmBuffs = n.prewarmEmitters = n.prewarmSkills = [&](std::function<void()> done,
                                                               std::function<void(const std::string&)>) {
        later.push_back(std::move(done));
    };
    StartMode();
    // Started: 0 + 10 + 10 + 5 + 5 + 5 + 5 = 40; finished: LoadRemoteConfig, 10.
    EXPECT_FLOAT_EQ(mode->StartNode()->StartProgressMax(), 40.0f);
    // LoadUI has started but cannot finish without its asset, so its weight counts among the 40
    // started and not among the 10 finished.
    EXPECT_FLOAT_EQ(mode->StartNode()->TotalProgress(), 10.0f);
    Frame();
    EXPECT_NEAR(mode->Progress(), 10.0f / 115.0f, 1e-6) << "jumps up to the finished weight";
    float maxSeen = 0.0f;
    // The loop checks both limits over many frames: the bar may creep forward but never drops
    // below 10/115, about 0.087, and its highest value must end at 40/115, about 0.348, which the
    // page shows as 35%.
    for (int i = 0; i < 600; ++i) {
        Frame();
        maxSeen = std::max(maxSeen, mode->Progress());
        ASSERT_GE(mode->Progress(), 10.0f / 115.0f - 1e-6f);
    }
    EXPECT_NEAR(maxSeen, 40.0f / 115.0f, 1e-6);
    EXPECT_EQ(mode->Page().progressText, LoadingPage::FormatP0(40.0f / 115.0f));
    EXPECT_EQ(mode->Page().progressText, "35%");
    EXPECT_NE(mode->Page().errorText.find("MenuCanvas"), std::string::npos);
    EXPECT_FALSE(mode->Ready());
    // The channel document arrives: its branch goes on to the tables.
    later.front()();
    // LoadTables lies below LoadChannelData, so answering that one callback is enough to start it
    // while the prewarm callbacks are still held back.
    EXPECT_TRUE(mode->StartNode()->Find(Step::LoadTables)->Start());
}

TEST_F(LoadingTreeTest, DocumentThatNeverLoadsIsReportedNotWaitedFor) {
    CacheEverything();
    bool present = false;
    // The hook reads present by reference, so setting the flag later changes the answer the retry
    // gets. With no onLoad hook set here, the step fails at once and does not wait for a callback.
    LoadingNeighbours::Get().isLoaded = [&](LoadingDocument d) { return present || d != LoadingDocument::Channel; };
    StartMode();
    EXPECT_EQ(mode->FailedSteps(), std::vector<Step>{Step::LoadChannelData});
    EXPECT_NE(mode->Page().errorText.find("ChannelData"), std::string::npos);
    EXPECT_TRUE(mode->Page().retryOffered);
    present = true;
    // The retry also continues with the steps below the recovered one, so the mode is ready when
    // the call returns.
    mode->Retry();
    EXPECT_TRUE(mode->Ready());
}

TEST_F(LoadingTreeTest, AFailedActionLoadShowsWhatFailedAndRetryLoadsAgain) {
    CacheEverything();
    int calls = 0;
    LoadingNeighbours::Get().prewarmSkills = [&](std::function<void()> done,
                                                 std::function<void(const std::string&)> failed) {
        // The first call reports an error and the second succeeds. Exactly one of the two
        // callbacks is called each time, and the step stays open until that happens.
        if (++calls == 1) failed("action files \"QXActions\": Actions/Broken.json unreadable");
        else done();
    };
    StartMode();
    EXPECT_EQ(mode->FailedSteps(), std::vector<Step>{Step::PrewarmSkills});
    EXPECT_NE(mode->Page().errorText.find("Actions/Broken.json"), std::string::npos) << mode->Page().errorText;
    EXPECT_TRUE(mode->Page().retryOffered);
    EXPECT_FALSE(mode->Ready()) << "the other lines finished; this one waits for the retry";
    mode->Retry();
    // Two calls in total: the first run and one retry. A higher count would mean that the retry
    // had started the step more than once.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(mode->Ready());
}

TEST_F(LoadingTreeTest, FailedStepShowsWhatFailedAndRetryRecovers) {
    engine::Assets::SetRoot(Temp());
    int failEvents = 0;
    auto fail = GameEventDeliver<E_GameEvent::AssetLoadFail>::FromClosure([&](std::string) { ++failEvents; });
    EventModule::AddListener<E_GameEvent::AssetLoadFail>(fail);
    StartMode();
    // The asset is still being loaded at this point, so the input block names it as its reason.
    // The frames that follow let the load fail, and the failure lifts the block.
    EXPECT_TRUE(BlockerDoor::HasReason(BlockerDoor::Kind::Top, "MenuCanvas"));
    Frame(3);
    // The parentheses around the vector are needed: the preprocessor would otherwise split the
    // macro's arguments at the comma inside the braces.
    EXPECT_EQ(mode->FailedSteps(), (std::vector<Step>{Step::LoadUI, Step::LoadTables}));
    EXPECT_NE(mode->Page().errorText.find("MenuCanvas"), std::string::npos);
    EXPECT_TRUE(mode->Page().retryOffered);
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Top)) << "the retry stays reachable";
    // Two assets are missing, the UI root and the table list. The check sets a lower limit and
    // leaves room for further failure events.
    EXPECT_GE(failEvents, 2);
    EXPECT_FALSE(mode->Ready());
    Frame(120);
    EXPECT_FALSE(mode->Ready()) << "nothing finishes by itself";
    // The run knows its loading stopped (the executable's exit code says so).
    EXPECT_TRUE(engine::RunStatus::IsLoadingStopped());
    EXPECT_NE(engine::RunStatus::StopReason().find("step LoadUI failed: MenuCanvas"), std::string::npos)
        << engine::RunStatus::StopReason();

    // The missing data arrives; the retry runs both failed steps again.
    engine::Assets::SetRoot(GAME_DATA_DIR);
    // The asset root has to be restored before this call, because the retry starts the loads
    // again. The error text is cleared immediately, while the steps themselves need the frames
    // below to finish.
    mode->Retry();
    EXPECT_TRUE(mode->Page().errorText.empty());
    EXPECT_FALSE(engine::RunStatus::IsLoadingStopped()) << "a retry takes the stop back";
    Frame(5);
    EXPECT_TRUE(mode->FailedSteps().empty());
    EXPECT_TRUE(mode->Ready());
    EXPECT_FALSE(engine::RunStatus::IsLoadingStopped());
    EXPECT_TRUE(mode->Page().errorText.empty());
    EventModule::RemoveListener<E_GameEvent::AssetLoadFail>(fail);
}

// The loading page through the UI kit: the page manager of the "Loading"
// scene gets its layers from the UI root that the LoadUI step loads.
class LoadingPageTest : public LoadingTreeTest {
protected:
    // The game object is created unactivated so that the UI configuration is in place before
    // FinishCreation completes it. InitGameModule follows last, and all of this happens before a
    // test starts the loading mode.
    void SetUp() override {
        LoadingTreeTest::SetUp();
        engine::GameObject* go = engine::GameObject::CreateUnactivated("UIModule");
        ui = go->AddComponent<UIModule>();
        ui->SetUIConfig(UIConfig::Load("UI/UIConfig"));
        go->FinishCreation();
        ui->InitGameModule();
    }
    // Gives null when the page is not open, which the tests use to check for closing as well as
    // opening.
    UIModule::Page* OpenedLoadingPage() const { return ui->FindOpenedPage(E_UIPageType::UI_GameMode_Loading); }
    UIModule* ui = nullptr;
};

TEST_F(LoadingPageTest, TheLoadingPageOpensThroughUIModuleAndShowsTheBar) {
    CacheEverything();
    std::vector<std::function<void()>> later;
    LoadingNeighbours& n = LoadingNeighbours::Get();
    // Holds back the same four answers as the bar test above. The UI root is cached this time, so
    // LoadUI succeeds, yet the started weight, and with it the bar's stopping point, remains 40.
    n.isLoaded = [](LoadingDocument d) { return d != LoadingDocument::Channel; };
    n.onLoad = [&](LoadingDocument, std::function<void()> cb) {
        later.push_back(std::move(cb));
        return true;
    };
    n.prewarmBuffs = n.prewarmEmitters = n.prewarmSkills = [&](std::function<void()> done,
                                                               std::function<void(const std::string&)>) {
        later.push_back(std::move(done));
    };
    StartMode();
    // Checked before any frame has run. The page needs the layers of the UI root, and the three
    // frames that follow give it time to open and take over from the fallback view.
    ASSERT_NE(mode->FallbackView(), nullptr) << "before the UI root arrives the engine-drawn view shows";
    Frame(3);
    UIModule::Page* page = OpenedLoadingPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(mode->PageUI().Page(), page);
    EXPECT_EQ(mode->FallbackView(), nullptr) << "the UI kit's page replaced the fallback view";
    EXPECT_EQ(page->transform()->parent(), ui->LayerRoots()[0].Get()->transform()) << "on the base layer";
    EXPECT_FALSE(TopBlock::IsBlock());
    ASSERT_NE(mode->PageUI().Fill(), nullptr);
    ASSERT_NE(mode->PageUI().Percent(), nullptr);
    EXPECT_EQ(mode->PageUI().Fill()->type, engine::Image::Type::Filled);
    EXPECT_EQ(mode->PageUI().Fill()->fillMethod, engine::FillMethod::Horizontal);

    // Started: 0 + 10 + 10 + 5 + 5 + 5 + 5 = 40 of 115; the bar stops there.
    Frame(600);
    EXPECT_NEAR(mode->PageUI().Fill()->fillAmount(), 40.0f / 115.0f, 1e-5);
    EXPECT_EQ(mode->PageUI().Percent()->text(), "35%");
    EXPECT_EQ(mode->PageUI().Error()->text(), "");
    EXPECT_FALSE(mode->PageUI().Retry()->activeSelf());

    // Everything arrives: the bar fills.
    std::vector<std::function<void()>> answers = std::move(later);
    later.clear();
    // The loop walks a separate vector because an answer can start further steps, and their hooks
    // could push into later during the walk.
    for (auto& cb : answers) cb();
    ASSERT_TRUE(mode->Ready());
    // Ready is already true here, but the drawn bar lags behind the steps and needs these frames
    // to reach 1.
    Frame(600);
    EXPECT_FLOAT_EQ(mode->PageUI().Fill()->fillAmount(), 1.0f);
    EXPECT_EQ(mode->PageUI().Percent()->text(), "100%");

    // Leaving the mode closes its page.
    engine::DestroyImmediate(mode->gameObject());
    // The page closes together with the mode's game object, with no frame in between.
    EXPECT_EQ(OpenedLoadingPage(), nullptr);
}

TEST_F(LoadingPageTest, TheRetryButtonRunsTheFailedStepsAgain) {
    CacheEverything();
    bool present = false;
    LoadingNeighbours::Get().isLoaded = [&](LoadingDocument d) { return present || d != LoadingDocument::Channel; };
    StartMode();
    Frame(3);
    ASSERT_NE(OpenedLoadingPage(), nullptr);
    ASSERT_NE(mode->PageUI().Retry(), nullptr);
    EXPECT_TRUE(mode->PageUI().Retry()->activeSelf());
    EXPECT_NE(mode->PageUI().Error()->text().find("ChannelData"), std::string::npos);
    EXPECT_EQ(mode->FailedSteps(), std::vector<Step>{Step::LoadChannelData});

    present = true;
    // StartedSteps keeps growing across a retry, so its old size is the index of the first step
    // the retry starts. The ASSERT_GT below guards that index.
    const size_t startsBefore = mode->StartedSteps().size();
    mode->PageUI().Retry()->GetComponent<engine::Button>()->onClick.Invoke();
    ASSERT_GT(mode->StartedSteps().size(), startsBefore);
    EXPECT_EQ(mode->StartedSteps()[startsBefore], Step::LoadChannelData) << "the failed step runs first";
    EXPECT_TRUE(mode->FailedSteps().empty());
    EXPECT_TRUE(mode->Ready());
    // The click has already finished the loading. The page's widgets take over the new state in
    // the next frame, so the button and the error text are checked after it.
    Frame();
    EXPECT_FALSE(mode->PageUI().Retry()->activeSelf());
    EXPECT_EQ(mode->PageUI().Error()->text(), "");
}

TEST_F(LoadingPageTest, WithoutTheUIRootTheFallbackViewKeepsTheErrorAndRetry) {
    engine::Assets::SetRoot(Temp());  // no "MenuCanvas": the page manager never gets its layers
    StartMode();
    Frame(3);
    EXPECT_EQ(OpenedLoadingPage(), nullptr);
    EXPECT_NE(mode->FallbackView(), nullptr);
    EXPECT_NE(mode->Page().errorText.find("MenuCanvas"), std::string::npos);
    EXPECT_TRUE(mode->Page().retryOffered);
}

TEST_F(LoadingTreeTest, MalformedTableFailsTheTablesStepWithItsName) {
    CacheEverything();
    // Works on a copy of the list and cuts off the JSON of a single table. The rest stays valid,
    // so the test shows that one bad table is enough to fail the whole step.
    auto list = std::make_shared<TextAssetList>(*engine::Assets::LoadNow<TextAssetList>("Tables"));
    for (auto& t : list->list)
        if (t.name == "tbl_tblglobal") t.text = "[ { \"broken\": ";
    assets->AddCache("Tables", list);
    StartMode();
    EXPECT_EQ(mode->FailedSteps(), std::vector<Step>{Step::LoadTables});
    EXPECT_NE(mode->Page().errorText.find("Tables"), std::string::npos);
    // No partly filled table set is published when one table cannot be read.
    EXPECT_EQ(DataTableModule::Tables(), nullptr);
    EXPECT_FALSE(mode->Ready());
}

TEST_F(LoadingTreeTest, LogoSwitchShowsOnlyTheCurrentLanguage) {
    cfg::TablesLoadResult r = cfg::LoadTablesFromFolder(GAME_DATA_DIR, 0);
    ASSERT_TRUE(r.Ok()) << r.error;
    // Ownership of the loaded tables moves out of the result into a shared pointer to const, so
    // r.tables is not used after this.
    DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
    struct English : IPlayerRecords {
        std::optional<int64_t> LastRefreshDay() const override { return std::nullopt; }
        void NewDayReset(int64_t) override {}
        std::optional<int32_t> SelectedLanguage() const override { return static_cast<int32_t>(SystemLanguage::English); }
    } records;
    // The stub is a local object registered by pointer. It is unregistered at the end of the test,
    // before it goes out of scope.
    IPlayerRecords::Set(&records);
    auto make = [](int lang) {
        auto* go = engine::GameObject::Create("Logo");
        go->AddComponent<Logo_Switch>()->language = lang;
        return go;
    };
    auto* en = make(static_cast<int>(SystemLanguage::English));
    auto* zh = make(40);
    // The switch is applied during a frame: the logo whose language equals the selected one stays
    // active, and the other is deactivated.
    Frame();
    EXPECT_TRUE(en->activeSelf());
    EXPECT_FALSE(zh->activeSelf());
    IPlayerRecords::Set(nullptr);
}

// The whole start-up as the game runs it, up to the hand-over.
class HandOverTest : public UpperFixture {};

// Runs the boot once per case and records hooks and events in one journal, so the order between
// them is checked along with their presence. The cases sit on both sides of the limit: 0 and 1
// unlocked levels lead to the battle, 2 leads to the main menu.
TEST_F(HandOverTest, NewPlayerGetsStaminaAndTheFirstBattleOthersTheMainMenu) {
    struct Case {
        int unlocked;
        EGameModeType target;
        bool stamina;
    };
    const Case cases[] = {{0, EGameModeType::GamePlay, true},
                          {1, EGameModeType::GamePlay, true},
                          {2, EGameModeType::MainMenu, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked);
        // Clears what the previous pass left behind. The hooks are set after it and before Boot,
        // so that the start-up already finds them.
        ResetAll();
        std::vector<std::string> journal;
        LoadingNeighbours& n = LoadingNeighbours::Get();
        n.playerUnlockedLv = [lv = c.unlocked]() -> std::optional<int> { return lv; };
        n.grantStamina = [&](int amount, const std::string& reason) {
            journal.push_back("stamina " + std::to_string(amount) + " " + reason);
        };
        n.startLevel = [&](int level) { journal.push_back("run " + std::to_string(level)); };
        auto finish = GameEventDeliver<E_GameEvent::LoadingFinish>::FromClosure([&] { journal.push_back("finish"); });
        auto change = GameEventDeliver<E_GameEvent::ChangeGameMode>::FromClosure([&](EGameModeType t) {
            journal.push_back("mode " + std::string(EGameModeTypeName(t)));
        });
        EventModule::AddListener<E_GameEvent::LoadingFinish>(finish);
        EventModule::AddListener<E_GameEvent::ChangeGameMode>(change);

        FrameworkStartup::Boot();
        // Allows at most 60 frames and stops as soon as the target mode is current. World and mode
        // can both be null in the early frames, hence the checks in the condition.
        for (int i = 0; i < 60; ++i) {
            Frame();
            World* w = World::Current();
            if (w && w->CurGameMode() && w->CurGameMode()->GameModeType() == c.target) break;
        }
        World* w = World::Current();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->CurGameMode(), nullptr);
        EXPECT_EQ(w->CurGameMode()->GameModeType(), c.target) << engine::ShortTypeName(typeid(*w->CurGameMode()));

        // The amount comes from the loaded table, so the expected journal follows the data when
        // the initial stamina changes.
        const int initial = DataTableModule::Tables()->TblGlobal.InitialStamina();
        // With 0 unlocked levels the journal reads: mode Loading, finish, the stamina grant, run
        // 1, then the change to GamePlay. With 2 it goes from finish straight to the change to
        // MainMenu.
        std::vector<std::string> expected = {"mode Loading", "finish"};
        if (c.stamina) {
            expected.push_back("stamina " + std::to_string(initial) + " first enter game");
            expected.push_back("run 1");
        }
        expected.push_back("mode " + std::string(EGameModeTypeName(c.target)));
        EXPECT_EQ(journal, expected);
        Frame(5);
        if (c.target == EGameModeType::MainMenu) {
            // The main menu opens its two bars; the bottom bar shows its default tab.
            ASSERT_NE(UIModule::Instance(), nullptr);
            EXPECT_NE(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_MainTopMenu), nullptr);
            EXPECT_NE(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_MainBottomMenu), nullptr);
            // The UI root brings the floating tips.
            ASSERT_NE(UITipsModule::Instance(), nullptr);
            UITipsModule::ShowDictTips("网络已连接", 1.0f);
            engine::GameObject* shown = engine::GameObject::Find("MenuCanvas/TipsModule/Shown");
            ASSERT_NE(shown, nullptr);
            ASSERT_EQ(shown->transform()->childCount(), 1);
            EXPECT_TRUE(shown->transform()->GetChild(0)->gameObject()->activeSelf());
            // The bar answers a tap: the collection tab (the last) opens its page
            // (one this library builds).
            ASSERT_NE(engine::EventSystem::current(), nullptr) << "the start-up scene brings the event system";
            engine::RectTransform* tab = nullptr;
            for (auto* rt : UIModule::Instance()
                                ->FindOpenedPage(E_UIPageType::UI_MainBottomMenu)
                                ->gameObject()
                                ->GetComponentsInChildren<engine::RectTransform>(false))
                if (rt->gameObject()->name() == "Tab4Off") tab = rt;
            ASSERT_NE(tab, nullptr);
            const engine::Vector2 at = tab->worldRect().center();
            // Press and release are queued at the same point but in separate frames, so the event
            // system sees a complete tap on the tab. The extra frames give the page time to open.
            engine::Input::QueuePointer(-1, engine::PointerPhase::Down, at);
            Frame();
            engine::Input::QueuePointer(-1, engine::PointerPhase::Up, at);
            Frame(3);
            EXPECT_NE(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_CollectionPage), nullptr);
            EXPECT_EQ(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr)
                << "the base layer shows one page";
        }
        EXPECT_NE(engine::SceneManager::GetSceneByName(c.target == EGameModeType::MainMenu ? "MainMenu" : "GamePlay"),
                  nullptr);
        EXPECT_EQ(engine::SceneManager::GetSceneByName("Loading"), nullptr) << "the loading scene was unloaded";
        EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
        // The journal lives for one pass of the loop and the closures refer to it, so the
        // listeners come off before the next pass.
        EventModule::RemoveListener<E_GameEvent::LoadingFinish>(finish);
        EventModule::RemoveListener<E_GameEvent::ChangeGameMode>(change);
    }
}

}  // namespace
