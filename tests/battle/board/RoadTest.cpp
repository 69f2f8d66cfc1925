// Monsters on roads: the road orders a spawned monster gets, the walk landing
// exactly on its points, the formation cap from units ahead but not behind,
// the explosion at the road's end; the spawn helpers' cells and the weighted
// reward draws.
#include "battle/board/BattleBoardInstall.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/MonsterMovement.h"
#include "battle/board/ActorCmpt_View.h"
#include "config/records/GroupConfig.h"
#include "tests/battle/BattleFixture.h"
#include "engine/core/Random.h"

namespace {

using cfg::E_PropertyType;
using V3 = engine::Vector3;

// A 3 x 1 board with one road through the given nodes and a source axis in
// the middle cell.
nlohmann::json RoadMap(const std::vector<std::pair<float, float>>& nodes) {
    nlohmann::json cells = nlohmann::json::array();
    for (int j = 0; j < 3; ++j) {
        nlohmann::json grid = {{"type", "Grid"}, {"mode", j == 1 ? "SourceAxis" : "Build"}};
        if (j == 1) grid["sourceAxisID"] = 9101, grid["sourceAxisUniqueName"] = "Axis";
        cells.push_back({{"name", "C" + std::to_string(j)},
                         {"position", {float(j), 10.0f, 0.0f}},
                         {"components", {grid, {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {1.0, 1.0}}}}}});
    }
    nlohmann::json road = nlohmann::json::array();
    for (size_t i = 0; i < nodes.size(); ++i)
        road.push_back({{"name", "N" + std::to_string(i)}, {"position", {nodes[i].first, nodes[i].second, 0.0f}}});
    return {{"name", "RoadMap"},
            {"components", {{{"type", "BattleSys_Map"}}}},
            {"children",
             {{{"name", "RoadRoot"},
               {"children", {{{"name", "Road0"}, {"components", {{{"type", "RoadLine"}}}}, {"children", road}}}}},
              {{"name", "BuildRoot"}, {"components", {{{"type", "GridGroup"}, {"sizeX", 3}, {"sizeY", 1}}}},
               {"children", cells}},
              {{"name", "FollowTarget"}}}}};
}

nlohmann::json GroupRow(int path) {
    return {{"id", 1},          {"Path", path},          {"RefreshCondition", 0}, {"Delay", 0.0},
            {"ZumaMonsterId", ""}, {"ZumaNumber", 0},   {"ZumaMonsterList", nlohmann::json::array()},
            {"ZumaNumberList", nlohmann::json::array()}, {"MonsterId", "Monster_Slime"}, {"Interval", 1.0},
            {"Number", 1}};
}

class RoadTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleBoardInstall::Install();
        BattleFixture::SetUp();
        explodes = GameEventDeliver<E_GameEvent::BattleActorExplode>::FromClosure(
            [this](BattleActor* u) { exploded.push_back(u->GUID()); });
        EventModule::AddListener<E_GameEvent::BattleActorExplode>(explodes);
    }
    BattleSys_Map* Map(const std::vector<std::pair<float, float>>& nodes) {
        engine::Template tpl("Test/RoadMap.prefab", RoadMap(nodes));
        engine::GameObject* go = tpl.Instantiate();
        Frame();
        return go ? go->GetComponent<BattleSys_Map>() : nullptr;
    }
    BattleActor* SpawnOnRoad(const cfg::GroupConfig& g) {
        const size_t before = Units()->Camp2.allUnits.size();
        BattleUtil::SpawnMonster(g);
        for (int i = 0; i < 5 && Units()->Camp2.allUnits.size() == before; ++i) Frame();
        return Units()->Camp2.allUnits.size() > before ? Units()->Camp2.allUnits.back() : nullptr;
    }
    BattleActor* Monster(V3 pos, float speed) {
        BattleActor* m = SpawnNow(Args("Monster_Slime", 1, pos)).Actor();
        if (m) m->propertyCmpt->SetBaseValue(E_PropertyType::MoveSpeed, speed, E_PropertyChangeReason::None);
        return m;
    }

    std::vector<int> exploded;
    GameEventDeliver<E_GameEvent::BattleActorExplode> explodes;
};

