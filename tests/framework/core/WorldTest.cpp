#include <algorithm>
#include <functional>
#include <vector>

#include "CoreFixture.h"
#include "framework/core/GamePlayModule.h"

namespace {

using Journal = std::vector<std::string>;
Journal g_journal;

class TestActor : public Actor {
public:
    std::string label;
    std::function<void(TestActor&)> onUpdate;
    int releases = 0;
    void OnUpdate(float) override {
        g_journal.push_back(label);
        if (onUpdate) onUpdate(*this);
    }
    void OnLateUpdate(float) override { g_journal.push_back(label + ".late"); }
    void OnRelease() override {
        ++releases;
        Actor::OnRelease();
    }
};

class TestComp : public ActorComponent<TestActor>, public IUpdate {
public:
    std::string label;
    bool ownerSeenBeforeIniting = false;
    void OnIniting() override {
        // Every sibling's first phase (its Owner) is done by now.
        ownerSeenBeforeIniting = true;
        for (TestComp* c : gameObject()->GetComponents<TestComp>())
            ownerSeenBeforeIniting = ownerSeenBeforeIniting && c->Owner() != nullptr;
    }
    void OnUpdate(float) override { g_journal.push_back(Owner()->label + "." + label); }
};

// A component with a rule of its own for being on, and one that inherits it.
class GatedComp : public ActorComponent<TestActor>, public IUpdate {
public:
    std::string label;
    bool open = true;
    bool Enabled() const override { return ActorComponent<TestActor>::Enabled() && open; }
    void OnUpdate(float) override { g_journal.push_back(Owner()->label + "." + label); }
};
class GatedLeaf : public GatedComp {};

// An actor with work of its own in the update pass only, which says so.
class LeanActor final : public Actor {
public:
    std::string label;
    void OnUpdate(float) override { g_journal.push_back(label); }
    uint8_t OwnPasses() const override { return OwnPassesOf<LeanActor>(); }
    static constexpr uint8_t Declared() { return OwnPassesOf<LeanActor>(); }
};

// An override in a class between counts for the final class below it.
class FixedBase : public Actor {
public:
    void OnFixedUpdate(float) override {}
};
class FixedLeaf final : public FixedBase {
public:
    static constexpr uint8_t Declared() { return OwnPassesOf<FixedLeaf>(); }
};

// A late-pass member, added by hand to whichever actor a case picks.
class LateProbe : public IUpdate, public ILateUpdate {
public:
    std::string label;
    std::function<void()> onLate;
    bool Enabled() const override { return true; }
    void OnUpdate(float) override {}
    void OnLateUpdate(float) override {
        g_journal.push_back(label);
        if (onLate) onLate();
    }
};

class TestMenuMode : public GameModeBase<TestMenuMode> {
public:
    EGameModeType GameModeType() const override { return EGameModeType::MainMenu; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(6010); }
    void InitGameMode() override { g_journal.push_back("init:menu"); }
    void ReleaseGameMode() override { g_journal.push_back("release:menu"); }
    void OnUpdate(float) override { g_journal.push_back("menu"); }
};

class TestPlayMode : public GameModeBase<TestPlayMode> {
public:
    EGameModeType GameModeType() const override { return EGameModeType::GamePlay; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(6020); }
    void InitGameMode() override { g_journal.push_back("init:play"); }
    void ReleaseGameMode() override { g_journal.push_back("release:play"); }
};

class TestModeSys : public GameModeComponentBase<TestModeSys> {
public:
    void OnRelease() override { g_journal.push_back("sys-release"); }
};

class WorldTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        g_journal.clear();
        engine::RegisterComponentType<TestMenuMode>("TestMenuMode");
        engine::RegisterComponentType<TestPlayMode>("TestPlayMode");
        engine::RegisterComponentType<TestModeSys>("TestModeSys");
        auto* go = engine::GameObject::Create("World");
        world = go->AddComponent<World>();
    }

    // An actor with `comps` components, added to the world when it is created.
    static TestActor* MakeActor(const std::string& label, int comps = 0, bool active = true) {
        auto* go = engine::GameObject::CreateUnactivated(label);
        auto* a = go->AddComponent<TestActor>();
        a->label = label;
        for (int i = 0; i < comps; ++i) go->AddComponent<TestComp>()->label = "c" + std::to_string(i);
        go->SetActive(active);
        go->FinishCreation();
        return a;
    }

    void UseModes(bool withPlay = true) {
        CacheTemplate("Test/Menu", {{"name", "Menu"},
                                    {"components", {{{"type", "TestMenuMode"}}, {{"type", "TestModeSys"}}}}});
        CacheTemplate("Test/Play", {{"name", "Play"}, {"components", {{{"type", "TestPlayMode"}}}}});
        auto cfg = std::make_shared<GameModeConfig>();
        cfg->AddConfig({EGameModeType::MainMenu, "Test/Menu"});
        cfg->AddConfig({EGameModeType::GamePlay, withPlay ? "Test/Play" : "Test/Missing"});
        GameModeConfig::Publish(cfg);
    }

    bool Switch(EGameModeType t, bool allowSame = false) {
        engine::Task<bool> task = world->ChangeGameMode(t, allowSame);
        return Await(task);
    }

    World* world = nullptr;
};

