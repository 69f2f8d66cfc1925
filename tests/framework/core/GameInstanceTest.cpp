/*
 * Drives a game instance from creation to release and checks which modules it holds, in what order
 * they come and which frame passes reach them. The instance's object is built inactive, completed
 * with its children and then activated; the modules appear in the frame after that. Journal
 * modules write every call they get into one shared list, so the order across modules can be read
 * from it. The list outlives a single test, which is why set-up clears it and tests clear it again
 * right before the step they measure. Further tests plug in recording services, a module that
 * throws, and the full boot through the scene "Loading".
 */
#include <typeinfo>
#include <vector>

#include "CoreFixture.h"
#include "framework/core/AdsDoor.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/EnterLoading.h"
#include "framework/core/GamePlayModule.h"
#include "framework/core/TimerModule.h"
#include "framework/ui/UIKit.h"

namespace {

using Journal = std::vector<std::string>;
// Global so that several modules can write into the same list, which shows their calls interleaved
// as they happened.
Journal g_journal;

// A module of every pass that records what the game instance does with it.
class JournalModule : public BaseGameModule<JournalModule>, public IUpdate, public ILateUpdate,
                      public IFixedUpdate, public ILateFixedUpdate {
public:
    // Tells two journal modules apart. Tests change it after the module was added, so the entry
    // for its initialisation still carries "J".
    std::string label = "J";
    int inits = 0;
    // Negative until the pass has run once, a value no frame step used here can produce.
    float lastUpdate = -1, lastLate = -1;
    void InitGameModule() override {
        ++inits;
        g_journal.push_back("init:" + label);
    }
    void PreReleaseGameModule() override { g_journal.push_back("pre:" + label); }
    void ReleaseGameModule() override { g_journal.push_back("rel:" + label); }
    // Appends the flag as a digit: losing focus gives "focus:A0", gaining it "focus:A1".
    void OnGameFocus(bool f) override { g_journal.push_back("focus:" + label + (f ? "1" : "0")); }
    void OnGameQuit() override { g_journal.push_back("quit:" + label); }
    void OnUpdate(float d) override {
        lastUpdate = d;
        g_journal.push_back("update:" + label);
    }
    void OnLateUpdate(float d) override {
        lastLate = d;
        g_journal.push_back("late:" + label);
    }
    void OnFixedUpdate(float) override { g_journal.push_back("fixed:" + label); }
    void OnLateFixedUpdate(float) override { g_journal.push_back("latefixed:" + label); }
};

// Fails while it is initialised, to show how far the creation of modules gets when one of them
// throws.
class ThrowingModule : public BaseGameModule<ThrowingModule> {
public:
    void InitGameModule() override { throw std::runtime_error("bad module"); }
    void ReleaseGameModule() override {}
};

class GameInstanceTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        g_journal.clear();
        engine::RegisterComponentType<JournalModule>("JournalModule");
        UIKit::RegisterComponents();
    }
    // The object stays inactive until FinishCreation, so an optional child module is already in
    // place when the start-up looks for one.
    static GameInstance* MakeInstance(bool withSoundChild = false) {
        auto* go = engine::GameObject::CreateUnactivated("GameInstance");
        auto* gi = go->AddComponent<GameInstance>();
        if (withSoundChild) {
            auto* child = engine::GameObject::Create("MySystem", go->transform());
            child->AddComponent<GameSystemModule>();
        }
        go->FinishCreation();
        return gi;
    }
    template <class T>
    static std::vector<std::string> TypesOf(const std::vector<T*>& members) {
        std::vector<std::string> out;
        // Dereferencing inside typeid gives the type of the actual module, not that of the list's
        // interface.
        for (T* m : members) out.push_back(engine::ShortTypeName(typeid(*m)));
        return out;
    }
};