TEST_F(RoadTest, ASpawnedMonsterGetsAMoveOrderPerNodeAfterTheFirstAndTheRoadLength) {
    ASSERT_TRUE(Map({{0, 0}, {3, 0}, {3, 4}}));
    const cfg::GroupConfig g(GroupRow(0));
    BattleActor* m = SpawnOnRoad(g);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group, &g);
    EXPECT_FLOAT_EQ(m->targetDistance, 7.0f);
    EXPECT_FLOAT_EQ(m->EndDistance(), 7.0f);
    EXPECT_EQ(m->Position(), (V3{0, 0, 0}));
    // Two walks and the end-of-road callback; the first walk is under way.
    EXPECT_EQ(m->fsmMgrCmpt->OrderCount(), 3u);
    EXPECT_TRUE(dynamic_cast<BattleActorMoveToPointFSM*>(m->fsmMgrCmpt->FSM()));
}

TEST_F(RoadTest, ABadRoadIndexSpawnsNothing) {
    BattleLogLines log;
    ASSERT_TRUE(Map({{0, 0}, {3, 0}}));
    const cfg::GroupConfig g(GroupRow(4));
    BattleUtil::SpawnMonster(g);
    Frame(3);
    EXPECT_TRUE(Units()->Camp2.allUnits.empty());
    EXPECT_TRUE(log.HasError("road 4 is not on the map"));
}

TEST_F(RoadTest, TheWalkLandsExactlyOnEachPointAndExplodesAtTheEnd) {
    ASSERT_TRUE(Map({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.7f}}));
    const cfg::GroupConfig g(GroupRow(0));
    BattleActor* m = SpawnOnRoad(g);
    ASSERT_TRUE(m);
    const BattleActorUnit handle(m);
    m->propertyCmpt->SetBaseValue(E_PropertyType::MoveSpeed, 0.45f, E_PropertyChangeReason::None);
    // 1 / (0.45 * 0.1) is not whole: the step that reaches the point is short.
    bool sawCorner = false;
    for (int i = 0; i < 200 && handle.IsValid(); ++i) {
        WorldFrame(1, 0.1f);
        if (!handle.IsValid()) break;
        const V3 p = m->Position();
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LE(p.x, 1.0f);
        if (p.x == 1.0f && p.y == 0.0f) sawCorner = true;
        EXPECT_LE(m->moveDistance, 1.7f + 1e-5f);
    }
    EXPECT_TRUE(sawCorner);  // it stood exactly on the corner
    EXPECT_FALSE(handle.IsValid());
    ASSERT_EQ(exploded.size(), 1u);
    EXPECT_EQ(exploded[0], handle.guid);
}

TEST_F(RoadTest, AMonsterOnItsPointTakesTheNextOrderInTheSameCall) {
    ASSERT_TRUE(Map({{0, 0}}));  // one node: no walk, explodes at once
    const cfg::GroupConfig g(GroupRow(0));
    BattleUtil::SpawnMonster(g);
    Frame(3);
    EXPECT_EQ(exploded.size(), 1u);
    EXPECT_TRUE(Units()->Camp2.allUnits.empty());

    BattleActor* m = Monster({2, 0, 0}, 1.0f);
    ASSERT_TRUE(m);
    auto at = Quarn::StaticSimplePool::GetPool<BattleActorMoveToPointOrder>().Get();
    at->Init({2, 0});
    auto next = Quarn::StaticSimplePool::GetPool<BattleActorMoveToPointOrder>().Get();
    next->Init({5, 0});
    m->fsmMgrCmpt->AddOrder(std::move(at));
    m->fsmMgrCmpt->AddOrder(std::move(next));
    // Queued behind: the second is taken when the first finishes.
    m->fsmMgrCmpt->UpdateOrder();
    EXPECT_EQ(m->fsmMgrCmpt->OrderCount(), 1u);
    EXPECT_TRUE(dynamic_cast<BattleActorMoveToPointFSM*>(m->fsmMgrCmpt->FSM()));
}