TEST_F(WorldTest, TicksActorsInOrderThenTheirComponents) {
    MakeActor("A", 2);
    MakeActor("B", 1);
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A", "A.c0", "A.c1", "B", "B.c0"}));
    EXPECT_FLOAT_EQ(world->GameTime(), 0.1f);
    g_journal.clear();
    world->OnLateUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A.late", "B.late"}));
}

TEST_F(WorldTest, ComponentsInitialiseInPhasesWithOwnersSet) {
    TestActor* a = MakeActor("A", 3);
    for (TestComp* c : a->gameObject()->GetComponents<TestComp>()) {
        EXPECT_TRUE(c->ownerSeenBeforeIniting);
        EXPECT_TRUE(c->Enabled());
        EXPECT_EQ(c->CurrentWorld(), world);
    }
    EXPECT_TRUE(world->RemoveActor(a));
    for (TestComp* c : a->gameObject()->GetComponents<TestComp>()) EXPECT_FALSE(c->Enabled());
    EXPECT_EQ(a->releases, 1);
}

TEST_F(WorldTest, ChangesDuringATick) {
    struct Case {
        const char* what;
        std::function<void(TestActor& a, TestActor& b, TestActor& c)> arrange;
        Journal expected;
    };
    const Case cases[] = {
        {"an actor spawned during the pass is ticked in it",
         [](TestActor& a, TestActor&, TestActor&) {
             a.onUpdate = [spawned = false](TestActor&) mutable {
                 if (spawned) return;
                 spawned = true;
                 MakeActor("D");
             };
         },
         {"A", "B", "C", "D"}},
        {"an actor removing itself does not make the next one miss the pass",
         [](TestActor& a, TestActor&, TestActor&) {
             a.onUpdate = [](TestActor& self) { self.CurrentWorld()->RemoveActor(&self); };
         },
         {"A", "B", "C"}},
        {"an actor removed later in the list is not ticked",
         [](TestActor& a, TestActor& b, TestActor&) {
             a.onUpdate = [&b](TestActor& self) { self.CurrentWorld()->RemoveActor(&b); };
         },
         {"A", "C"}},
        {"an actor destroyed during the pass is not ticked",
         [](TestActor& a, TestActor& b, TestActor&) {
             a.onUpdate = [&b](TestActor&) { engine::DestroyImmediate(b.gameObject()); };
         },
         {"A", "C"}},
    };
    for (const Case& k : cases) {
        world->ClearActor();
        g_journal.clear();
        TestActor* a = MakeActor("A");
        TestActor* b = MakeActor("B");
        TestActor* c = MakeActor("C");
        k.arrange(*a, *b, *c);
        world->OnUpdate(0.016f);
        EXPECT_EQ(g_journal, k.expected) << k.what;
    }
}

