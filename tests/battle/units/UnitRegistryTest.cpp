// Spawning, component order, handles, pooled reuse, failures and the
// registry's mass destruction.
#include <map>
#include <random>
#include <unordered_set>

#include "battle/units/BattleConstants.h"
#include "battle/units/BattleDigest.h"
#include "battle/units/GuidTable.h"
#include "engine/core/ComponentRegistry.h"
#include "tests/battle/BattleFixture.h"

namespace {

// In these tests the slime is spawned with camp 1 and lands in Camp2, and the archer with camp 0
// and lands in Camp1.
constexpr const char* kSlime = "Monster_Slime";
constexpr const char* kArcher = "Tower_Archer";

// Shared base of the spawn tests. Listen() puts four unit events into one journal, so a test can
// check their order across event types as well as their number.
class UnitRegistryTest : public BattleFixture {
protected:
    // Entries read "what:guid" in the order the events arrive. The list stays empty unless the
    // test calls Listen(), which has to come before the spawns it should see.
    std::vector<std::string> events;

    void Listen() {
        // The closure outlives this function, so it copies the pointer in what. That works because
        // the callers below pass string literals, which live for the whole program.
        auto add = [this](const char* what) {
            return QVEventDeliver<BattleActor*>::FromClosure(
                [this, what](BattleActor* u) { events.push_back(std::string(what) + ":" + std::to_string(u->GUID())); });
        };
        EventModule::AddListener<E_GameEvent::BattleActorCreate>(add("create"));
        EventModule::AddListener<E_GameEvent::BattleActorBirth>(add("birth"));
        EventModule::AddListener<E_GameEvent::BattleActorDead>(add("dead"));
        EventModule::AddListener<E_GameEvent::BattleActorDestroy>(add("destroy"));
    }
    static std::string G(int guid) { return std::to_string(guid); }
};

// Both requests go in before any frame runs, so they wait for the same template. The test then
// checks that waiting requests are counted, that they complete in request order, and that a later
// spawn no longer waits.
TEST_F(UnitRegistryTest, TwoSpawnsOfOneTemplateShareOneLoadAndAppearInRequestOrder) {
    Listen();
    int loadFails = 0;
    EventModule::AddListener<E_GameEvent::AssetLoadFail>(
        QVEventDeliver<std::string>::FromClosure([&](const std::string&) { ++loadFails; }));
    std::vector<int> order;
    auto a = Args(kSlime, 1, {1, 0, 0});
    a.callback = [&](BattleActorUnit u) { order.push_back(u.guid); };
    auto b = Args(kSlime, 1, {2, 0, 0});
    // The copied callback still refers to the same order vector, so both units report into one
    // list and their sequence can be compared.
    b.callback = a.callback;
    Units()->SpawnUnit(a);
    Units()->SpawnUnit(b);
    EXPECT_EQ(Units()->PendingActorCnt(), 2);
    // A request that is still waiting counts as an enemy although Camp2 is empty. Without that, a
    // wave could look beaten while its monsters are loading.
    EXPECT_TRUE(Units()->HasEnemy());
    EXPECT_TRUE(Units()->Camp2.allUnits.empty());
    EXPECT_FALSE(Units()->CheckPrefabLoad("Units/Monster_Slime.prefab"));

    // The load needs some frames, and the limit of five turns a load that never ends into a failed
    // size check instead of an endless loop.
    for (int i = 0; i < 5 && Units()->Camp2.allUnits.size() < 2; ++i) Frame();
    ASSERT_EQ(Units()->Camp2.allUnits.size(), 2u);
    EXPECT_EQ(loadFails, 0);
    EXPECT_EQ(Units()->PendingActorCnt(), 0);
    BattleActor* first = Units()->Camp2.allUnits[0];
    BattleActor* second = Units()->Camp2.allUnits[1];
    EXPECT_FLOAT_EQ(first->Position().x, 1.0f);
    EXPECT_FLOAT_EQ(second->Position().x, 2.0f);
    EXPECT_LT(first->GUID(), second->GUID());
    EXPECT_EQ(order, (std::vector<int>{first->GUID(), second->GUID()}));
    // The first unit's create and birth both come before the second's create, so one waiting
    // request is finished completely before the next one begins.
    EXPECT_EQ(events, (std::vector<std::string>{"create:" + G(first->GUID()), "birth:" + G(first->GUID()),
                                                "create:" + G(second->GUID()), "birth:" + G(second->GUID())}));
    EXPECT_TRUE(Units()->CheckPrefabLoad("Units/Monster_Slime.prefab"));

    // With the template in, a spawn completes inside the call, callback included.
    bool called = false;
    auto c = Args(kSlime, 1, {3, 0, 0});
    c.callback = [&](BattleActorUnit u) {
        called = true;
        // The callback runs when the unit is already registered and alive, so a caller may use the
        // handle at once.
        EXPECT_TRUE(u.Alive());
    };
    Units()->SpawnUnit(c);
    EXPECT_TRUE(called);
    EXPECT_EQ(Units()->Camp2.allUnits.size(), 3u);
    EXPECT_EQ(Units()->PendingActorCnt(), 0);
    // The movement collider leads back to its unit. This also holds for the unit that was spawned
    // inside the call.
    EXPECT_EQ(Units()->GetUnitByMoveCollider(Units()->Camp2.allUnits[2]->actorMoveCollider2D.Get()),
              Units()->Camp2.allUnits[2]);
}

// Adds a unit whose template already carries one of the registered slots, BACmpt_Property. The
// table row is set in the constructor because the test framework runs that before SetUp.
class CarrierTest : public UnitRegistryTest {
protected:
    CarrierTest() {
        nlohmann::json rows = ShippedRows("tbl_tblunit");
        // Starts from a complete shipped row and changes just the id, key and path, so every other
        // column, health included, keeps row 0's value.
        nlohmann::json carrier = rows[0];
        carrier["id"] = 7001;
        carrier["key"] = "Test_Carrier";
        carrier["resPath"] = "Test/Carrier.prefab";
        rows.push_back(carrier);
        tableOverrides["tbl_tblunit"] = rows;
    }
    void SetUp() override {
        UnitRegistryTest::SetUp();
        nlohmann::json tpl = {{"name", "Carrier"},
                              {"components",
                               {{{"type", "BattleActor"}},
                                {{"type", "CircleCollider2D"}, {"isTrigger", true}},
                                {{"type", "BACmpt_Property"}}}}};
        // The cache key is the same text as the row's resPath, which is how a spawn of
        // Test_Carrier gets this template.
        engine::Assets::AddCache("Test/Carrier.prefab", std::make_shared<engine::Template>("Test/Carrier.prefab", tpl));
    }
    static std::vector<std::string> TypeNames(BattleActor* u) {
        std::vector<std::string> names;
        for (engine::Component* c : u->gameObject()->components()) names.push_back(c->typeName());
        return names;
    }
};

TEST_F(CarrierTest, TemplateComponentsComeFirstAndACarriedSlotIsNotAddedTwice) {
    BattleActorUnit h = SpawnNow(Args("Test_Carrier", 0));
    ASSERT_TRUE(h.IsValid());
    BattleActor* u = h.Actor();
    // The template's components, then every registered slot in its fixed order
    // (the board's and the combat's slots are registered by the battle fixture too).
    const std::vector<std::string> expected{"Transform",       "BattleActor",      "CircleCollider2D", "BACmpt_Property",
                                            "ActorCmpt_Battle", "ActorCmpt_View",   "QXActionComp",     "UnitFsmMgr_cmpt",
                                            "ActorCmpt_Debug",  "BACmpt_Hierarchy", "BACmpt_Duration", "BACmpt_Position",
                                            "BACmpt_UpgradeAndCombine", "ActorCmpt_VFX", "BACmpt_Price", "BACmpt_GainTower",
                                            "BACmptGearWheel"};
    // Transform is not listed in the template and still comes first, so the three template parts
    // take places 1 to 3. BACmpt_Property therefore sits at index 3 and is missing from the slots
    // that follow.
    EXPECT_EQ(TypeNames(u), expected);
    EXPECT_EQ(u->propertyCmpt, u->gameObject()->components()[3]);
    EXPECT_EQ(u->gameObject()->GetComponents<BACmpt_Property>().size(), 1u);
    // The carried store was initialised with the row.
    EXPECT_FLOAT_EQ(u->MaxHealth(), 1000.0f);

    // A pooled object keeps the order it got on its first use.
    Units()->DestroyBattleActor(u);
    BattleActorUnit again = SpawnNow(Args("Test_Carrier", 0));
    // Stops the test unless the pool returned the same object. With a fresh object, the order
    // check below would say nothing about reuse.
    ASSERT_EQ(again.Actor(), u);
    EXPECT_EQ(TypeNames(u), expected);
}

// Kills a unit, spawns another that gets the same object, and checks that the old handle does not
// come back to life with it.
TEST_F(UnitRegistryTest, HandlesTurnInvalidAtDeathAndStayInvalidWhenThePooledObjectReturns) {
    Listen();
    BattleActorUnit first = SpawnNow(Args(kSlime, 1, {0, 0, 0}));
    ASSERT_TRUE(first.Alive());
    BattleActor* object = first.Actor();
    const int oldGuid = first.guid;

    // 1000 is far more than the slime's 60 health, so this one call kills it. Death and
    // destruction finish before the call returns, which is why the checks below need no frame in
    // between.
    object->propertyCmpt->ChangeBaseValue(cfg::E_PropertyType::HP, E_PropertyChangeType::Sub, 1000.0f,
                                          E_PropertyChangeReason::Damage);
    EXPECT_EQ(events, (std::vector<std::string>{"create:" + G(oldGuid), "birth:" + G(oldGuid), "dead:" + G(oldGuid),
                                                "destroy:" + G(oldGuid)}));
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(first.Alive());
    EXPECT_EQ(first.Actor(), nullptr);
    EXPECT_TRUE(Units()->Camp2.allUnits.empty());
    // The raw pointer can still be read here because the destroyed unit's object is switched off
    // and kept for reuse, not freed.
    EXPECT_FALSE(object->gameObject()->activeSelf());

    // The same pooled object, at the same place, becomes a new unit.
    BattleActorUnit second = SpawnNow(Args(kSlime, 1, {0, 0, 0}));
    ASSERT_TRUE(second.IsValid());
    // The old and new handles point at the same object, so the pointer alone cannot tell them
    // apart. The changed guid is what keeps the first handle invalid.
    EXPECT_EQ(second.actor.Get(), object);
    EXPECT_NE(second.guid, oldGuid);
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(first == second);
    // Fully reset by the pool trip: full health, no leftover state.
    EXPECT_FLOAT_EQ(object->Health(), 60.0f);
    EXPECT_EQ(object->fsmMgrCmpt->FSM(), nullptr);

    // Handles compare by guid only.
    BattleActorUnit bare;
    // Just the guid is filled in and the actor stays unset. The handle then equals second and
    // hashes alike, yet it is not valid, so equality says nothing about whether a handle can be
    // used.
    bare.guid = second.guid;
    EXPECT_TRUE(bare == second);
    EXPECT_EQ(std::hash<BattleActorUnit>{}(bare), std::hash<BattleActorUnit>{}(second));
    EXPECT_FALSE(bare.IsValid());

    // Releasing the registry invalidates every handle and empties the camps.
    StopMode();
    EXPECT_FALSE(second.IsValid());
}

// A requested level of zero or below means "not given" and falls back to the row's value, which is
// 0 for the archer. So -2 becomes 0, while 3 is kept.
TEST_F(UnitRegistryTest, SpawnLevelDefaultsToTheRowsOriginLevel) {
    struct Case {
        int level;
        int expected;
    } cases[] = {{0, 0}, {-2, 0}, {3, 3}};
    for (const Case& c : cases) {
        auto a = Args(kArcher, 0);
        a.Level = c.level;
        BattleActorUnit h = SpawnNow(a);
        ASSERT_TRUE(h.IsValid()) << c.level;
        EXPECT_EQ(h.Actor()->propertyCmpt->GetInt(cfg::E_PropertyType::Level), c.expected) << c.level;
    }
}

// Counts its steps.
class CountingState : public ActorFSM<BattleActor> {
public:
    // The manager takes ownership of the state, so the count is kept in the test's own variable,
    // reached through this pointer.
    explicit CountingState(int* steps) : m_steps(steps) {}
    bool Update(ActorFsmMgr_cmpt<BattleActor>&, float) override {
        ++*m_steps;
        // Returning false means the state is not finished. It stays in place, and the count rises
        // by one with each step.
        return false;
    }

private:
    int* m_steps;
};

// Being registered and being ticked are separate: the unit is in its camp list and enabled by
// guid, while its switched-off object keeps it out of the frames.
TEST_F(UnitRegistryTest, AnInactiveSpawnIsRegisteredAndCountedButNotTicked) {
    auto a = Args(kArcher, 0);
    a.defaultInactive = true;
    BattleActorUnit h = SpawnNow(a);
    ASSERT_TRUE(h.IsValid());
    BattleActor* u = h.Actor();
    EXPECT_EQ(Units()->Camp1.allUnits.size(), 1u);
    EXPECT_TRUE(Units()->IsEnable(h.guid));
    int steps = 0;
    // A manager without a state would sleep anyway. With this state set, the zero steps below can
    // only come from the inactive object.
    u->fsmMgrCmpt->SetFSM(std::make_unique<CountingState>(&steps));
    WorldFrame(3);
    EXPECT_EQ(steps, 0);
    u->gameObject()->SetActive(true);
    WorldFrame(2);
    EXPECT_EQ(steps, 2);
}

// A late-pass member added to a unit from outside its template.
struct LateCounter : ILateUpdate {
    int calls = 0;
    // Reports enabled at all times, so the call count depends on joining and leaving the unit
    // alone.
    bool Enabled() const override { return true; }
    void OnLateUpdate(float) override { ++calls; }
};

// The pass mask lets the world skip units that have nothing to do in a pass. The test compares it
// with the component lists, then changes a list while the unit is alive.
TEST_F(UnitRegistryTest, AUnitIsWalkedOnlyByThePassesItsComponentsTakePartIn) {
    BattleActor* tower = SpawnNow(Args(kArcher, 0)).Actor();
    BattleActor* monster = SpawnNow(Args(kSlime, 1)).Actor();
    ASSERT_TRUE(tower && monster);
    // The unit class has no pass work of its own: its passes are its components'.
    for (BattleActor* u : {tower, monster}) {
        // The mask is rebuilt here with one bit for each non-empty list. Comparing for equality
        // catches a missing bit, which would lose updates, and also a leftover bit, which would
        // cause useless walks.
        uint8_t expected = 0;
        if (u->Processer().UpdateList().Count() != 0) expected |= kActorPassUpdate;
        if (u->Processer().LateUpdateList().Count() != 0) expected |= kActorPassLateUpdate;
        if (u->Processer().FixedUpdateList().Count() != 0) expected |= kActorPassFixedUpdate;
        if (u->Processer().LateFixedUpdateList().Count() != 0) expected |= kActorPassLateFixedUpdate;
        EXPECT_EQ(u->Passes(), expected);
        EXPECT_NE(u->Passes() & kActorPassUpdate, 0);
    }
    // The list has to be empty at the start, otherwise the late-pass bit seen below would not
    // prove that joining set it.
    ASSERT_EQ(tower->Processer().LateUpdateList().Count(), 0u) << "the tower template has no late-pass part";
    // A member that joins later is reached by the pass from the next walk on, and leaving ends that.
    LateCounter late;
    // The unit is handed the address of a local object, so it must be removed again before this
    // test body ends.
    tower->AddUpdater(&late);
    EXPECT_NE(tower->Passes() & kActorPassLateUpdate, 0);
    WorldFrame(2);
    EXPECT_EQ(late.calls, 2);
    tower->RemoveUpdater(&late);
    EXPECT_EQ(tower->Passes() & kActorPassLateUpdate, 0);
    WorldFrame(1);
    EXPECT_EQ(late.calls, 2);
}

// Adds three rows that are copies of row 0 except for id, key and template path. Each path stands
// for a different way a template can go wrong.
class FailingRowsTest : public UnitRegistryTest {
protected:
    FailingRowsTest() {
        nlohmann::json rows = ShippedRows("tbl_tblunit");
        auto add = [&](int id, const char* key, const char* path) {
            nlohmann::json r = rows[0];
            r["id"] = id;
            r["key"] = key;
            r["resPath"] = path;
            rows.push_back(r);
        };
        add(7101, "Test_Missing", "Units/Missing.prefab");
        add(7102, "Test_BadCollider", "Test/BadCollider.prefab");
        add(7103, "Test_UnknownType", "Test/UnknownType.prefab");
        tableOverrides["tbl_tblunit"] = rows;
    }
};

TEST_F(FailingRowsTest, BadSpawnsAreReportedAndNeverLeftWaiting) {
    BattleLogLines log;
    int loadFails = 0;
    EventModule::AddListener<E_GameEvent::AssetLoadFail>(
        QVEventDeliver<std::string>::FromClosure([&](const std::string&) { ++loadFails; }));

    // A unit id the table lacks.
    Units()->SpawnUnit(Args("Nope", 1));
    EXPECT_TRUE(log.HasError("Monster config null id=Nope"));
    // The unknown id is refused before the request is counted as waiting, so there is nothing to
    // take back later.
    EXPECT_EQ(Units()->PendingActorCnt(), 0);

    // A registry that was never initialised.
    auto* bare = engine::GameObject::Create("Bare")->AddComponent<BattleSys_Unit>();
    // This registry is a separate component that nobody initialised. It must refuse the request
    // with an error and leave its own waiting count at zero.
    bare->SpawnUnit(Args(kSlime, 1));
    EXPECT_TRUE(log.HasError("GameModeCmpt_MonsterSpawn Uninit"));
    EXPECT_EQ(bare->PendingActorCnt(), 0);

    // A template that is missing: retried once, then dropped.
    Units()->SpawnUnit(Args("Test_Missing", 1));
    Units()->SpawnUnit(Args("Test_Missing", 1));
    EXPECT_EQ(Units()->PendingActorCnt(), 2);
    Frame(6);
    // Two failures are the first try and its single retry. Both requests share that load; if each
    // loaded for itself, the count would be four.
    EXPECT_EQ(loadFails, 2);
    EXPECT_EQ(Units()->PendingActorCnt(), 0);
    // Waiting requests count as enemies, so a dropped one must also leave the count. Otherwise
    // HasEnemy would stay true with no monster on its way.
    EXPECT_FALSE(Units()->HasEnemy());
    EXPECT_TRUE(log.HasError("Units/Missing.prefab"));

    // A template whose component is unknown fails its load the same way,
    // naming the template and the field.
    nlohmann::json unknown = {{"name", "U"}, {"components", {{{"type", "BattleActor"}}, {{"type", "NoSuchType"}}}}};
    // Building the template already fails, so this case needs neither a spawn nor a frame.
    EXPECT_THROW(engine::Template("Test/UnknownType.prefab", unknown), std::exception);

    // A movement collider the template does not have: the unit still spawns,
    // and the error names the field.
    nlohmann::json bad = {{"name", "Bad"},
                          {"components", {{{"type", "BattleActor"}, {"actorMoveCollider2D", "NoChild"}}}}};
    engine::Assets::AddCache("Test/BadCollider.prefab", std::make_shared<engine::Template>("Test/BadCollider.prefab", bad));
    BattleActorUnit h = SpawnNow(Args("Test_BadCollider", 1));
    EXPECT_TRUE(h.IsValid());
    EXPECT_TRUE(log.HasError("actorMoveCollider2D"));
}

// Covers the removal of a single unit from its camp list, a repeated removal, and the broadcast
// that clears both camps.
TEST_F(UnitRegistryTest, DestroyingSwapsTheLastUnitInAndDestroyAllEmptiesBothCamps) {
    int bulletsCleared = 0;
    bool mines = false;
    BattleUnitsNeighbours::Get().removeAllBullets = [&](bool includeMines) {
        ++bulletsCleared;
        mines = includeMines;
    };
    std::vector<BattleActor*> monsters;
    for (int i = 0; i < 3; ++i) monsters.push_back(SpawnNow(Args(kSlime, 1, {float(i), 0, 0})).Actor());
    SpawnNow(Args(kArcher, 0));
    Units()->DestroyBattleActor(monsters[0]);
    // The last unit moves into the freed place: {m0, m1, m2} without m0 becomes {m2, m1}. Removal
    // shifts nothing else, but the list order is not spawn order afterwards.
    EXPECT_EQ(Units()->Camp2.allUnits, (std::vector<BattleActor*>{monsters[2], monsters[1]}));
    // A second destroy of the same unit does nothing.
    Units()->DestroyBattleActor(monsters[0]);
    // Two monsters and one tower remain. If the repeated destroy were not ignored, it could take
    // out the unit that moved into the freed place.
    EXPECT_EQ(Units()->TotalUnitNum(), 3);

    EventModule::BroadCast<E_GameEvent::RequestDestroyAllBattleActor>();
    EXPECT_EQ(Units()->TotalUnitNum(), 0);
    EXPECT_EQ(bulletsCleared, 1);
    // Clearing everything removes mines as well. The monsters-only request further down passes
    // false here.
    EXPECT_TRUE(mines);
}

// Adds two units that differ from shipped row 11 in id, key and tag, so what happens to them in
// the test depends on their tags.
class ChainRowsTest : public UnitRegistryTest {
protected:
    ChainRowsTest() {
        nlohmann::json rows = ShippedRows("tbl_tblunit");
        auto add = [&](int id, const char* key, cfg::E_TagType tag) {
            nlohmann::json r = rows[11];
            r["id"] = id;
            r["key"] = key;
            r["tag"] = static_cast<int>(tag);
            rows.push_back(r);
        };
        add(7301, "Test_Body", cfg::E_TagType::ZumaLittle);
        // The tag column holds a set of flags stored as one integer, so the head can carry two
        // flags at once.
        add(7302, "Test_Head", cfg::E_TagType::CanNotTarget | cfg::E_TagType::Boss);
        tableOverrides["tbl_tblunit"] = rows;
    }
};

TEST_F(ChainRowsTest, DestroyAllMonstersLeavesTowersObstaclesAndChainBodies) {
    BattleActor* tower = SpawnNow(Args(kArcher, 0)).Actor();
    BattleActor* obstacle = SpawnNow(Args(kSlime, 1)).Actor();
    BattleActor* monster = SpawnNow(Args(kSlime, 1)).Actor();
    BattleActor* body = SpawnNow(Args("Test_Body", 1)).Actor();
    BattleActor* head = SpawnNow(Args("Test_Head", 1)).Actor();
    ASSERT_TRUE(tower && obstacle && monster && body && head);
    // The hooks outlive this body (the mode calls them again when the fixture
    // stops it), so what they record is shared, not on this stack.
    auto pulledLog = std::make_shared<std::vector<std::pair<BattleActor*, float>>>();
    auto minesToo = std::make_shared<bool>(true);
    auto& n = BattleUnitsNeighbours::Get();
    // Obstacle and monster are both plain slimes from the same row. This hook tells them apart by
    // address, so the different outcome below comes from its answer.
    n.isObstacle = [obstacle](const BattleActor& u) { return &u == obstacle; };
    n.resetZuma = [pulledLog](BattleActor& u, float rate) { pulledLog->emplace_back(&u, rate); };
    n.removeAllBullets = [minesToo](bool includeMines) { *minesToo = includeMines; };

    EventModule::BroadCast<E_GameEvent::RequestDestroyAllMonsterBattleActor>();
    // Removing units reorders the camp list, so the survivors are compared as a set.
    std::unordered_set<BattleActor*> left(Units()->Camp2.allUnits.begin(), Units()->Camp2.allUnits.end());
    EXPECT_EQ(Units()->Camp1.allUnits, std::vector<BattleActor*>{tower});
    EXPECT_TRUE(left.count(obstacle));
    EXPECT_FALSE(left.count(monster));
    EXPECT_TRUE(left.count(body));
    EXPECT_TRUE(left.count(head));
    // The head survives but gets exactly one reset call with rate 0.5. The body survives without
    // any such call.
    EXPECT_EQ(*pulledLog, (std::vector<std::pair<BattleActor*, float>>{{head, 0.5f}}));
    // The flag starts as true, so false proves that the hook was called and was told to spare the
    // mines.
    EXPECT_FALSE(*minesToo);
}

class ReviewModeTest : public UnitRegistryTest {
protected:
    ReviewModeTest() {
        nlohmann::json g = ShippedRows("tbl_tblglobal");
        // A fragment, not a full name: "Monster_Sl" sits in the middle of
        // "Units/Monster_Slime.prefab" and still matches, while the tower path does not contain
        // it.
        g[0]["reviewModeHideUnits"] = {"Monster_Sl"};
        tableOverrides["tbl_tblglobal"] = g;
    }
};

TEST_F(ReviewModeTest, HiddenUnitsSpawnFromThePlaceholderOnlyInReviewMode) {
    BattleLogLines log;
    EXPECT_TRUE(GameUtils::NeedReviewModeHide("Units/Monster_Slime.prefab"));
    EXPECT_FALSE(GameUtils::NeedReviewModeHide("Units/Tower_1001.prefab"));
    RemoteConfig::ReviewMode = false;
    // With review mode off, a listed unit spawns normally. This also brings the real slime
    // template in, so the failure below cannot come from the slime's own load.
    EXPECT_TRUE(SpawnNow(Args(kSlime, 1)).IsValid());
    RemoteConfig::ReviewMode = true;
    Units()->SpawnUnit(Args(kSlime, 1));
    // Enough frames for the failed load and its retry, as in the test of the missing template.
    Frame(6);
    // The shipped data has no placeholder template: the request is dropped.
    EXPECT_TRUE(log.HasError("Units/Unit_00039.prefab"));
    EXPECT_EQ(Units()->PendingActorCnt(), 0);
    // The switch is static and outlives this fixture, so it is put back for the tests that follow.
    RemoteConfig::ReviewMode = false;
}

// Plays the same short run twice from a fresh start and expects equal digests, then makes one
// small change and expects a different one.
TEST_F(UnitRegistryTest, TheUnitDigestRepeatsForTheSameRunAndSeesEveryChange) {
    auto run = [this] {
        SpawnNow(Args(kArcher, 0, {1, 2, 0}));
        BattleActor* m = SpawnNow(Args(kSlime, 1, {3, 4, 0})).Actor();
        // The damage takes 7 of the slime's 60 health, so the digest covers a unit that is no
        // longer in its spawn state.
        m->propertyCmpt->ChangeBaseValue(cfg::E_PropertyType::HP, E_PropertyChangeType::Sub, 7.0f,
                                         E_PropertyChangeReason::Damage);
        return BattleDigest::Units(Units());
    };
    const uint64_t first = run();
    // Stopping and starting the fixture by hand gives the second run the same starting point as
    // the first. The framework's own TearDown at the end then matches this second SetUp.
    TearDown();
    SetUp();
    const uint64_t second = run();
    EXPECT_EQ(first, second) << BattleDigest::DescribeUnits(Units());
    // A single point of health is the whole change, and the digest must already differ.
    Units()->Camp2.allUnits[0]->propertyCmpt->ChangeBaseValue(cfg::E_PropertyType::HP, E_PropertyChangeType::Sub, 1.0f,
                                                             E_PropertyChangeReason::Damage);
    EXPECT_NE(BattleDigest::Units(Units()), second);
}

}  // namespace

