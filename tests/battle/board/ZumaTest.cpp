// Monster chains on a straight road of 10 (road time 10 at the head's speed
// 1): the road clock and the first body entering the road, a dead body
// closing the gap at the reback speed while the clock waits, the road's end
// costing one life per arrival and pulling the chain back half-way, the last
// body taking the head with it, and the head's release or a monster clear.
#include "battle/board/BattleBoardInstall.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/ZumaGroupFsm.h"
#include "battle/units/UnitFsm.h"
#include "config/records/GroupConfig.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"
#include "tests/battle/BattleFixture.h"

namespace {

using V3 = engine::Vector3;

nlohmann::json StraightRoadMap() {
    nlohmann::json cells = nlohmann::json::array();
    for (int j = 0; j < 2; ++j)
        cells.push_back({{"name", "C" + std::to_string(j)},
                         {"position", {float(j), 10.0f, 0.0f}},
                         {"components",
                          {{{"type", "Grid"}, {"mode", "Build"}},
                           {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {1.0, 1.0}}}}}});
    nlohmann::json road = nlohmann::json::array();
    const float xs[] = {0.0f, 4.0f, 10.0f};  // two segments: road times 0, 4, 10
    for (int i = 0; i < 3; ++i) road.push_back({{"name", "N" + std::to_string(i)}, {"position", {xs[i], 0.0f, 0.0f}}});
    return {{"name", "ChainMap"},
            {"components", {{{"type", "BattleSys_Map"}}}},
            {"children",
             {{{"name", "RoadRoot"},
               {"children", {{{"name", "Road0"}, {"components", {{{"type", "RoadLine"}}}}, {"children", road}}}}},
              {{"name", "BuildRoot"}, {"components", {{{"type", "GridGroup"}, {"sizeX", 2}, {"sizeY", 1}}}},
               {"children", cells}},
              {{"name", "FollowTarget"}}}}};
}

nlohmann::json ChainRow(std::vector<std::string> kinds, std::vector<int> counts, float interval) {
    return {{"id", 1},
            {"Path", 0},
            {"RefreshCondition", 0},
            {"Delay", 0.0},
            {"ZumaMonsterId", kinds[0]},
            {"ZumaNumber", counts[0]},
            {"ZumaMonsterList", kinds},
            {"ZumaNumberList", counts},
            {"MonsterId", "Zuma_Head_Snake"},
            {"Interval", interval},
            {"Number", 1}};
}

class ZumaTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        BattleBoardInstall::Install();
        BoardNeighbours::Get().playerLiveNumber = [this] { return lives; };
        lifeLoss = GameEventDeliver<E_GameEvent::PlayerLiveNumberChanged>::FromClosure([this](int d) {
            lifeChanges.push_back(d);
            lives += d;
        });
        EventModule::AddListener<E_GameEvent::PlayerLiveNumberChanged>(lifeLoss);
        engine::Template tpl("Test/ChainMap.prefab", StraightRoadMap());
        ASSERT_TRUE(tpl.Instantiate());
        Frame();
        Reback(1000.0f);  // shown places follow at once unless a test slows them
    }
    void TearDown() override {
        BoardNeighbours::Get().playerLiveNumber = nullptr;
        BattleFixture::TearDown();
    }
    // ZumaRebackScale, in road-seconds per second.
    void Reback(float r) {
        nlohmann::json global = ShippedRows("tbl_tblglobal");
        global[0]["ZumaRebackScale"] = r;
        tableOverrides["tbl_tblglobal"] = global;
        DataTableModule::SetTables(Tables(tableOverrides));
    }
    // The chain head of the group, its chain installed.
    BattleActor* SpawnChain(const cfg::GroupConfig& g) {
        const size_t had = Units()->Camp2.allUnits.size();
        BattleUtil::SpawnZuma(g);
        for (int i = 0; i < 10 && Units()->Camp2.allUnits.size() == had; ++i) Frame();
        if (Units()->Camp2.allUnits.size() == had) return nullptr;
        BattleActor* head = Units()->Camp2.allUnits.back();
        if (!Chain(head)) return head;
        // The body templates arrive a frame or two after the head.
        for (int i = 0; i < 10 && !Chain(head)->allReady; ++i) {
            Frame();
            Step(head, 0.0f);
        }
        return head;
    }
    static ZumaGroupFsm* Chain(BattleActor* head) { return head ? ZumaUtils::Of(*head) : nullptr; }
    // The chain of g spawned and stepped until n bodies are on the road
    // (head set to its head); null when it does not get there.
    ZumaGroupFsm* SpawnWithBodies(const cfg::GroupConfig& g, size_t n, BattleActor*& head) {
        head = SpawnChain(g);
        ZumaGroupFsm* z = Chain(head);
        if (!z) return nullptr;
        for (int i = 0; i < 200 && z->bodies.size() < n; ++i) Step(head, 0.05f);
        return z->bodies.size() == n ? z : nullptr;
    }
    // One step of the head's state machine (the world's pass does the same).
    static void Step(BattleActor* head, float dt) { head->fsmMgrCmpt->OnUpdate(dt); }
    static float X(const BattleActorUnit& u) { return u.Actor()->Position().x; }

    int lives = 10;
    std::vector<int> lifeChanges;
    GameEventDeliver<E_GameEvent::PlayerLiveNumberChanged> lifeLoss;
};