// Removal finds an actor by the slot it keeps: the slots must follow every
// way the list moves (a removal outside a pass closes up at once, one inside
// leaves a hole closed after it, a pooled actor comes back at the end, a
// cleared list leaves the actors' counts behind).
TEST_F(WorldTest, RemovalsKeepTheOrderOfTheRestAndAReturningActorGoesLast) {
    TestActor* a = MakeActor("A");
    TestActor* b = MakeActor("B");
    TestActor* c = MakeActor("C");
    TestActor* d = MakeActor("D");
    TestActor* e = MakeActor("E");
    auto tick = [this] {
        g_journal.clear();
        world->OnUpdate(0.016f);
        return g_journal;
    };
    EXPECT_TRUE(world->RemoveActor(c));  // outside a pass: D and E move up
    EXPECT_EQ(tick(), (Journal{"A", "B", "D", "E"}));
    a->onUpdate = [b, e](TestActor& self) {
        self.CurrentWorld()->RemoveActor(e);
        self.CurrentWorld()->RemoveActor(b);
        self.onUpdate = nullptr;
    };
    EXPECT_EQ(tick(), (Journal{"A", "D"}));
    EXPECT_EQ(world->ActorCount(), 2u);
    world->AddActor(b);  // released, back from its pool: it goes last
    EXPECT_EQ(tick(), (Journal{"A", "D", "B"}));
    EXPECT_TRUE(world->RemoveActor(d));
    EXPECT_FALSE(world->RemoveActor(d));
    EXPECT_TRUE(world->RemoveActor(b));
    EXPECT_EQ(tick(), (Journal{"A"}));
    EXPECT_EQ(world->AllActors(), (std::vector<Actor*>{a}));
    // Cleared without release: the actor is still initialised, so it is
    // taken back only after a release of its own.
    world->ClearActor();
    EXPECT_EQ(world->ActorCount(), 0u);
    EXPECT_FALSE(world->RemoveActor(a));
    a->ReleaseActor();
    world->AddActor(a);
    world->AddActor(c);
    EXPECT_EQ(tick(), (Journal{"A", "C"}));
    EXPECT_TRUE(world->RemoveActor(a));
    EXPECT_EQ(tick(), (Journal{"C"}));
    EXPECT_EQ(world->ActorCount(), 1u);
}

TEST_F(WorldTest, ADestroyedComponentLeavesItsActorsPass) {
    TestActor* a = MakeActor("A", 3);
    auto comps = a->gameObject()->GetComponents<TestComp>();
    engine::DestroyImmediate(comps[1]);
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A", "A.c0", "A.c2"}));
    EXPECT_EQ(a->Processer().UpdateList().Count(), 2u);
}

// A component's switch and a class's own rule for being on both hold in
// the pass, whichever way the pass reads them.
TEST_F(WorldTest, AComponentsSwitchAndItsClassesRuleGateItsPass) {
    static_assert(engine::ComponentClassBits<TestComp>::value == kPlainPassGate);
    static_assert(engine::ComponentClassBits<GatedComp>::value == 0u);
    static_assert(engine::ComponentClassBits<GatedLeaf>::value == 0u);
    auto* go = engine::GameObject::CreateUnactivated("A");
    auto* a = go->AddComponent<TestActor>();
    a->label = "A";
    auto* plain = go->AddComponent<TestComp>();
    plain->label = "plain";
    auto* gated = go->AddComponent<GatedComp>();
    gated->label = "gated";
    auto* leaf = go->AddComponent<GatedLeaf>();
    leaf->label = "leaf";
    go->FinishCreation();
    struct Case {
        bool plainOn, gatedOpen, leafOpen, leafOn;
        Journal expected;
    };
    const Case cases[] = {
        {true, true, true, true, {"A", "A.plain", "A.gated", "A.leaf"}},
        {false, true, true, true, {"A", "A.gated", "A.leaf"}},
        {true, false, true, true, {"A", "A.plain", "A.leaf"}},
        {true, true, false, true, {"A", "A.plain", "A.gated"}},
        {true, true, true, false, {"A", "A.plain", "A.gated"}},
        {true, true, true, true, {"A", "A.plain", "A.gated", "A.leaf"}},
    };
    for (const Case& c : cases) {
        plain->SetEnabled(c.plainOn);
        gated->open = c.gatedOpen;
        leaf->open = c.leafOpen;
        leaf->SetEnabled(c.leafOn);
        g_journal.clear();
        world->OnUpdate(0.1f);
        EXPECT_EQ(g_journal, c.expected);
    }
}