namespace {

// An emitter group that records what the unit asks of it.
class TestEmitterGroup : public EmitterGroupBase {
public:
    TestEmitterGroup() = default;
    // Copies the base part alone, so a copied group starts with its own empty id, zero counters
    // and not firing.
    TestEmitterGroup(const TestEmitterGroup& o) : EmitterGroupBase(o) {}
    std::string configId;
    int clears = 0;
    float charged = 0, fired = 0;
    bool isFiring = false;
    void InitEmitterGroup(const cfg::EmitterGroupConfig& c) override {
        configId = c.Id;
        isFiring = true;
    }
    // Stops the firing but keeps the recorded sums and the config id, so a test can still read
    // them after the group was cleared.
    void Clear() override {
        ++clears;
        isFiring = false;
    }
    void UpdateFiring(float d) override { fired += d; }
    void UpdateAddCharge(float d) override { charged += d; }
    bool firing() const override { return isFiring; }
};

// Builds a tower with two guns and merge rows for levels 0 to 2. Each row shows another case: a
// normal one, an empty one and a faulty one.
class EmitterSlotsTest : public UnitRegistryTest {
protected:
    EmitterSlotsTest() {
        nlohmann::json units = ShippedRows("tbl_tblunit");
        nlohmann::json gunner = units[0];
        gunner["id"] = 7601;
        gunner["key"] = "Test_Gunner";
        gunner["resPath"] = "Test/Gunner.prefab";
        units.push_back(gunner);
        tableOverrides["tbl_tblunit"] = units;
        nlohmann::json combine = ShippedRows("tbl_tblcombine");
        auto row = [&](int hierarchy, nlohmann::json groups) {
            nlohmann::json r = combine[0];
            r["TowerId"] = 7601;
            r["Hierarchy"] = hierarchy;
            r["EmitterGroupList"] = std::move(groups);
            combine.push_back(r);
        };
        // Index 1 is listed before index 0 on purpose: the order of the row and the order of the
        // guns differ, so the test can tell which one the active list follows.
        row(0, {{{"groupId", "EG_1001_H0_B0"}, {"groupIndex", 1}}, {{"groupId", "EG_1001_H0_B0"}, {"groupIndex", 0}}});
        row(1, nlohmann::json::array());
        // Two separate faults: index 5 is beyond the two guns, and the second entry has a valid
        // index but an unknown group. Level 3 gets no row at all.
        row(2, {{{"groupId", "EG_1001_H0_B0"}, {"groupIndex", 5}}, {{"groupId", "NoSuchGroup"}, {"groupIndex", 0}}});
        tableOverrides["tbl_tblcombine"] = combine;
    }
    void SetUp() override {
        // Has to happen before the template below is built, because a template that names an
        // unregistered component type throws.
        engine::RegisterComponentType<TestEmitterGroup>("TestEmitterGroup");
        UnitRegistryTest::SetUp();
        nlohmann::json tpl = {{"name", "Gunner"},
                              {"components", {{{"type", "BattleActor"}}, {{"type", "CircleCollider2D"}}}},
                              {"children",
                               {{{"name", "GunA"}, {"components", {{{"type", "TestEmitterGroup"}}}}},
                                {{"name", "GunB"}, {"components", {{{"type", "TestEmitterGroup"}}}}}}}};
        engine::Assets::AddCache("Test/Gunner.prefab", std::make_shared<engine::Template>("Test/Gunner.prefab", tpl));
    }
};

// A source axis joins the wheel chain as a tower but carries no gun: its
// merge levels look up no merge row and say nothing.
TEST_F(EmitterSlotsTest, AUnitWithoutGunsLooksUpNoMergeRow) {
    BattleLogLines log;
    BattleActor* axis = SpawnNow(Args("SourceAxis_01", 0)).Actor();
    ASSERT_TRUE(axis);
    // The rest of the test makes sense only for a unit without guns, so it stops here if the
    // template should ever gain one.
    ASSERT_TRUE(axis->emitterGroups.empty());
    axis->UpdateEmitter(0, 0, 0);
    axis->UpdateEmitter(2, 0, 0);
    EXPECT_TRUE(axis->activeEmitterGroups.empty());
    EXPECT_FALSE(log.HasError("combine config is null"));
}

TEST_F(EmitterSlotsTest, AMergeLevelSelectsItsGroupsByIndexAndReleaseClearsThem) {
    BattleLogLines log;
    BattleActor* u = SpawnNow(Args("Test_Gunner", 0)).Actor();
    ASSERT_TRUE(u);
    ASSERT_EQ(u->emitterGroups.size(), 2u);
    auto* a = dynamic_cast<TestEmitterGroup*>(u->emitterGroups[0].Get());
    auto* b = dynamic_cast<TestEmitterGroup*>(u->emitterGroups[1].Get());
    ASSERT_TRUE(a && b);
    // The groups follow the template's child order, so slot 0 is GunA and slot 1 is GunB. The
    // groupIndex values of the merge rows refer to these slots.
    EXPECT_EQ(a->gameObject()->name(), "GunA");

    u->UpdateEmitter(0, 0, 0);
    ASSERT_EQ(u->activeEmitterGroups.size(), 2u);
    // The row lists index 1 first, so GunB leads the active list although GunA is slot 0.
    EXPECT_EQ(u->activeEmitterGroups[0].Get(), b);  // row order
    EXPECT_EQ(a->configId, "EG_1001_H0_B0");
    EXPECT_TRUE(u->CheckFire());
    u->UpdateFiring(0.5f);
    u->UpdateCharge(0.25f);
    EXPECT_FLOAT_EQ(a->fired, 0.5f);
    EXPECT_FLOAT_EQ(b->charged, 0.25f);

    // An empty group list leaves nothing active.
    u->UpdateEmitter(1, 0, 0);
    EXPECT_TRUE(u->activeEmitterGroups.empty());
    EXPECT_FALSE(u->CheckFire());
    // The change of level cleared the gun that was active. The first selection had nothing active
    // and cleared nothing, so the count is one.
    EXPECT_EQ(a->clears, 1);
    // A group index beyond the template's groups, an unknown group and a
    // level without a row are logged and skipped.
    u->UpdateEmitter(2, 0, 0);
    EXPECT_TRUE(u->activeEmitterGroups.empty());
    EXPECT_TRUE(log.HasError("emitter group index 5"));
    EXPECT_TRUE(log.HasError("NoSuchGroup"));
    u->UpdateEmitter(3, 0, 0);
    EXPECT_TRUE(log.HasError("combine config is null"));

    // Release clears every group and resets the road state.
    u->moveDistance = 3;
    u->targetDistance = 9;
    u->formationSpeed = 1;
    EXPECT_EQ(u->AimPos().y, u->Position().y);  // no view: the plain position
    Units()->DestroyBattleActor(u);
    // No group was active any more, and levels 2 and 3 added no clear. The second clear therefore
    // shows that release goes through all the unit's groups, not just the active ones.
    EXPECT_EQ(a->clears, 2);
    EXPECT_FLOAT_EQ(u->EndDistance(), 0.0f);
    EXPECT_EQ(u->formationSpeed, BattleActor::kNoFormationSpeed);
}

}  // namespace