TEST_F(ZumaTest, TheRoadClockStartsBeforeTheRoadAndLetsTheFirstBodyInAtTheStart) {
    const cfg::GroupConfig g(ChainRow({"Zuma_Body_Green", "Zuma_Body_Red"}, {3, 2}, 0.5f));
    BattleActor* head = SpawnChain(g);
    ASSERT_TRUE(head);
    ZumaGroupFsm* z = Chain(head);
    ASSERT_TRUE(z);
    ASSERT_TRUE(z->allReady);
    EXPECT_EQ(head->group, &g);
    EXPECT_FLOAT_EQ(head->targetDistance, 10.0f);
    ASSERT_EQ(z->roadTime, (std::vector<float>{0.0f, 4.0f, 10.0f}));
    EXPECT_EQ(z->aliveCount, 5);
    EXPECT_FLOAT_EQ(z->TailTime(), -2.5f);
    EXPECT_FLOAT_EQ(z->HeadTime(), 0.0f);
    EXPECT_FLOAT_EQ(z->MinTailTime(), -2.5f);
    // Four members still off the road at a tail time just below -2: none in.
    Step(head, 0.49f);
    EXPECT_NEAR(z->TailTime(), -2.01f, 1e-5f);
    EXPECT_TRUE(z->bodies.empty());
    EXPECT_NEAR(head->Position().x, 0.49f, 1e-4f);
    // Past -2 the first body stands at the start, the head half a second ahead.
    Step(head, 0.02f);
    ASSERT_EQ(z->bodies.size(), 1u);
    BattleActor* first = z->bodies[0].Actor();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->config->Key, "Zuma_Body_Green");
    EXPECT_EQ(first->campId, 1);
    EXPECT_EQ(first->group, &g);
    EXPECT_FLOAT_EQ(first->targetDistance, 10.0f);
    EXPECT_NEAR(z->HeadTime(), 0.51f, 1e-5f);
    EXPECT_NEAR(X(z->bodies[0]), 0.01f, 1e-4f);
    EXPECT_NEAR(head->Position().x, 0.51f, 1e-4f);
    // The kinds come in order: three green, then two red.
    std::vector<std::string> kinds;
    for (int i = 0; i < 200 && z->bodies.size() < 5; ++i) Step(head, 0.05f);
    for (const BattleActorUnit& b : z->bodies) kinds.push_back(b.Actor()->config->Key);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Zuma_Body_Green", "Zuma_Body_Green", "Zuma_Body_Green",
                                               "Zuma_Body_Red", "Zuma_Body_Red"}));
    // Every member stands at its rank's road time on the bent road.
    for (size_t k = 0; k < z->bodies.size(); ++k) {
        const float t = z->HeadTime() - 0.5f * float(k + 1);
        EXPECT_NEAR(X(z->bodies[k]), t, 1e-3f) << k;
        EXPECT_EQ(z->bodies[k].Actor()->Position().z, 0.0f);
    }
}