// A sleeping member is passed over and keeps its place: woken by a member
// before it in the same pass it runs in that pass; a release and a new life
// start it awake; its Enabled() does not change.
TEST_F(WorldTest, ASleepingComponentIsPassedOverAndWakesInItsPlace) {
    auto* go = engine::GameObject::CreateUnactivated("A");
    auto* a = go->AddComponent<TestActor>();
    a->label = "A";
    auto* first = go->AddComponent<TestComp>();
    first->label = "first";
    auto* sleeper = go->AddComponent<TestComp>();
    sleeper->label = "sleeper";
    auto* last = go->AddComponent<TestComp>();
    last->label = "last";
    go->FinishCreation();
    ASSERT_TRUE(a->Inited());
    sleeper->SetPassAwake(false);
    EXPECT_TRUE(sleeper->Enabled());
    EXPECT_TRUE(sleeper->PassAsleep());
    g_journal.clear();
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A", "A.first", "A.last"}));
    // Woken from outside: back in its place.
    sleeper->SetPassAwake(true);
    g_journal.clear();
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A", "A.first", "A.sleeper", "A.last"}));
    // Woken during the pass by the actor's own update (before its turn): it runs in that pass.
    sleeper->SetPassAwake(false);
    a->onUpdate = [sleeper](TestActor&) { sleeper->SetPassAwake(true); };
    g_journal.clear();
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A", "A.first", "A.sleeper", "A.last"}));
    a->onUpdate = nullptr;
    // Switched off while asleep and on again, it still sleeps: the switch and the sleep are apart.
    sleeper->SetPassAwake(false);
    sleeper->SetEnabled(false);
    sleeper->SetEnabled(true);
    g_journal.clear();
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A", "A.first", "A.last"}));
    // A new life starts awake; an uninitialised member stays off even when woken.
    world->RemoveActor(a);
    EXPECT_FALSE(sleeper->PassAsleep());
    sleeper->SetPassAwake(true);
    EXPECT_FALSE(sleeper->PassOn());
    sleeper->SetPassAwake(false);
    world->AddActor(a);
    EXPECT_FALSE(sleeper->PassAsleep());
    g_journal.clear();
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A", "A.first", "A.sleeper", "A.last"}));
}

TEST_F(WorldTest, InactiveOrStoppedActorsAreSkippedButKept) {
    TestActor* a = MakeActor("A", 0, /*active=*/false);
    TestActor* b = MakeActor("B");
    // An inactive object never woke, so it is added by hand.
    world->AddActor(a);
    b->SetRuning(false);
    world->OnUpdate(0.1f);
    EXPECT_TRUE(g_journal.empty());
    EXPECT_EQ(world->ActorCount(), 2u);
    EXPECT_EQ(world->GetActor(b->GUID()), b);
}

// A pass goes past the actors with nothing for it, and only those: an actor
// whose components join or leave the pass later is reached or passed over
// from then on, in its place in the list.
TEST_F(WorldTest, APassSkipsOnlyTheActorsWithNothingForIt) {
    EXPECT_EQ(LeanActor::Declared(), kActorPassUpdate);
    EXPECT_EQ(FixedLeaf::Declared(), kActorPassFixedUpdate);

    auto lean = [](const std::string& label) {
        auto* go = engine::GameObject::Create(label);
        auto* a = go->AddComponent<LeanActor>();
        a->label = label;
        return a;
    };
    MakeActor("A");
    LeanActor* l1 = lean("L1");
    LeanActor* l2 = lean("L2");
    MakeActor("B");
    EXPECT_EQ(l1->Passes(), kActorPassUpdate);
    auto late = [this] {
        g_journal.clear();
        world->OnLateUpdate(0.1f);
        return g_journal;
    };
    EXPECT_EQ(late(), (Journal{"A.late", "B.late"}));
    // The update pass still reaches them all, in order.
    g_journal.clear();
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"A", "L1", "L2", "B"}));

    LateProbe p2, p1;
    p2.label = "L2.probe";
    p1.label = "L1.probe";
    l2->AddUpdater(&p2);
    EXPECT_EQ(l2->Passes(), kActorPassUpdate | kActorPassLateUpdate);
    EXPECT_EQ(late(), (Journal{"A.late", "L2.probe", "B.late"}));

    // Joining during the pass, ahead of the walk: reached in it. Leaving
    // during it, ahead of the walk: passed over.
    p2.onLate = [&] {
        l2->RemoveUpdater(&p2);
        p2.onLate = nullptr;
    };
    EXPECT_EQ(late(), (Journal{"A.late", "L2.probe", "B.late"}));
    EXPECT_EQ(l2->Passes(), kActorPassUpdate);
    EXPECT_EQ(late(), (Journal{"A.late", "B.late"}));
    l1->AddUpdater(&p1);
    p1.onLate = [&] {
        l2->AddUpdater(&p2);
        p1.onLate = nullptr;
    };
    EXPECT_EQ(late(), (Journal{"A.late", "L1.probe", "L2.probe", "B.late"}));

    // A released actor that comes back starts again from its components.
    EXPECT_TRUE(world->RemoveActor(l2));
    world->AddActor(l2);
    EXPECT_EQ(l2->Passes(), kActorPassUpdate);
    EXPECT_EQ(late(), (Journal{"A.late", "L1.probe", "B.late"}));
    l1->RemoveUpdater(&p1);
}