TEST_F(GameInstanceTest, StartUpAddsTheTenModulesInOrderWithTheirPasses) {
    GameInstance* gi = MakeInstance();
    EXPECT_EQ(GameInstance::Instance(), gi);
    // Creation alone adds no modules; they come with the next frame.
    EXPECT_FALSE(gi->InitFinished());
    Frame();
    ASSERT_TRUE(gi->InitFinished());
    // The sixth slot, "SaveDataModule", is filled by the player data library,
    // the first, third and seventh by the asset library, the eighth,
    // "GameModule_GlobalVar", by the script library and the ninth,
    // "BattleSys_GamePrefabPool", by the battle library; the framework alone
    // leaves them empty.
    EXPECT_EQ(GameInstance::StartupModules()[5].name, "SaveDataModule");
    EXPECT_EQ(GameInstance::StartupModules()[5].add, nullptr);
    EXPECT_EQ(GameInstance::StartupModules()[7].name, "GameModule_GlobalVar");
    EXPECT_EQ(GameInstance::StartupModules()[7].add, nullptr);
    EXPECT_EQ(GameInstance::StartupModules()[8].name, "BattleSys_GamePrefabPool");
    EXPECT_EQ(GameInstance::StartupModules()[8].add, nullptr);
    // Of the ten slots only the second, fourth, fifth and tenth are filled here. Empty slots are
    // passed over and leave no gap in the module list.
    const std::vector<std::string> expected = {"DataTableModule", "UIModule", "GameSystemModule", "GamePlayModule"};
    ASSERT_EQ(gi->GameModules().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        GameInstance::Module* m = gi->GameModules()[i];
        EXPECT_EQ(engine::ShortTypeName(typeid(*m)), expected[i]);
        // A module the instance creates itself sits on a child object of its own, named after its
        // type plus "_DynamicInstance".
        EXPECT_EQ(m->gameObject()->name(), expected[i] + "_DynamicInstance");
        EXPECT_EQ(m->transform()->parent(), gi->transform());
    }
    // A module is listed for a pass only if it implements the pass's interface: two of the four
    // want the frame pass, and GamePlayModule alone wants the other three.
    EXPECT_EQ(TypesOf(gi->Processer().UpdateList().Members()),
              (std::vector<std::string>{"GameSystemModule", "GamePlayModule"}));
    for (const auto& list : {TypesOf(gi->Processer().LateUpdateList().Members()),
                             TypesOf(gi->Processer().FixedUpdateList().Members()),
                             TypesOf(gi->Processer().LateFixedUpdateList().Members())})
        EXPECT_EQ(list, (std::vector<std::string>{"GamePlayModule"}));
    // Module singletons are set, the world exists.
    EXPECT_NE(GameSystemModule::Instance(), nullptr);
    ASSERT_NE(World::Current(), nullptr);
}

// The loading mode is entered some frames after the modules exist, so the test can still hook its
// listener after the first frame and see the one change event.
TEST_F(GameInstanceTest, StartUpHandsOverToTheLoadingMode) {
    MakeInstance();
    Frame();
    World* world = World::Current();
    ASSERT_NE(world, nullptr);
    int changes = 0;
    auto l = GameEventDeliver<E_GameEvent::ChangeGameMode>::FromClosure([&](EGameModeType t) {
        EXPECT_EQ(t, EGameModeType::Loading);
        ++changes;
    });
    EventModule::AddListener<E_GameEvent::ChangeGameMode>(l);
    // Stops at the first frame with a mode, and gives up after five.
    for (int i = 0; i < 5 && !world->CurGameMode(); ++i) Frame();
    ASSERT_NE(world->CurGameMode(), nullptr);
    EXPECT_EQ(world->CurGameMode()->GameModeType(), EGameModeType::Loading);
    EXPECT_EQ(TestLoadingMode::EnteredCount(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(TestLoadingMode::Instance(), nullptr);
}

TEST_F(GameInstanceTest, ExistingChildModuleIsUsed) {
    GameInstance* gi = MakeInstance(/*withSoundChild=*/true);
    Frame();
    ASSERT_GE(gi->GameModules().size(), 3u);
    // Index 2 is the place of GameSystemModule, after DataTableModule and UIModule. The child that
    // was already there takes it instead of a new object.
    EXPECT_EQ(gi->GameModules()[2]->gameObject()->name(), "MySystem");
    EXPECT_EQ(gi->transform()->Find("GameSystemModule_DynamicInstance"), nullptr);
}

TEST_F(GameInstanceTest, AddingModules) {
    GameInstance* gi = MakeInstance();
    Frame();
    size_t before = gi->GameModules().size();
    // The form without an argument looks for a module of the type under the instance and creates
    // one if there is none. Once the start-up is over, a new module is initialised inside the
    // call.
    JournalModule* j = gi->AddGameModule<JournalModule>();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->gameObject()->name(), "JournalModule_DynamicInstance");
    EXPECT_EQ(j->inits, 1);
    // Found under the instance: returned as it is.
    EXPECT_EQ(gi->AddGameModule<JournalModule>(), j);
    // Listed already: neither listed, initialised nor registered again.
    gi->AddGameModule(j);
    EXPECT_EQ(j->inits, 1);
    EXPECT_EQ(gi->GameModules().size(), before + 1);
    g_journal.clear();
    Frame();
    // A second registration would show as two updates in a single frame.
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "update:J"), 1);
}

