// The board: index and coordinate mapping, footprints, cell occupants and
// their events, queries, the level-1 map and bad map values.
#include "battle/board/BattleBoardInstall.h"
#include "battle/board/BattleSys_Map.h"
#include "engine/physics2d/PhysicsWorld2D.h"
#include "engine/physics2d/Collider2D.h"
#include "tests/battle/BattleFixture.h"
#include "tests/battle/board/BoardTestMaps.h"

namespace {

using V2 = engine::Vector2Int;

// Fixture for the board tests. The constructor adds two test units to a copy of the shipped unit
// rows, and SetUp puts the prefab of the wide one into the asset cache and subscribes to the map
// and tower events. Tests then build a board with Build or BuildShipped, spawn actors with Unit,
// and compare what the board did with mapInited and cellEvents.
class BoardTest : public BattleFixture {
protected:
    BoardTest() {
        nlohmann::json rows = ShippedRows("tbl_tblunit");
        auto add = [&](int id, const char* key, const char* path, int tag) {
            // Starting from a full copy of the first shipped row keeps every field that is not
            // replaced below at a shipped value.
            nlohmann::json r = rows[0];
            r["id"] = id;
            r["key"] = key;
            r["resPath"] = path;
            r["tag"] = tag;
            rows.push_back(r);
        };
        // The wide unit keeps the first row's tag. The rock differs by its Obstacle tag, which is
        // what the obstacle test relies on.
        add(7401, "Test_Wide", "Test/Wide.prefab", rows[0]["tag"].get<int>());
        add(7402, "Test_Rock", "Units/Tower_1001.prefab", static_cast<int>(cfg::E_TagType::Obstacle));
        tableOverrides["tbl_tblunit"] = rows;
    }
    void SetUp() override {
        BattleBoardInstall::Install();
        BattleFixture::SetUp();
        // A tower of two cells: its origin and the cell to its right.
        nlohmann::json wide = {{"name", "Wide"},
                               {"components",
                                {{{"type", "BattleActor"}},
                                 {{"type", "CircleCollider2D"}, {"isTrigger", true}},
                                 {{"type", "BACmpt_Position"},
                                  {"location", {1, 0, 0, 0, 0, 0, 0, 0, 0}},
                                  {"graph", {1, 1, 0, 0, 0, 0, 0, 0, 0}}}}}};
        // The cache key must equal the resPath given to row 7401, since no prefab file backs this
        // unit.
        engine::Assets::AddCache("Test/Wide.prefab", std::make_shared<engine::Template>("Test/Wide.prefab", wide));
        EventModule::AddListener<E_GameEvent::MapInited>(
            QVEventDeliver<>::FromClosure([this] { ++mapInited; }));
        // Builds one listener per event name. The closure keeps only the pointer to the name,
        // which works because string literals are passed. A null actor is recorded as "none",
        // because emptying a cell sends a move event without an actor.
        auto note = [this](const char* what) {
            return QVEventDeliver<BattleActor*>::FromClosure([this, what](BattleActor* u) {
                cellEvents.push_back(std::string(what) + ":" + (u ? std::to_string(u->GUID()) : "none"));
            });
        };
        EventModule::AddListener<E_GameEvent::EnterTower>(note("enter"));
        EventModule::AddListener<E_GameEvent::ExitTower>(note("exit"));
        EventModule::AddListener<E_GameEvent::MoveTower>(note("move"));
    }

    // Builds a board from a JSON tree and returns its map component, or null after recording a
    // failure if instantiation was refused. Callers assert on the result before using it. The
    // template is a local and is gone on return, while the created object lives on.
    BattleSys_Map* Build(const nlohmann::json& tree, const std::string& name = "Test/Map.prefab") {
        engine::Template tpl(name, tree);
        engine::GameObject* go = tpl.Instantiate();
        EXPECT_TRUE(go);
        Frame();  // the map starts before its first frame
        return go ? go->GetComponent<BattleSys_Map>() : nullptr;
    }
    // Same as Build, but for a map loaded by address. A failed load is reported with the address
    // and ends in null before any frame runs.
    BattleSys_Map* BuildShipped(const std::string& address) {
        auto tpl = engine::Assets::LoadNow<engine::Template>(address);
        EXPECT_TRUE(tpl) << address;
        if (!tpl) return nullptr;
        engine::GameObject* go = tpl->Instantiate();
        Frame();
        return go ? go->GetComponent<BattleSys_Map>() : nullptr;
    }
    BattleActor* Unit(const char* id, int camp = 0) { return SpawnNow(Args(id, camp)).Actor(); }
    // Gives the id in the form cellEvents stores after the colon. Unlike the listener, it needs an
    // actor that is not null.
    static std::string G(BattleActor* u) { return std::to_string(u->GUID()); }