TEST_F(WorldTest, GuidsMapAndRemoval) {
    TestActor* a = MakeActor("A");
    TestActor* b = MakeActor("B");
    EXPECT_EQ(a->GUID(), 1);
    EXPECT_EQ(b->GUID(), 2);
    EXPECT_EQ(world->GetActor(2), b);
    EXPECT_TRUE(world->IsEnable(1));
    world->AddActor(a);  // already initialised: ignored
    EXPECT_EQ(world->ActorCount(), 2u);
    world->DestoryActor(a);
    EXPECT_EQ(world->GetActor(1), nullptr);
    EXPECT_EQ(world->ActorCount(), 1u);
    EXPECT_FALSE(world->RemoveActor(a));  // not in the world any more
    Frame();  // the object goes at the end of the frame; its second removal changes nothing
    EXPECT_EQ(world->ActorCount(), 1u);
    EXPECT_EQ(world->GetActor(2), b);
}

TEST_F(WorldTest, PauseCounter) {
    MakeActor("A");
    world->SetIsPause(true);
    world->SetIsPause(true);
    world->SetIsPause(false);
    EXPECT_TRUE(world->IsPause());
    EXPECT_EQ(world->PauseCount(), 1);
    world->OnUpdate(1.0f);
    EXPECT_TRUE(g_journal.empty());
    EXPECT_FLOAT_EQ(world->GameTime(), 0.0f);
    world->SetIsPause(false);
    EXPECT_FALSE(world->IsPause());
    // A resume at zero stays at zero but is recorded.
    world->SetIsPause(false);
    EXPECT_EQ(world->PauseCount(), 0);
    EXPECT_EQ(world->PlayStackTrace().size(), 3u);
    // Kept as raw frames, each entry still reads as the requester's stack:
    // several frames, the test runner among them.
    const std::string trace = world->PlayStackTrace().back();
    EXPECT_GE(std::count(trace.begin(), trace.end(), '\n'), 2) << trace;
    EXPECT_NE(trace.find("testing::"), std::string::npos) << trace;
    world->OnUpdate(1.0f);
    EXPECT_EQ(g_journal, (Journal{"A"}));
    // The history keeps the newest 100 entries.
    for (int i = 0; i < 101; ++i) world->SetIsPause(true);
    EXPECT_EQ(world->PauseStackTrace().size(), 100u);
    EXPECT_EQ(world->PauseCount(), 101);
}

TEST_F(WorldTest, TimeScaleSetsTheEngineScale) {
    world->SetTimeScale(2.0f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2.0f);
    EXPECT_FLOAT_EQ(world->TimeScale(), 2.0f);
    world->SetTimeScale(1.0f);
}