// Each body's link line (its "Link" child) ends at the member ahead of it,
// in the line's own space, every step; after a death the body behind the
// gap links to the member now ahead of it.
TEST_F(ZumaTest, EachBodysLinkLineEndsAtTheMemberAhead) {
    const cfg::GroupConfig g(ChainRow({"Zuma_Body_Green"}, {6}, 0.5f));
    BattleActor* head = nullptr;
    ZumaGroupFsm* z = SpawnWithBodies(g, 3, head);
    ASSERT_TRUE(z);
    auto expectLinked = [&](const char* when) {
        const BattleActor* ahead = head;
        for (size_t k = 0; k < z->bodies.size(); ++k) {
            BattleActor* body = z->bodies[k].Actor();
            ASSERT_TRUE(body) << when;
            engine::Transform* link = body->transform()->Find("Link");
            ASSERT_TRUE(link) << when;
            auto* line = link->gameObject()->GetComponent<engine::ShapeRenderer>();
            ASSERT_TRUE(line) << when;
            const V3 to = link->InverseTransformPoint(ahead->Position());
            EXPECT_NEAR(line->lineEnd.x, to.x, 1e-5f) << when << " body " << k;
            EXPECT_NEAR(line->lineEnd.y, to.y, 1e-5f) << when << " body " << k;
            ahead = body;
        }
    };
    Step(head, 0.05f);
    expectLinked("moving");
    Step(head, 0.05f);
    expectLinked("moving on");
    BattleUtil::Kill(z->bodies[1].Actor(), true);
    Reback(0.5f);
    Step(head, 0.0f);
    Step(head, 0.1f);
    ASSERT_EQ(z->bodies.size(), 2u);
    expectLinked("after a death");
}

TEST_F(ZumaTest, ADeadBodyClosesTheGapAtTheRebackSpeedWhileTheClockWaits) {
    const cfg::GroupConfig g(ChainRow({"Zuma_Body_Green"}, {6}, 0.5f));
    BattleActor* head = nullptr;
    ZumaGroupFsm* z = SpawnWithBodies(g, 3, head);
    ASSERT_TRUE(z);
    const float h = z->HeadTime(), tail = z->TailTime();
    const float behind = X(z->bodies[2]);
    const BattleActorUnit ahead = z->bodies[0], last = z->bodies[2];
    BattleUtil::Kill(z->bodies[1].Actor(), true);
    Reback(0.5f);
    Step(head, 0.0f);  // the dead body leaves the row
    Step(head, 0.1f);
    ASSERT_EQ(z->bodies.size(), 2u);
    EXPECT_EQ(z->aliveCount, 5);
    EXPECT_FLOAT_EQ(z->TailTime(), tail) << "the clock stops while the head slides back";
    EXPECT_FLOAT_EQ(z->HeadTime(), h - 0.5f);
    // The head and the body ahead of the dead one ease back 0.05 a step; the
    // body behind it keeps its place.
    EXPECT_NEAR(z->headPrevTime, h - 0.05f, 1e-4f);
    EXPECT_NEAR(X(ahead), h - 0.5f - 0.05f, 1e-4f);
    EXPECT_NEAR(X(last), behind, 1e-4f);
    EXPECT_EQ(z->bodies[1], last);
    for (int i = 0; i < 8; ++i) Step(head, 0.1f);
    EXPECT_FLOAT_EQ(z->TailTime(), tail) << "not caught up yet";
    for (int i = 0; i < 4; ++i) Step(head, 0.1f);
    EXPECT_GT(z->TailTime(), tail) << "caught up: the clock runs again";
}

TEST_F(ZumaTest, TheRoadsEndCostsOneLifeOnceAndPullsTheChainBackHalfWay) {
    const cfg::GroupConfig g(ChainRow({"Zuma_Body_Green"}, {4}, 0.5f));
    BattleActor* head = SpawnChain(g);
    ASSERT_TRUE(head);
    ZumaGroupFsm* z = Chain(head);
    Step(head, 0.1f);
    // Tail time 7.9: the head's road time 9.9, one step short of the end.
    z->SetTailTime(7.9f);
    Step(head, 0.01f);  // the shown places catch up; the clock waits
    Step(head, 0.01f);  // 7.91
    EXPECT_TRUE(lifeChanges.empty());
    Step(head, 0.09f);  // 8.0: the head at road time 10, the last point
    ASSERT_EQ(lifeChanges, (std::vector<int>{-1}));
    EXPECT_NEAR(z->HeadTime(), 5.0f, 1e-4f) << "the head's road time halved";
    EXPECT_NEAR(z->TailTime(), 3.0f, 1e-4f);
    // Back at the end with no life left: one more life, and the chain stays.
    z->SetTailTime(8.0f);
    lives = 1;
    for (int i = 0; i < 5; ++i) Step(head, 0.1f);
    EXPECT_EQ(lifeChanges, (std::vector<int>{-1, -1})) << "one life per arrival, never one a frame";
    EXPECT_GE(z->HeadTime(), 10.0f);
    EXPECT_NEAR(head->Position().x, 10.0f, 1e-4f);
    // A developer pull-back to the start.
    ZumaUtils::ResetZuma(*head, 0.0f);
    EXPECT_FLOAT_EQ(z->TailTime(), z->MinTailTime());
    EXPECT_FLOAT_EQ(z->HeadTime(), 0.0f);
}