    int mapInited = 0;
    // Entries look like "enter:12", in the order the events arrive. Tests clear the list just
    // before the step they check.
    std::vector<std::string> cellEvents;
};

TEST_F(BoardTest, IndexAndCoordinateMapOnTwoBoardSizes) {
    struct Board {
        const char* name;
        // Held as a function so that each board is built only when the loop reaches it; two boards
        // cannot stand at once.
        std::function<BattleSys_Map*()> build;
        int sizeX, sizeY;
    } boards[] = {
        {"3x3", [this] { return Build(SmallMap(3, 3)); }, 3, 3},
        {"level 1", [this] { return BuildShipped("Maps/Map_C01_01.prefab"); }, 5, 6},
    };
    for (const Board& b : boards) {
        BattleSys_Map* map = b.build();
        ASSERT_TRUE(map) << b.name;
        ASSERT_EQ(map, BattleSys_Map::InstanceNoAlloc()) << b.name;
        EXPECT_EQ(map->Width(), b.sizeX);
        EXPECT_EQ(map->Height(), b.sizeY);
        engine::Transform* buildRoot = map->buildRoot->transform();
        for (int k = 0; k < b.sizeX * b.sizeY; ++k) {
            // Children run row by row from the top. Coordinate y counts down from the top row and
            // index y counts up from the bottom one. On the 5 by 6 board child 7 gives i = 1 and j
            // = 2, so its coordinate is {2, 1} and its index {2, 6 - 1 - 1} = {2, 4}.
            const int i = k / b.sizeX, j = k % b.sizeX;
            Grid* g = buildRoot->GetChild(k)->gameObject()->GetComponent<Grid>();
            ASSERT_TRUE(g);
            EXPECT_EQ(g->index, (V2{j, b.sizeY - 1 - i})) << b.name << " child " << k;
            EXPECT_EQ(g->coordinate, (V2{j, i})) << b.name << " child " << k;
            EXPECT_EQ(map->GetGrid(g->index), g);
            EXPECT_EQ(map->IndexToCoordinate(g->index.x, g->index.y), g->coordinate);
            EXPECT_EQ(map->CoordinateToIndex(g->coordinate), g->index);
            // Point tests find the cell under its centre.
            EXPECT_EQ(map->GetGrid(g->transform()->position()), g);
            EXPECT_EQ(map->GetCoordinate(g->transform()->position()), g->coordinate);
        }
        // Two opposite corners, then one step past each side. The 5 by 6 board also catches
        // swapped sizes: {4, 5} is valid there while {5, 0} is not.
        struct Probe {
            V2 index;
            bool valid;
        } probes[] = {{{0, 0}, true}, {{b.sizeX - 1, b.sizeY - 1}, true}, {{0, b.sizeY}, false},
                      {{b.sizeX, 0}, false}, {{-1, 0}, false},              {{0, -1}, false}};
        for (const Probe& p : probes) EXPECT_EQ(map->ValidIndex(p.index), p.valid) << b.name;
        // A point outside the board yields {-1, -1}, not the nearest cell.
        EXPECT_EQ(map->GetCoordinate({-50, -50, 0}), (V2{-1, -1}));
        // The board has to go at once, or the next one in the loop would be refused.
        engine::DestroyImmediate(map->gameObject());
    }
    // One event per board built, counted across both passes of the loop.
    EXPECT_EQ(mapInited, 2);
}

TEST_F(BoardTest, AFootprintTakesItsCellsWithTheirEventsAndLeavesThemOnDestruction) {
    BattleSys_Map* map = Build(SmallMap(3, 3));
    ASSERT_TRUE(map);
    BattleActor* wide = Unit("Test_Wide");
    ASSERT_TRUE(wide && wide->positionCmpt);
    // The graph has ones at entries 0 and 1 and the location marks entry 0, so the offsets from
    // the origin are {0, 0} and {1, 0}.
    EXPECT_EQ(wide->positionCmpt->location.local, (std::vector<V2>{{0, 0}, {1, 0}}));
    // Gives the actor a known earlier index, which must turn up as PreIndex after the placement.
    wide->positionCmpt->Index = {0, 2};
    cellEvents.clear();
    map->GetGrid(V2{1, 1})->SetBattle(wide);
    // Each cell sends its enter and move pair before the next cell is taken. No exit appears
    // because both cells were empty.
    EXPECT_EQ(cellEvents, (std::vector<std::string>{"enter:" + G(wide), "move:" + G(wide), "enter:" + G(wide),
                                                     "move:" + G(wide)}));
    EXPECT_EQ(wide->positionCmpt->PreIndex, (V2{0, 2}));
    EXPECT_EQ(wide->positionCmpt->Index, (V2{1, 1}));
    EXPECT_EQ(wide->positionCmpt->Coordinate, (V2{1, 1}));
    // Only the origin cell was set; the second follows from the offset, {1, 1} + {1, 0} = {2, 1}.
    EXPECT_EQ(map->GetGrid(V2{2, 1})->Battle(), wide);
    EXPECT_EQ(map->GetGrid(V2{2, 1})->BattleID, 7401);
    EXPECT_FLOAT_EQ(wide->Position().z, -1.0f);
    // The same occupant again changes nothing.
    cellEvents.clear();
    map->GetGrid(V2{1, 1})->SetBattle(wide);
    EXPECT_TRUE(cellEvents.empty());
    // A two-cell tower is listed once per cell.
    EXPECT_EQ(map->GetAllTower(), (std::vector<BattleActor*>{wide, wide}));
    // Cell {1, 0} lies directly below the occupied {1, 1}. Cell {0, 0} touches it only diagonally,
    // which does not count as a neighbour.
    EXPECT_TRUE(map->ExistNeighbor({1, 0}));
    EXPECT_FALSE(map->ExistNeighbor({0, 0}));

    // Destruction frees both cells.
    Units()->DestroyBattleActor(wide);
    EXPECT_EQ(map->GetGrid(V2{1, 1})->Battle(), nullptr);
    EXPECT_EQ(map->GetGrid(V2{2, 1})->Battle(), nullptr);
    EXPECT_EQ(map->GetAllEmptyBuildGrid().size(), 9u);
}

TEST_F(BoardTest, AnObstacleReservesItsCellAndReleasesItAsBuildable) {
    BattleSys_Map* map = Build(SmallMap(3, 3));
    ASSERT_TRUE(map);
    BattleActor* rock = Unit("Test_Rock", 1);
    ASSERT_TRUE(rock);
    Grid* cell = map->GetGrid(V2{0, 0});
    cell->SetBattle(rock);
    // An obstacle is kept apart from towers: the cell turns to Reserve and fills ObstacleID, while
    // BattleID stays 0 and the tower list stays empty.
    EXPECT_EQ(cell->Mode(), E_GridMode::Reserve);
    EXPECT_EQ(cell->ObstacleID, 7402);
    EXPECT_EQ(cell->BattleID, 0);
    EXPECT_TRUE(map->GetAllTower().empty());
    cellEvents.clear();
    cell->SetBattle(nullptr);
    // The exit event still carries the leaving actor, but the move event that follows carries
    // null, so move listeners must cope with that.
    EXPECT_EQ(cellEvents, (std::vector<std::string>{"exit:" + G(rock), "move:none"}));
    EXPECT_EQ(cell->Mode(), E_GridMode::Build);
    EXPECT_EQ(cell->ObstacleID, 0);
}

TEST_F(BoardTest, ADestroyedUnitLeavesAnotherUnitOnItsFormerCell) {
    BattleSys_Map* map = Build(SmallMap(3, 3));
    ASSERT_TRUE(map);
    BattleActor* lifted = Unit("Tower_Archer");
    BattleActor* other = Unit("Tower_Archer");
    ASSERT_TRUE(lifted && other);
    map->GetGrid(V2{0, 0})->SetBattle(lifted);
    // The tower is lifted for a drag and its cell taken meanwhile.
    map->GetGrid(V2{0, 0})->ForceSetBattle(other);
    Units()->DestroyBattleActor(lifted);
    // A dying unit may clear a cell only if it is still the occupant; clearing by its remembered
    // index alone would wipe out the newcomer.
    EXPECT_EQ(map->GetGrid(V2{0, 0})->Battle(), other);
}

TEST_F(BoardTest, EmptyCellQueriesAndAFullBoard) {
    BattleSys_Map* map = Build(SmallMap(2, 2));
    ASSERT_TRUE(map);
    std::vector<Grid*> empty = map->GetAllEmptyBuildGrid();
    ASSERT_EQ(empty.size(), 4u);
    // Index order: x outer, y inner.
    EXPECT_EQ(empty[0]->index, (V2{0, 0}));
    EXPECT_EQ(empty[1]->index, (V2{0, 1}));
    EXPECT_EQ(empty[2]->index, (V2{1, 0}));
    for (Grid* g : empty) g->SetBattle(Unit("Tower_Archer"));
    // With no free cell left the random pick returns null, so callers have to check it.
    EXPECT_EQ(map->GetRandomEmptyBuildGrid(), nullptr);
    EXPECT_EQ(map->GetAllTower().size(), 4u);
}

TEST_F(BoardTest, TheLevelOneMapStandsWithItsRoadAndPreviewsAWavesRoads) {
    BattleLogLines log;
    BattleSys_Map* map = BuildShipped("Maps/Map_C01_01.prefab");
    ASSERT_TRUE(map);
    EXPECT_EQ(mapInited, 1);
    EXPECT_EQ(map->transform()->parent(), world->transform());
    ASSERT_EQ(map->RoadLineCount(), 1);
    EXPECT_EQ(map->GetRoad(0)->Nodes.size(), 4u);
    // Four nodes make three segments, and the length is their sum, 31.
    EXPECT_FLOAT_EQ(map->GetRoad(0)->Length(), 12.0f + 7.0f + 12.0f);
    // Node numbers start at 0, so 3 is the last of four. A node or road number past the end gives
    // an empty result.
    ASSERT_TRUE(map->AcquireRoadPosition(0, 3));
    EXPECT_FLOAT_EQ(map->AcquireRoadPosition(0, 3)->x, 3.5f);
    EXPECT_FALSE(map->AcquireRoadPosition(0, 4));
    EXPECT_FALSE(map->AcquireRoadPosition(1, 0));
    EXPECT_EQ(map->GetGrid(E_GridMode::SourceWheel).size(), 1u);
    EXPECT_EQ(map->GetGrid(E_GridMode::Obstacle).size(), 1u);
    EXPECT_EQ(map->GetGrid(E_GridMode::SourceWheel)[0]->SourceWheelID, 9001);
    ASSERT_EQ(map->roadPaths.size(), 1u);
    // The road preview exists from the start but stays inactive until a wave begins.
    EXPECT_FALSE(map->roadPaths[0]->gameObject()->activeSelf());

    EventModule::BroadCast<E_GameEvent::WaveStart>(1, 0);
    EXPECT_TRUE(map->roadPaths[0]->gameObject()->activeSelf());
    Frame(60);  // one second
    EXPECT_TRUE(map->roadPaths[0]->gameObject()->activeSelf());
    // That makes 130 frames in all, a little over two seconds, by which time the preview has
    // switched itself off.
    Frame(70);
    EXPECT_FALSE(map->roadPaths[0]->gameObject()->activeSelf());

    // A wave the pass does not have is logged and shows nothing.
    EventModule::BroadCast<E_GameEvent::WaveStart>(1, 99);
    EXPECT_FALSE(map->roadPaths[0]->gameObject()->activeSelf());
    EXPECT_TRUE(log.HasError("no wave index 99"));
}

// The cells' boxes answer point tests, yet side by side they raise no
// contacts: a shipped board keeps none from one step to the next.
TEST_F(BoardTest, TheCellsOfAShippedBoardAnswerPointsButPairWithNothing) {
    BattleSys_Map* map = BuildShipped("Maps/Map_C01_01.prefab");
    ASSERT_TRUE(map);
    Frame(3);
    Grid* corner = map->GetGrid(engine::Vector2Int{0, 0});
    ASSERT_TRUE(corner && corner->box.Get());
    EXPECT_EQ(map->GetGrid(corner->transform()->position()), corner);
    int cellContacts = 0;
    for (auto [a, b] : engine::Physics2D::world().Contacts())
        for (engine::ColliderId id : {a, b})
            if (engine::Collider2D* c = engine::Physics2D::FromId(id); c && c->gameObject()->GetComponent<Grid>())
                ++cellContacts;
    EXPECT_EQ(cellContacts, 0);
}

// The next level's map is loaded (and its template checked) while the board
// of this level stands: the check makes no second board, and a second board
// built for real is still refused.
TEST_F(BoardTest, AnotherMapLoadsWhileABoardStands) {
    BattleLogLines log;
    BattleSys_Map* map = BuildShipped("Maps/Map_C01_01.prefab");
    ASSERT_TRUE(map);
    std::string error;
    auto next = engine::Assets::LoadNow<engine::Template>("Maps/Map_C01_02.prefab", &error);
    EXPECT_TRUE(next) << error;
    // Checked before the Instantiate below, which logs an error on purpose.
    EXPECT_EQ(log.ErrorCount(), 0);
    EXPECT_EQ(BattleSys_Map::InstanceNoAlloc(), map);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Instantiate(), nullptr) << "one board at a time";
    EXPECT_TRUE(log.HasError("more than once"));
    // The refused board must not replace or clear the registered instance.
    EXPECT_EQ(BattleSys_Map::InstanceNoAlloc(), map);
}