TEST_F(GameInstanceTest, LatePassFollowsTheFramePassWithTheSameDelta) {
    GameInstance* gi = MakeInstance();
    Frame();
    JournalModule* j = gi->AddGameModule<JournalModule>();
    g_journal.clear();
    // A step other than the usual 1/60 s, so that a stale delta would stand out.
    Frame(1, 0.05f);
    auto u = std::find(g_journal.begin(), g_journal.end(), "update:J");
    auto l = std::find(g_journal.begin(), g_journal.end(), "late:J");
    ASSERT_NE(u, g_journal.end());
    ASSERT_NE(l, g_journal.end());
    // Directly next to each other: not even a fixed pass may come between the two.
    EXPECT_EQ(l - u, 1);
    EXPECT_FLOAT_EQ(j->lastUpdate, j->lastLate);
}

// Modules can be listed before the start-up has run, but no pass may reach them until it has
// finished, since the others they may depend on do not exist yet.
TEST_F(GameInstanceTest, NoPassBeforeModuleCreation) {
    auto* go = engine::GameObject::CreateUnactivated("GameInstance");
    GameInstance* gi = go->AddComponent<GameInstance>();
    auto* child = engine::GameObject::Create("J", go->transform());
    JournalModule* j = child->AddComponent<JournalModule>();
    go->FinishCreation();
    // Registered by hand before the start-up ran: no pass runs yet.
    gi->AddGameModule(j);
    // Called directly, because a whole engine frame would also run the start-up.
    gi->Update();
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "update:J"), 0);
}

TEST_F(GameInstanceTest, SelfRegistrationAndDestroyedModulesLeaveTheLists) {
    GameInstance* gi = MakeInstance();
    Frame();
    auto* go = engine::GameObject::CreateUnactivated("Scene module");
    JournalModule* j = go->AddComponent<JournalModule>();
    // Makes the module register itself with the instance although it lies outside the instance's
    // object. It has to be set before FinishCreation activates the module.
    j->autoInit = true;
    go->FinishCreation();
    Frame();
    EXPECT_EQ(j->inits, 1);
    EXPECT_TRUE(gi->Processer().UpdateList().Contains(j));
    engine::DestroyImmediate(go);
    Frame();
    // The module is destroyed by now, so the pointer serves only as an address to look for in the
    // lists.
    EXPECT_FALSE(gi->Processer().UpdateList().Contains(static_cast<IUpdate*>(j)));
    EXPECT_EQ(JournalModule::Instance(), nullptr);
    EXPECT_EQ(std::find(gi->GameModules().begin(), gi->GameModules().end(), static_cast<GameInstance::Module*>(j)),
              gi->GameModules().end());
}

TEST_F(GameInstanceTest, NotificationsAndReleaseInTwoRounds) {
    GameInstance* gi = MakeInstance();
    Frame();
    auto* a = gi->AddGameModule<JournalModule>();
    a->label = "A";
    // The second module of the same type is built by hand and passed as a pointer, because the
    // form without an argument would find and return the first.
    auto* go = engine::GameObject::Create("B", gi->transform());
    auto* b = go->AddComponent<JournalModule>();
    b->label = "B";
    gi->AddGameModule(b);
    g_journal.clear();
    gi->OnApplicationFocus(false);
    gi->OnApplicationQuit();
    EXPECT_EQ(g_journal, (Journal{"focus:A0", "focus:B0", "quit:A", "quit:B"}));
    g_journal.clear();
    // Destroying the instance's object is what triggers the release of its modules.
    engine::DestroyImmediate(gi->gameObject());
    Frame();
    // Every module gets its pre-release before any gets its release.
    Journal releases;
    for (auto& e : g_journal)
        if (e.rfind("pre:", 0) == 0 || e.rfind("rel:", 0) == 0) releases.push_back(e);
    // The two rounds let a module use any other one during its pre-release, because nothing has
    // been released at that point.
    EXPECT_EQ(releases, (Journal{"pre:A", "pre:B", "rel:A", "rel:B"}));
}