TEST_F(WorldTest, ModeSwitch) {
    UseModes();
    Journal events;
    auto l = GameEventDeliver<E_GameEvent::ChangeGameMode>::FromClosure([&](EGameModeType t) {
        // The event comes after the new mode is in place.
        events.push_back(std::string(EGameModeTypeName(t)) + ":" +
                         std::string(EGameModeTypeName(World::Current()->CurGameMode()->GameModeType())));
    });
    EventModule::AddListener<E_GameEvent::ChangeGameMode>(l);

    EXPECT_EQ(TestModeSys::Instance(), nullptr);
    EXPECT_TRUE(Switch(EGameModeType::MainMenu));
    GameModeBase<>* menu = world->CurGameMode();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GUID(), 0);
    EXPECT_EQ(world->GetActor(0), nullptr);
    EXPECT_EQ(TestMenuMode::Instance(), menu);
    EXPECT_EQ(TestPlayMode::Instance(), nullptr);
    EXPECT_NE(TestModeSys::Instance(), nullptr);
    EXPECT_EQ(world->GetGameModeSys<TestModeSys>(), TestModeSys::Instance());
    EXPECT_EQ(events, (Journal{"MainMenu:MainMenu"}));

    // The running mode is refused unless allowed.
    EXPECT_FALSE(Switch(EGameModeType::MainMenu));
    EXPECT_EQ(world->CurGameMode(), menu);
    EXPECT_EQ(events.size(), 1u);

    TestActor* first = MakeActor("A");
    EXPECT_EQ(first->GUID(), 1);
    MakeActor("B");
    g_journal.clear();
    EXPECT_TRUE(Switch(EGameModeType::MainMenu, /*allowSame=*/true));
    EXPECT_NE(world->CurGameMode(), menu);
    EXPECT_EQ(g_journal, (Journal{"release:menu", "sys-release", "init:menu"}));
    // Guids start again; the actors the old mode left stay listed.
    EXPECT_EQ(world->GetActor(1), nullptr);
    EXPECT_EQ(MakeActor("C")->GUID(), 1);
    EXPECT_EQ(world->ActorCount(), 4u);
    EXPECT_EQ(world->AllActiveActors().size(), 1u);

    EXPECT_TRUE(Switch(EGameModeType::GamePlay));
    EXPECT_EQ(TestModeSys::Instance(), nullptr);
    EXPECT_EQ(TestMenuMode::Instance(), nullptr);
    EXPECT_NE(TestPlayMode::Instance(), nullptr);
    EXPECT_EQ(events.back(), "GamePlay:GamePlay");
}

TEST_F(WorldTest, FailedSwitchKeepsTheOldMode) {
    UseModes(/*withPlay=*/false);
    ASSERT_TRUE(Switch(EGameModeType::MainMenu));
    GameModeBase<>* menu = world->CurGameMode();
    int events = 0;
    auto l = GameEventDeliver<E_GameEvent::ChangeGameMode>::FromClosure([&](EGameModeType) { ++events; });
    EventModule::AddListener<E_GameEvent::ChangeGameMode>(l);
    g_journal.clear();
    // The template is missing: logged, the menu keeps running, nothing broadcast.
    EXPECT_FALSE(Switch(EGameModeType::GamePlay));
    EXPECT_EQ(world->CurGameMode(), menu);
    EXPECT_EQ(events, 0);
    world->OnUpdate(0.1f);
    EXPECT_EQ(g_journal, (Journal{"menu"}));
    // No entry for the type, then no configuration at all.
    EXPECT_FALSE(Switch(EGameModeType::Loading));
    GameModeConfig::SetInstance(nullptr);
    EXPECT_FALSE(Switch(EGameModeType::GamePlay));
    EXPECT_EQ(world->CurGameMode(), menu);
    EXPECT_EQ(events, 0);
}

TEST_F(WorldTest, ConfigurationWithTwoEntriesForOneTypeFails) {
    auto cfg = std::make_shared<GameModeConfig>();
    cfg->AddConfig({EGameModeType::MainMenu, "a"});
    cfg->AddConfig({EGameModeType::MainMenu, "b"});
    EXPECT_THROW(GameModeConfig::Publish(cfg), std::runtime_error);
    EXPECT_THROW(GameModeConfig::FromJson(nlohmann::json::parse(R"({"configs":[{"gameModeType":"Nope","gameModeReference":"x"}]})"), "t"),
                 std::runtime_error);
    auto ok = GameModeConfig::FromJson(
        nlohmann::json::parse(R"({"configs":[{"gameModeType":"MainMenu","gameModeReference":"x"},{"gameModeType":3,"gameModeReference":"y"}]})"),
        "t");
    ok->Init();
    ASSERT_NE(ok->Find(EGameModeType::GamePlay), nullptr);
    EXPECT_EQ(ok->Find(EGameModeType::GamePlay)->gameModeReference, "y");
}

TEST_F(WorldTest, ShippedConfigurationNamesEveryMode) {
    auto asset = engine::Assets::LoadNow<engine::JsonAsset>(GamePlayModule::kDefaultConfigAddress);
    ASSERT_NE(asset, nullptr);
    auto cfg = GameModeConfig::FromJson(asset->data(), "shipped");
    cfg->Init();
    for (EGameModeType t : {EGameModeType::Loading, EGameModeType::MainMenu, EGameModeType::GamePlay})
        EXPECT_NE(cfg->Find(t), nullptr) << EGameModeTypeName(t);
}

}  // namespace