TEST_F(BoardTest, BadMapAndFootprintValuesNameTheFileAndTheField) {
    // Each case damages one value of a valid 2 by 2 map. The field is searched for with its
    // quotes, so that it cannot match part of another word in the message.
    struct Case {
        std::function<void(nlohmann::json&)> spoil;
        std::string field;
    } cases[] = {
        {[](nlohmann::json& m) { m["children"][1]["children"][0]["components"][0]["mode"] = "Lava"; }, "\"mode\""},
        {[](nlohmann::json& m) { m["children"][1]["children"][0]["components"][0]["mode"] = 9; }, "\"mode\""},
        {[](nlohmann::json& m) { m["children"][1]["children"][0]["components"][0]["obstacleID"] = -3; }, "\"obstacleID\""},
        {[](nlohmann::json& m) { m["children"][1]["components"][0]["sizeX"] = 100000; }, "\"sizeX\""},
        {[](nlohmann::json& m) { m["components"][0]["orthSize"] = 0; }, "\"orthSize\""},
    };
    for (const Case& c : cases) {
        nlohmann::json m = SmallMap(2, 2);
        c.spoil(m);
        try {
            // Values are checked while the template is constructed, so a bad map throws before any
            // object is created.
            engine::Template t("Maps/Bad.prefab", m);
            ADD_FAILURE() << "accepted a bad " << c.field;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Maps/Bad.prefab"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
    // The graph has two entries where the fixture's wide unit gives nine.
    nlohmann::json unit = {{"name", "U"}, {"components", {{{"type", "BACmpt_Position"}, {"graph", {1, 1}}}}}};
    try {
        engine::Template t("Units/Bad.prefab", unit);
        ADD_FAILURE() << "accepted a short graph";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"graph\""), std::string::npos) << e.what();
    }
    // A board with fewer cells than its size leaves the missing entries empty.
    nlohmann::json few = SmallMap(2, 2);
    // Four cells now stand on a board of 2 by 3. Filling starts at the top row, so the children
    // take {0, 2}, {1, 2}, {0, 1} and {1, 1}, and the bottom row has no cells. The map is still
    // accepted, so GetGrid can return null even for an index within the board's size.
    few["children"][1]["components"][0]["sizeY"] = 3;
    BattleSys_Map* map = Build(few);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetGrid(V2{0, 0}), nullptr);
    EXPECT_NE(map->GetGrid(V2{0, 2}), nullptr);
}

}  // namespace