// The registry's guid table against a plain map: inserts, duplicate refusals
// and erases in an order that makes long probe runs wrap round the table and
// shift back across the wrap, then growth with entries already erased.
TEST(GuidTableTest, AgreesWithAMapThroughCollidingInsertsAndErases) {
    // The table stores pointers to the values, which stay owned by the vector below.
    GuidTable<int> table;
    std::map<int32_t, int*> model;
    std::vector<int> values(4000);
    // The fixed seed gives the same sequence in every run, so the step number in a failure message
    // leads back to the same operation.
    std::mt19937 rng(7);
    // With 301 possible guids over 20000 steps, keys repeat constantly, so duplicate inserts and
    // erases of absent keys are both common.
    std::uniform_int_distribution<int32_t> guid(0, 300);  // many collisions in 64..1024 slots
    for (int step = 0; step < 20000; ++step) {
        const int32_t g = guid(rng);
        int* v = &values[static_cast<size_t>(step) % values.size()];
        // About one step in three erases. Inserts outnumber erases, so the table fills up and has
        // to grow while it already has gaps.
        if (rng() % 3 == 0) {
            EXPECT_EQ(table.Erase(g), model.erase(g) == 1) << "erase " << g << " at step " << step;
        } else {
            // Looked up before the insert, because the table must accept exactly those guids that
            // the model does not hold yet.
            const bool fresh = model.find(g) == model.end();
            EXPECT_EQ(table.Insert(g, v), fresh) << "insert " << g << " at step " << step;
            // The model keeps its old pointer when an insert is refused. A table that overwrote
            // the entry would then fail the pointer comparison in the sweep.
            if (fresh) model[g] = v;
        }
        // The sweep looks up all 301 guids, so it runs on every 97th step instead of each one. It
        // includes absent guids, for which Find must return null.
        if (step % 97 == 0) {
            ASSERT_EQ(table.Count(), model.size());
            for (int32_t k = 0; k <= 300; ++k) {
                auto it = model.find(k);
                ASSERT_EQ(table.Find(k), it == model.end() ? nullptr : it->second) << k << " at step " << step;
                ASSERT_EQ(table.Contains(k), it != model.end());
            }
        }
    }
    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    // The model is not cleared, so its first key is a guid the table held until just now.
    EXPECT_EQ(table.Find(model.begin()->first), nullptr);
}