TEST_F(RoadTest, TheFormationCapComesFromUnitsAheadAndBesideButNotBehind) {
    ASSERT_TRUE(Map({{0, 0}, {10, 0}}));
    BattleActor* slow = Monster({1.0f, 0, 0}, 1.0f);
    BattleActor* fast = Monster({0.5f, 0, 0}, 4.0f);
    ASSERT_TRUE(slow && fast);
    Frame();  // the colliders take their places
    const engine::Vector2 aim{10, 0};
    // The slow one ahead caps the fast one; the fast one behind does not cap the slow one.
    BattleActorMoveToPointFSM::Step(*fast, aim, 0.1f);
    EXPECT_EQ(fast->formationSpeed, 1.0f);
    EXPECT_FLOAT_EQ(fast->Position().x, 0.6f);
    BattleActorMoveToPointFSM::Step(*slow, aim, 0.1f);
    EXPECT_EQ(slow->formationSpeed, BattleActor::kNoFormationSpeed);
    EXPECT_FLOAT_EQ(slow->Position().x, 1.1f);
    // A capped unit ahead passes its cap on.
    BattleActor* third = Monster({0.1f, 0, 0}, 8.0f);
    ASSERT_TRUE(third);
    fast->formationSpeed = 0.5f;
    Frame();
    BattleActorMoveToPointFSM::Step(*third, aim, 0.1f);
    EXPECT_EQ(third->formationSpeed, 0.5f);
    // Beside (dot product 0) caps too; a slower unit just behind does not.
    BattleActor* side = Monster({3.0f, 3.0f, 0}, 2.0f);
    BattleActor* beside = Monster({3.0f, 3.3f, 0}, 0.5f);
    BattleActor* behind = Monster({2.7f, 3.0f, 0}, 0.25f);
    ASSERT_TRUE(side && beside && behind);
    Frame();
    BattleActorMoveToPointFSM::Step(*side, engine::Vector2{10.0f, 3.0f}, 0.1f);
    EXPECT_EQ(side->formationSpeed, 0.5f);
    EXPECT_FLOAT_EQ(side->Position().x, 3.05f);
    // Once the unit ahead is gone, the cap is lifted on the next step.
    Units()->DestroyBattleActor(slow);
    Units()->DestroyBattleActor(third);
    fast->formationSpeed = 1.0f;
    Frame();
    BattleActorMoveToPointFSM::Step(*fast, aim, 0.1f);
    EXPECT_EQ(fast->formationSpeed, BattleActor::kNoFormationSpeed);
}

TEST_F(RoadTest, BoardPiecesTakeTheirCellsAndAxesStayOnBuildCells) {
    BattleSys_Map* map = Map({{0, 0}});
    ASSERT_TRUE(map);
    Grid* axisCell = map->GetGrid(engine::Vector2Int{1, 0});
    ASSERT_TRUE(axisCell);
    BattleActorUnit axis;
    BattleUtil::SpawnSourceAxis(axisCell, [&](BattleActorUnit u) { axis = u; });
    Frame(3);
    ASSERT_TRUE(axis.IsValid());
    EXPECT_EQ(axisCell->Battle(), axis.Actor());
    EXPECT_EQ(axis.Actor()->gameObject()->name(), "Axis9101");
    EXPECT_TRUE(axis.Actor()->viewCmpt->IsSourceAxis);
    // A cell with an id the unit table lacks reports the map, cell and id.
    BattleLogLines log;
    Grid* other = map->GetGrid(engine::Vector2Int{0, 0});
    other->ObstacleID = 4242;
    BattleUtil::SpawnObstacle(other, nullptr);
    EXPECT_TRUE(log.HasError("关卡RoadMap Index=(0, 0) coordinate=(0, 0) 找不到障碍物ID=4242"));
    BattleUtil::SpawnTower(nullptr, 1001, nullptr, "x", 0, 1);
    EXPECT_TRUE(log.HasError("grid is null"));
}

TEST_F(RoadTest, WeightedIndexTable) {
    struct Case {
        std::vector<float> weights;
        float draw;  // a fraction of the total
        int index;
    } cases[] = {
        {{0, 0, 0}, 0.5f, -1}, {{1, 0, 0}, 0.99f, 0}, {{0, 1, 0}, 0.0f, 1},
        {{1, 1, 2}, 0.49f, 1}, {{1, 1, 2}, 0.51f, 2}, {{1, 1}, 1.0f, -1},  // a draw equal to the total
    };
    engine::ScriptedRandom random;
    random.SetStrict(true);
    for (const Case& c : cases) {
        float total = 0;
        for (float w : c.weights) total += w;
        if (total > 0) random.Queue(c.draw * total);  // no draw without a positive total
        EXPECT_EQ(ObstacleUtils::GetWeightIndex(c.weights), c.index) << c.draw;
        EXPECT_EQ(random.Pending(), 0u);
    }
}

}  // namespace