TEST_F(ZumaTest, TheLastBodysDeathKillsTheHeadAndTheHeadsReleaseKillsItsBodies) {
    const cfg::GroupConfig one(ChainRow({"Zuma_Body_Green"}, {1}, 0.5f));
    BattleActor* head = SpawnChain(one);
    ASSERT_TRUE(head);
    const BattleActorUnit headUnit(head);
    ZumaGroupFsm* z = Chain(head);
    for (int i = 0; i < 40 && z->bodies.empty(); ++i) Step(head, 0.05f);
    ASSERT_EQ(z->bodies.size(), 1u);
    BattleUtil::Kill(z->bodies[0].Actor(), true);
    Step(head, 0.05f);
    EXPECT_FALSE(headUnit.Alive()) << "the head dies in the step that finds no body";

    const cfg::GroupConfig three(ChainRow({"Zuma_Body_Green"}, {3}, 0.5f));
    z = SpawnWithBodies(three, 3, head);
    ASSERT_TRUE(z);
    std::vector<BattleActorUnit> bodies = z->bodies;
    Units()->DestroyBattleActor(head);
    Frame(2);
    for (const BattleActorUnit& b : bodies) EXPECT_FALSE(b.Alive());
}

TEST_F(ZumaTest, ClearingTheMonstersKeepsTheBodiesAndPullsEveryChainBack) {
    const cfg::GroupConfig g(ChainRow({"Zuma_Body_Green"}, {3}, 0.5f));
    BattleActor* head = nullptr;
    ZumaGroupFsm* z = SpawnWithBodies(g, 3, head);
    ASSERT_TRUE(z);
    z->SetTailTime(4.5f);  // the head at road time 6
    EventModule::BroadCast<E_GameEvent::RequestDestroyAllMonsterBattleActor>();
    EXPECT_NEAR(z->HeadTime(), 3.0f, 1e-4f);
    for (const BattleActorUnit& b : z->bodies) EXPECT_TRUE(b.Alive());
    EXPECT_TRUE(BattleActorUnit(head).Alive());
}

}  // namespace

namespace {

TEST_F(ZumaTest, FreezingTimeHoldsTheWholeChainAndEachMemberWearsItsIceShell) {
    const cfg::GroupConfig g(ChainRow({"Zuma_Body_Green"}, {3}, 0.5f));
    BattleActor* head = SpawnChain(g);
    ASSERT_TRUE(head);
    ZumaGroupFsm* z = Chain(head);
    for (int i = 0; i < 200 && z->bodies.size() < 2; ++i) Step(head, 0.05f);
    const float tail = z->TailTime();
    const V3 at = head->Position();
    auto shells = [&] {
        std::vector<bool> shown;
        std::vector<BattleActor*> members{head};
        for (const auto& b : z->bodies)
            if (BattleActor* a = b.Actor()) members.push_back(a);
        for (BattleActor* m : members) {
            engine::Transform* shell = m->transform()->Find(UnitFsmMgr_cmpt::kIceShell);
            shown.push_back(shell != nullptr && shell->gameObject()->activeSelf());
        }
        return shown;
    };
    ASSERT_GE(shells().size(), 3u);
    EXPECT_EQ(shells(), std::vector<bool>(shells().size(), false));
    EventModule::BroadCast<E_GameEvent::FreezingTime>(true);
    for (int i = 0; i < 10; ++i) Step(head, 0.05f);
    EXPECT_FLOAT_EQ(z->TailTime(), tail);
    EXPECT_EQ(head->Position(), at);
    EXPECT_EQ(shells(), std::vector<bool>(shells().size(), true)) << "frozen monsters look frozen";
    EventModule::BroadCast<E_GameEvent::FreezingTime>(false);
    Step(head, 0.05f);
    EXPECT_GT(z->TailTime(), tail);
    EXPECT_EQ(shells(), std::vector<bool>(shells().size(), false));
}

}  // namespace