TEST_F(GameInstanceTest, StartUpServicesAreCalledInOrder) {
    Journal calls;
    auto& s = GameInstanceServices::Get();
    s.initPlatform = [&](std::function<void()> ready) {
        calls.push_back("platform");
        // Reporting ready inside the call lets the start-up go on at once, so all four calls are
        // recorded before the first frame.
        ready();
    };
    struct Ads : Quarn::IAdsService {
        Journal* calls;
        void InitAdsUtil() override { calls->push_back("ads"); }
    } ads;
    ads.calls = &calls;
    struct Analytics : Quarn::Analytics::IAnalyticsService {
        Journal* calls;
        void Init() override { calls->push_back("analytics"); }
        void SendLoadingHomeEvent() override { calls->push_back("loading_page_show"); }
        void SendLoadedGameEvent() override { calls->push_back("see_gamescreen_succ"); }
    } analytics;
    analytics.calls = &calls;
    // The doors keep pointers to these local objects, so both are closed again at the end of the
    // test, before the objects go out of scope.
    Quarn::AdsDoor::Open(&ads);
    Quarn::Analytics::AnalyticsDoor::Open(&analytics);
    MakeInstance();
    EXPECT_EQ(calls, (Journal{"platform", "ads", "analytics", "loading_page_show"}));
    Frame();
    // The last event waits for the frame that creates the modules.
    EXPECT_EQ(calls.back(), "see_gamescreen_succ");
    Quarn::AdsDoor::Open(nullptr);
    Quarn::Analytics::AnalyticsDoor::Open(nullptr);
}

TEST_F(GameInstanceTest, AFailingModuleEndsModuleCreation) {
    // Takes the fifth slot, normally that of GameSystemModule, so there are filled slots both
    // before and after the failure.
    GameInstance::SetStartupModule<ThrowingModule>(4, "ThrowingModule");
    // The object is never activated. The start-up therefore does not run by itself, and the
    // exception from the direct call below reaches the test.
    auto* go = engine::GameObject::CreateUnactivated("GameInstance");
    GameInstance* gi = go->AddComponent<GameInstance>();
    EXPECT_THROW(gi->InitGameModule(), std::runtime_error);
    // The modules before it stay; none after it is added; no pass will run.
    EXPECT_EQ(gi->GameModules().size(), 3u);  // the filled slots before it, and itself
    EXPECT_FALSE(gi->InitFinished());
    EXPECT_EQ(gi->transform()->Find("GamePlayModule_DynamicInstance"), nullptr);
    engine::DestroyImmediate(go);
}

TEST_F(GameInstanceTest, AutoAwakeSwitchesItsTwoObjects) {
    auto* on = engine::GameObject::Create("On");
    on->SetActive(false);
    auto* off = engine::GameObject::Create("Off");
    auto* go = engine::GameObject::CreateUnactivated("Switch");
    auto* a = go->AddComponent<AutoAwake>();
    a->theObject1 = on;
    a->theObject2 = off;
    // The switch happens on activation, so both references have to be set before this call.
    go->FinishCreation();
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    // Unset references are skipped.
    EXPECT_NO_THROW(engine::GameObject::Create("Empty")->AddComponent<AutoAwake>());
}

// The whole start-up as the game binary runs it: the entry component loads
// the scene "Loading", whose game instance creates the modules (the scene's
// self-registering modules join) and hands over to the loading mode.
TEST_F(GameInstanceTest, BootRunsTheStartUpUpToTheLoadingMode) {
    FrameworkStartup::Boot();
    // Stops as soon as the loading mode has been entered, after at most ten frames.
    for (int i = 0; i < 10 && TestLoadingMode::EnteredCount() == 0; ++i) Frame();
    ASSERT_EQ(TestLoadingMode::EnteredCount(), 1);
    GameInstance* gi = GameInstance::Instance();
    ASSERT_NE(gi, nullptr);
    // The instance was loaded with the scene "Loading" but has moved to the persistent scene, so
    // it outlives that scene's unloading.
    EXPECT_EQ(gi->gameObject()->scene(), engine::SceneManager::PersistentScene());
    EXPECT_NE(TimerModule::Instance(), nullptr);
    std::vector<std::string> names;
    for (auto* m : gi->GameModules()) names.push_back(engine::ShortTypeName(typeid(*m)));
    // The first three are not among the modules the framework's own slots create; they join from
    // the scene. Only their presence is checked, not their order.
    for (const char* n : {"TimerModule", "CheatModule", "GameSettingModule", "GamePlayModule"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    ASSERT_NE(World::Current(), nullptr);
    EXPECT_EQ(World::Current()->CurGameMode()->GameModeType(), EGameModeType::Loading);
}

}  // namespace
