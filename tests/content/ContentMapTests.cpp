// Every level's map, loaded through the real template loader and started as
// the battle starts it, in every user-group folder: it has every road its
// waves send monsters along, its obstacles, source wheels and axes name units
// of their kind, its roads run beside build cells, a source wheel has build
// cells beside it within tower reach of a road, and it fits a portrait screen.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "battle/board/BattleBoardInstall.h"
#include "battle/board/BattleContent.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/units/BattleActor.h"
#include "tests/battle/BattleFixture.h"
#include "tests/content/ContentFixture.h"

namespace {

using V2 = engine::Vector2Int;
std::string S(int v) { return std::to_string(v); }
// Writes a cell as "(1, 1)", the form the broken-map test searches for in the report.
std::string P(V2 i) { return "(" + S(i.x) + ", " + S(i.y) + ")"; }

// A cell beside a road: its centre at most one and a half cells from the road's line.
constexpr float kBesideRoad = 1.5f;
// The screen the layout is made for.
constexpr float kScreenW = 540.0f, kScreenH = 960.0f;

// Distance from p to the nearest point of the piece from a to b. t is the place of p's foot along
// that piece, 0 at a and 1 at b. When a and b coincide the division is skipped and the result is
// the distance to a.
float SegmentDistance(engine::Vector2 p, engine::Vector2 a, engine::Vector2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    // Keeps the nearest point on the piece. For p (3, 1), a (0, 0) and b (2, 0), t is 6 / 4 = 1.5
    // and becomes 1, so the distance is measured to b and is about 1.41; without the clamp it
    // would be 1.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// The smallest distance from p to any piece of the road, in x and y only. A road without nodes
// gives 1e30, far from everything.
float RoadDistance(const RoadLine& road, engine::Vector3 p) {
    float best = 1e30f;
    for (size_t i = 0; i < road.Nodes.size(); ++i) {
        const auto& a = road.Nodes[i];
        // The last node is paired with itself. That lets a road of a single node still have a
        // distance, and adds nothing wrong for longer roads, whose last node already ends a piece.
        const auto& b = road.Nodes[std::min(i + 1, road.Nodes.size() - 1)];
        best = std::min(best, SegmentDistance({p.x, p.y}, {a.x, a.y}, {b.x, b.y}));
    }
    return best;
}

// The shortest attack range of the towers that fire.
float ShortestTowerRange(const cfg::Tables& t) {
    // Gain towers do not count, nor do towers without a unit row. Taking the smallest range makes
    // the reach check strict: a cell that passes it suits every tower counted here.
    float r = 1e30f;
    for (const auto& tower : t.TblTower.DataList())
        if (!tower.IsGainTower)
            if (const cfg::UnitConfig* u = t.TblUnit.GetById(tower.Id)) r = std::min(r, u->AtkRange);
    return r;
}

// What is wrong with a started map for a level, one message per fault.
std::vector<std::string> MapProblems(const BattleSys_Map& map, const cfg::Tables& t, const cfg::PassConfig& pass) {
    // Faults are gathered and not thrown, so one run shows everything that is wrong with a map.
    std::vector<std::string> bad;
    auto need = [&bad](bool ok, const std::string& m) {
        if (!ok) bad.push_back(m);
    };
    const GridGroup* grid = map.gridGroup;
    // The checks below walk the cell table, so without one this is the only fault that can be
    // told.
    if (!grid) return {"no cell table on BuildRoot"};

    // Roads and the roads the waves use.
    need(map.RoadLineCount() >= 1, "no road");
    // Displays are matched to roads by index, here and in the wave test, so the two counts have to
    // agree.
    need(map.roadPaths.size() == size_t(map.RoadLineCount()),
         S(int(map.roadPaths.size())) + " road displays for " + S(map.RoadLineCount()) + " roads");
    for (int r = 0; r < map.RoadLineCount(); ++r)
        need(map.GetRoad(r)->Nodes.size() >= 2, "road " + S(r) + " has " + S(int(map.GetRoad(r)->Nodes.size())) + " node(s)");
    // Follows the level's waves to their groups and asks whether the map has the road each group
    // walks. A group without a row is passed over like a wave without one.
    for (int32_t wid : pass.WaveIDArray) {
        const cfg::WaveConfig* wave = t.TblWave.GetOrDefault(wid);
        if (!wave) continue;  // the table validator reports it
        for (int32_t gid : wave->Groups)
            if (const cfg::GroupConfig* g = t.TblGroup.GetOrDefault(gid))
                need(map.ValidRoad(g->Path), "wave " + S(wid) + " group " + S(gid) + " names road " + S(g->Path) +
                                                 " of a map with " + S(map.RoadLineCount()));
    }

    // Cells and the units they place.
    auto unitOfKind = [&t](int32_t id, const char* group) {
        // The Building tag is tested as a bit, so a unit with further tags passes too. ActionGroup
        // then separates source wheels from axes.
        const cfg::UnitConfig* u = t.TblUnit.GetById(id);
        return u && u->ActionGroup == group && (static_cast<int32_t>(u->Tag) & content::V(cfg::E_TagType::Building));
    };
    // Gives null beyond the board's edge, so callers can step to all four sides of a border cell.
    auto at = [&](V2 i) -> const Grid* { return map.ValidIndex(i) ? map.GetGrid(i) : nullptr; };
    const V2 sides[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    // Filled by the walk over the board and used by the later checks: cells for the roads and the
    // screen, wheels for the charging check.
    std::vector<const Grid*> cells, wheels;
    for (int x = 0; x < grid->sizeX; ++x)
        for (int y = 0; y < grid->sizeY; ++y) {
            const Grid* g = grid->At(x, y);
            // A hole in the table is reported and then skipped, because there is no cell to read a
            // mode from.
            need(g != nullptr, "no cell at " + P({x, y}));
            if (!g) continue;
            cells.push_back(g);
            const std::string w = "cell " + P(g->index);
            switch (g->Mode()) {
                case E_GridMode::Obstacle: {
                    // Here the whole tag is compared, unlike the bit test for wheels and axes: an
                    // obstacle unit may carry no other tag.
                    const cfg::UnitConfig* u = t.TblUnit.GetById(g->ObstacleID);
                    need(u && u->Tag == cfg::E_TagType::Obstacle, w + ": obstacle " + S(g->ObstacleID) + " is no obstacle unit");
                    break;
                }
                case E_GridMode::SourceWheel:
                    need(unitOfKind(g->SourceWheelID, "Gear_Source"), w + ": source wheel " + S(g->SourceWheelID) + " is no source wheel unit");
                    // The wheel is kept even when its unit is wrong, so its surroundings are still
                    // checked and both faults show up in one report.
                    wheels.push_back(g);
                    break;
                case E_GridMode::SourceAxis: {
                    need(unitOfKind(g->SourceAxisID, "Gear_Axis"), w + ": source axis " + S(g->SourceAxisID) + " is no source axis unit");
                    // Only the four direct sides count; a wheel that meets the axis at a corner
                    // does not touch it.
                    bool touches = false;
                    for (V2 s : sides)
                        if (const Grid* n = at(g->index + s)) touches |= n->Mode() == E_GridMode::SourceWheel;
                    need(touches, w + ": source axis touches no source wheel");
                    break;
                }
                default: break;
            }
        }

    // Every road runs beside build cells.
    for (int r = 0; r < map.RoadLineCount(); ++r) {
        // Counts the build cells whose centre lies within kBesideRoad of this road. Each road is
        // judged alone, so a second road far from all build cells is found even when the first one
        // is fine.
        int beside = 0;
        for (const Grid* g : cells)
            beside += g->Mode() == E_GridMode::Build && RoadDistance(*map.GetRoad(r), g->transform()->position()) <= kBesideRoad;
        need(beside > 0, "road " + S(r) + " has no build cell beside it");
    }

    // A tower beside a source wheel (or beside an axis on it) is charged; one
    // of those cells must reach a road.
    const float reach = ShortestTowerRange(t);
    need(!wheels.empty(), "no source wheel");
    // One flag for the whole map: a single good cell at any wheel is enough, whereas the check for
    // build cells is made for each wheel.
    bool charged = false;
    for (const Grid* wheel : wheels) {
        // The build cells this wheel can feed, directly or through one axis. A cell reached both
        // ways is listed twice, which does no harm as only emptiness and distance are asked.
        std::vector<const Grid*> fed;
        for (V2 s : sides) {
            const Grid* n = at(wheel->index + s);
            if (!n) continue;
            if (n->Mode() == E_GridMode::Build) fed.push_back(n);
            // Goes one axis further and no more. With a wheel at (1, 1) and an axis at (2, 1), the
            // build cells among (2, 0), (2, 2) and (3, 1) are added; the axis's fourth neighbour
            // is the wheel itself and fails the mode test. A second axis behind the first is not
            // followed.
            if (n->Mode() == E_GridMode::SourceAxis)
                for (V2 s2 : sides)
                    if (const Grid* m = at(n->index + s2); m && m->Mode() == E_GridMode::Build) fed.push_back(m);
        }
        // Cells found through an axis count here as well, so a wheel with axes on its sides passes
        // if one of them has a build cell next to it.
        need(!fed.empty(), "source wheel " + P(wheel->index) + " has no build cell beside it");
        for (const Grid* g : fed)
            for (int r = 0; r < map.RoadLineCount(); ++r)
                charged |= RoadDistance(*map.GetRoad(r), g->transform()->position()) <= reach;
    }
    need(charged, "no build cell beside a source wheel is within tower reach of a road");

    // The board and the roads are on a portrait screen (camera as the battle sets it).
    const float orth = std::max(1.0f, (kScreenH / kScreenW) / (16.0f / 9.0f) * 0.9f) * map.OrthSize;
    // For 540 by 960 the factor on OrthSize is max(1, 0.9) = 1, so orth equals OrthSize and is
    // half the height of the view. An OrthSize of 8 then gives a half width of 8 * 540 / 960 =
    // 4.5.
    const float halfW = orth * kScreenW / kScreenH;
    const engine::Vector3 f = map.FollowPoint();
    auto onScreen = [&](engine::Vector3 p, float pad) {
        // The view is centred on the follow point. The pad of a cell is half its side, so the
        // whole cell must fit: with a half width of 4.5, a centre 4 away just passes. The 1e-4
        // absorbs rounding in such border cases.
        return std::abs(p.x - f.x) + pad <= halfW + 1e-4f && std::abs(p.y - f.y) + pad <= orth + 1e-4f;
    };
    // Cells of mode None may lie outside the view, as they are left out of this check.
    for (const Grid* g : cells)
        if (g->Mode() != E_GridMode::None) need(onScreen(g->transform()->position(), 0.5f), "cell " + P(g->index) + " is off screen");
    // Nodes get no pad: a road may run right up to the edge, but none of its nodes may lie beyond
    // it.
    for (int r = 0; r < map.RoadLineCount(); ++r)
        for (const auto& n : map.GetRoad(r)->Nodes) need(onScreen(n, 0.0f), "road " + S(r) + " leaves the screen");
    return bad;
}

// Puts each message on a line of its own. An empty list gives an empty string, which the tests
// compare with "" to say that nothing is wrong.
std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += "\n  " + s;
    return out;
}

// Starts real level maps on top of the battle fixture. The tests destroy each map before they
// start the next, so one map is alive at a time.
class LevelMapTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleBoardInstall::Install();
        BattleFixture::SetUp();
    }
    // The map as the battle mode makes it: instantiated, then started before its first frame.
    BattleSys_Map* Start(const std::string& address, std::string* error) {
        // On failure the result is null and the reason goes to error. Callers that need no reason
        // pass null for it.
        auto tpl = engine::Assets::LoadNow<engine::Template>(address, error);
        if (!tpl) return nullptr;
        engine::GameObject* go = tpl->Instantiate();
        // Callers read roads, cells and displays straight away, so the map has to be started
        // before it is handed out.
        Frame();
        // Also null when the template has no map component on its root, so callers check a single
        // pointer.
        return go ? go->GetComponent<BattleSys_Map>() : nullptr;
    }
};

TEST_F(LevelMapTest, EveryLevelsMapLoadsAndPlaysInEveryFolder) {
    // Map addresses over all folders together. A map used by several levels or folders counts
    // once, and the total at the end must be exactly 20.
    std::set<std::string> seen;
    for (const content::Folder& folder : content::kFolders) {
        const auto& loaded = content::LoadFolder(folder);
        ASSERT_TRUE(loaded.Ok()) << folder.name << ": " << loaded.error;
        const cfg::Tables& t = *loaded.tables;
        // Guards the loop below: a folder with few or no levels would otherwise pass without
        // checking much.
        ASSERT_GE(t.TblPass.DataList().size(), 20u) << folder.name;
        for (const cfg::PassConfig& pass : t.TblPass.DataList()) {
            const std::string where = std::string(folder.name) + " level " + S(pass.Id) + " map " + pass.MapID;
            std::string error;
            BattleSys_Map* map = Start(pass.MapID, &error);
            ASSERT_TRUE(map) << where << ": " << error;
            // The newly started map must also be the one the battle code finds through the shared
            // instance.
            ASSERT_EQ(map, BattleSys_Map::InstanceNoAlloc()) << where;
            seen.insert(pass.MapID);
            // Chapter 1 has one road up to level 5, every later level two.
            EXPECT_EQ(map->RoadLineCount(), pass.Id <= 5 ? 1 : 2) << where;
            auto bad = MapProblems(*map, t, pass);
            EXPECT_TRUE(bad.empty()) << where << ":" << Join(bad);
            // Destroyed at once and not at the end of a frame, so the next level's map does not
            // meet this one.
            engine::DestroyImmediate(map->gameObject());
        }
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(LevelMapTest, EachWaveShowsTheRoadsItsGroupsUse) {
    // Listens during the whole test, so an error logged while any map starts or any wave is shown
    // fails the last check.
    BattleLogLines log;
    const cfg::Tables& t = *DataTableModule::Tables();
    for (const cfg::PassConfig& pass : t.TblPass.DataList()) {
        BattleSys_Map* map = Start(pass.MapID, nullptr);
        ASSERT_TRUE(map) << pass.MapID;
        for (int w = 0; w < int(pass.WaveIDArray.size()); ++w) {
            // expected comes from the tables, shown from the displays that are active after the
            // event. Both are sets, so several groups on one road count once.
            std::set<int> expected, shown;
            for (int32_t gid : t.TblWave.GetOrDefault(pass.WaveIDArray[size_t(w)])->Groups)
                expected.insert(t.TblGroup.GetOrDefault(gid)->Path);
            // w is the wave's position in the level, counted from 0, not its id in the wave table.
            EventModule::BroadCast<E_GameEvent::WaveStart>(pass.Id, w);
            for (int r = 0; r < int(map->roadPaths.size()); ++r)
                if (map->roadPaths[size_t(r)]->gameObject()->activeSelf()) shown.insert(r);
            EXPECT_EQ(shown, expected) << "level " << pass.Id << " wave " << w;
            // Hides every road again. Otherwise a road left over from this wave could pass as
            // shown by the next one.
            for (RoadPathDisplay* p : map->roadPaths) p->Show(false);
        }
        engine::DestroyImmediate(map->gameObject());
    }
    EXPECT_EQ(log.ErrorCount(), 0);
}

// The checks find each fault of a broken map: a road of one node off the
// screen and away from the cells, a level whose waves use a second road, an
// obstacle naming a tower, an axis naming the wheel and touching none, and a
// wheel walled in by missing cells.
TEST_F(LevelMapTest, TheChecksFindEachFaultOfABrokenMap) {
    // Describes one board cell as a child object at (x, y), with the given grid component and a
    // trigger box one unit wide.
    auto cell = [](int k, int x, int y, nlohmann::json grid) {
        return nlohmann::json{{"name", "C" + S(k)},
                              {"position", {float(x), float(y), 0.0f}},
                              {"components", {grid, {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {1.0, 1.0}}}}}};
    };
    // Row from the top: wheel walled in by None cells; an obstacle naming a
    // tower; an axis naming the wheel, away from it.
    auto G = [](const char* mode, const char* key = nullptr, int id = 0) {
        nlohmann::json g = nlohmann::json::object();
        g["type"] = "Grid";
        g["mode"] = mode;
        // The unit id is written only for modes that name a unit; None and Build cells get no such
        // entry.
        if (key) g[key] = id;
        return g;
    };
    const std::vector<std::vector<nlohmann::json>> layout = {
        {G("None"), G("None"), G("Build")},
        {G("None"), G("SourceWheel", "sourceWheelID", 9001), G("None")},
        {G("Obstacle", "obstacleID", 1001), G("None"), G("SourceAxis", "sourceAxisID", 9001)},
    };
    nlohmann::json cells = nlohmann::json::array();
    // The layout lists the top row first while y grows upwards, so y is 2 - i. The wheel in the
    // middle lands at (1, 1), the obstacle at (0, 0), the axis at (2, 0) and the only build cell
    // at (2, 2).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cells.push_back(cell(i * 3 + j, j, 2 - i, layout[size_t(i)][size_t(j)]));
    // The single road node at (-20, -20) causes three of the faults: too few nodes, no build cell
    // near it and off the screen. One road display is given, so the display count matches and adds
    // no fault.
    nlohmann::json tree = {
        {"name", "Broken"},
        {"components", {{{"type", "BattleSys_Map"}}}},
        {"children",
         {{{"name", "RoadRoot"},
           {"children", {{{"name", "Road0"}, {"components", {{{"type", "RoadLine"}}}},
                          {"children", {{{"name", "N0"}, {"position", {-20, -20, 0}}}}}}}}},
          {{"name", "BuildRoot"}, {"components", {{{"type", "GridGroup"}, {"sizeX", 3}, {"sizeY", 3}}}}, {"children", cells}},
          {{"name", "FollowTarget"}, {"position", {1, 1, 0}}},
          {{"name", "PathRoot"}, {"children", {{{"name", "P0"}, {"components", {{{"type", "RoadPathDisplay"}}}}}}}}}}};
    engine::Template tpl("Maps/Broken.prefab", tree);
    engine::GameObject* go = tpl.Instantiate();
    Frame();
    BattleSys_Map* map = go->GetComponent<BattleSys_Map>();
    const cfg::Tables& t = *DataTableModule::Tables();
    // Level 6 is the first level expected to have two roads, so its groups name road 1, which a
    // map with only road 0 lacks.
    const cfg::PassConfig* twoRoads = t.TblPass.GetOrDefault(6);
    ASSERT_TRUE(twoRoads);

    const std::string report = Join(MapProblems(*map, t, *twoRoads));
    // Parts of messages are searched for, so further faults in the report do no harm. The wheel
    // accounts for two of them: its four neighbours are None cells, so it feeds nothing and no fed
    // cell can reach a road.
    for (const char* fault : {"road 0 has 1 node(s)", "names road 1 of a map with 1", "obstacle 1001 is no obstacle unit",
                              "source axis 9001 is no source axis unit", "source axis touches no source wheel",
                              "source wheel (1, 1) has no build cell beside it", "road 0 has no build cell beside it",
                              "no build cell beside a source wheel is within tower reach", "road 0 leaves the screen"})
        EXPECT_NE(report.find(fault), std::string::npos) << "missed: " << fault << "\nreport:" << report;
    // The shipped level 6 map passes the same checks.
    engine::DestroyImmediate(go);
    // The counterpart to the broken map: the same level and tables with the right map give an
    // empty report, so the checks do not simply reject everything.
    BattleSys_Map* level6 = Start(twoRoads->MapID, nullptr);
    ASSERT_TRUE(level6);
    EXPECT_EQ(Join(MapProblems(*level6, t, *twoRoads)), "");
}

// The battle's own start check (the one that refuses a battle that cannot
// be played) passes every level of every folder: its rows resolve, its map
// has the roads its groups walk and the units its cells place, and every
// unit template it spawns loads and is a battle unit.
TEST_F(LevelMapTest, EveryLevelPassesTheBattlesStartCheckInEveryFolder) {
    // Template paths already tried, over all folders. Many levels share units, and each template
    // is loaded and instantiated only once.
    std::set<std::string> templatesSeen;
    for (const content::Folder& folder : content::kFolders) {
        const auto& loaded = content::LoadFolder(folder);
        ASSERT_TRUE(loaded.Ok()) << folder.name << ": " << loaded.error;
        const cfg::Tables& t = *loaded.tables;
        for (const cfg::PassConfig& pass : t.TblPass.DataList()) {
            const std::string where = std::string(folder.name) + " level " + S(pass.Id);
            // The pass id also serves as the level id, so every pass needs a level row of the same
            // id.
            EXPECT_EQ(Join(BattleContent::TableProblems(t, pass.Id, pass.Id)), "") << where;
            BattleSys_Map* map = Start(pass.MapID, nullptr);
            ASSERT_TRUE(map) << where;
            EXPECT_EQ(Join(BattleContent::MapProblems(t, pass, *map)), "") << where;
            engine::DestroyImmediate(map->gameObject());
            for (const BattleContent::TemplateUse& use : BattleContent::UnitTemplates(t, pass)) {
                // insert reports false for a path seen before, and the use is skipped.
                if (!templatesSeen.insert(use.unit->ResPath).second) continue;
                std::string error;
                auto tpl = engine::Assets::LoadNow<engine::Template>(use.unit->ResPath, &error);
                ASSERT_TRUE(tpl) << where << ", " << use.where << ": " << error;
                engine::GameObject* go = tpl->Instantiate();
                // Loading alone is not enough: the instance must carry a BattleActor on its root.
                EXPECT_TRUE(go && go->GetComponent<BattleActor>()) << use.unit->ResPath << " is no battle unit";
                if (go) engine::DestroyImmediate(go);
            }
        }
    }
    // Keeps the test from passing emptily if hardly any template were listed for the levels.
    EXPECT_GT(templatesSeen.size(), 5u);
}

// Shipped tables with some rows changed (file -> edit of its rows).
std::shared_ptr<const cfg::Tables> Edited(const std::map<std::string, std::function<void(nlohmann::json&)>>& edits) {
    // Starts from the shipped texts on each call, so edits made for one case never reach another.
    auto texts = cfg::ReadTableFolder(std::filesystem::path(content::DataRoot()) / "Tables");
    if (!texts) return nullptr;
    for (const auto& [file, edit] : edits) {
        // Each edit works on parsed rows, which are written back as text and read by the real
        // loader. at() throws for a file name that is not in the folder, so a mistyped name cannot
        // pass as an edit without effect.
        nlohmann::json rows = nlohmann::json::parse(texts->at(file));
        edit(rows);
        (*texts)[file] = rows.dump();
    }
    cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
    // The edits may break links between tables but not the form of a row: the loader has to accept
    // them, so that the fault is left for the start check to find.
    EXPECT_TRUE(r.Ok()) << r.error;
    return std::shared_ptr<const cfg::Tables>(std::move(r.tables));
}

// Returns the row inside rows, so assigning to it changes the table. An unknown id throws, because
// an edit that hit nothing would make its case meaningless.
nlohmann::json& RowWithId(nlohmann::json& rows, int id) {
    for (auto& r : rows)
        if (r["id"] == id) return r;
    throw std::runtime_error("no row " + S(id));
}

// Each way a battle's rows can fail to resolve is found, named by file, row
// (counted from 1) and field: the one thing the battle then says.
TEST_F(LevelMapTest, TheStartCheckFindsEachRowThatDoesNotResolve) {
    const cfg::Tables& shipped = *DataTableModule::Tables();
    // The ids are looked up along level 1's own chain, from its first wave to that wave's first
    // group and its monster, so the cases still fit when the shipped ids change.
    const int firstWave = shipped.TblPass.Get(1).WaveIDArray.front();
    const int firstGroup = shipped.TblWave.Get(firstWave).Groups.front();
    const std::string monster = shipped.TblGroup.Get(firstGroup).MonsterId;
    int chainGroup = 0;
    // Each match overwrites the one before, so the last group with both lists filled is used.
    for (const auto& g : shipped.TblGroup.DataList())
        if (!g.ZumaMonsterList.empty() && !g.ZumaNumberList.empty()) chainGroup = g.Id;
    ASSERT_NE(chainGroup, 0);
    int chainPass = 0;
    // Finds a level that really sends this group, since only then does the start check look at it.
    // The test for 0 keeps the first level found.
    for (const auto& p : shipped.TblPass.DataList())
        for (int w : p.WaveIDArray)
            for (int g : shipped.TblWave.Get(w).Groups)
                if (g == chainGroup && chainPass == 0) chainPass = p.Id;
    ASSERT_NE(chainPass, 0);
    using Edit = std::function<void(nlohmann::json&)>;
    // One way to break the tables: the edits by file, the pass and level to check, and a piece of
    // text the report must contain.
    struct Case {
        const char* name;
        std::map<std::string, Edit> edits;
        int pass, level;
        std::string said;
    };
    // The first two cases edit nothing and ask for ids that have no row. The others change one
    // place each. Where the row number depends on the shipped data, the expected text starts at
    // the id or the field.
    const std::vector<Case> cases = {
        {"no pass row", {}, 99999, 1, "tbl_tblpass: no row with id 99999"},
        {"no level row", {}, 1, 99999, "tbl_tbllevel: no row with id 99999"},
        {"no waves", {{"tbl_tblpass", [](nlohmann::json& r) { RowWithId(r, 1)["WaveIDArray"] = nlohmann::json::array(); }}}, 1, 1,
         "tbl_tblpass row 1 (id 1), field \"WaveIDArray\": no waves"},
        {"no map", {{"tbl_tblpass", [](nlohmann::json& r) { RowWithId(r, 1)["MapID"] = ""; }}}, 1, 1,
         "tbl_tblpass row 1 (id 1), field \"MapID\": no map"},
        {"wave not in its table", {{"tbl_tblpass", [](nlohmann::json& r) { RowWithId(r, 1)["WaveIDArray"][1] = 777; }}}, 1, 1,
         "tbl_tblpass row 1 (id 1), field \"WaveIDArray[1]\": names no row of tbl_tblwave (777)"},
        {"wave without groups",
         {{"tbl_tblwave", [firstWave](nlohmann::json& r) { RowWithId(r, firstWave)["Groups"] = nlohmann::json::array(); }}}, 1, 1,
         "(id " + S(firstWave) + "), field \"Groups\": no groups"},
        {"group not in its table", {{"tbl_tblwave", [firstWave](nlohmann::json& r) { RowWithId(r, firstWave)["Groups"][0] = 4242; }}}, 1, 1,
         "(id " + S(firstWave) + "), field \"Groups[0]\": names no row of tbl_tblgroup (4242)"},
        {"monster not in its table",
         {{"tbl_tblgroup", [firstGroup](nlohmann::json& r) { RowWithId(r, firstGroup)["MonsterId"] = "Monster_Nobody"; }}}, 1, 1,
         "(id " + S(firstGroup) + "), field \"MonsterId\": names no row of tbl_tblunit (\"Monster_Nobody\")"},
        {"chain member not in its table",
         {{"tbl_tblgroup", [chainGroup](nlohmann::json& r) { RowWithId(r, chainGroup)["ZumaMonsterList"][0] = "Zuma_Nobody"; }}},
         chainPass, chainPass, "field \"ZumaMonsterList[0]\": names no row of tbl_tblunit (\"Zuma_Nobody\")"},
        {"monster template missing",
         {{"tbl_tblunit", [monster](nlohmann::json& r) {
               // Groups name their monster by key and not by id, so the unit row is searched for
               // by key here.
               for (auto& u : r)
                   if (u["key"] == monster) u["resPath"] = "Units/No_Such_Template";
           }}},
         1, 1, "(key " + monster + "), field \"resPath\": the template \"Units/No_Such_Template\" does not exist"},
        {"obstacle not in its table",
         {{"tbl_tblwave", [firstWave](nlohmann::json& r) {
               // All three lists are replaced together and hold one entry each, so the unknown
               // unit 31337 comes with a display time and a duration of its own.
               RowWithId(r, firstWave)["ObstacleIds"] = {31337};
               RowWithId(r, firstWave)["ObstacleDisplayTime"] = {1.0};
               RowWithId(r, firstWave)["ObstacleDuration"] = {5.0};
           }}},
         1, 1, "field \"ObstacleIds[0]\": names no row of tbl_tblunit (31337)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null here means that the table folder could not be read.
        std::shared_ptr<const cfg::Tables> t = Edited(c.edits);
        ASSERT_TRUE(t);
        const std::string report = Join(BattleContent::TableProblems(*t, c.pass, c.level));
        EXPECT_NE(report.find(c.said), std::string::npos) << "report:" << report;
    }

    // On the map: a road the map lacks, a cell placing a unit with no row.
    const cfg::PassConfig& one = shipped.TblPass.Get(1);
    // The map comes from the shipped data and serves both checks below; only the tables given
    // along with it are edited.
    BattleSys_Map* map = Start(one.MapID, nullptr);
    ASSERT_TRUE(map);
    // Level 1's map has one road, number 0, so a group sent along road 3 must be reported with
    // both the road and the count.
    std::shared_ptr<const cfg::Tables> offRoad = Edited({{"tbl_tblgroup", [firstGroup](nlohmann::json& r) { RowWithId(r, firstGroup)["Path"] = 3; }}});
    EXPECT_NE(Join(BattleContent::MapProblems(*offRoad, offRoad->TblPass.Get(1), *map))
                  .find("(id " + S(firstGroup) + "), field \"Path\": road 3 is not on the map \"" + one.MapID + "\", which has 1 road(s)"),
              std::string::npos);
    // Any wheel on the board will do; the loops keep the id of the last one found.
    int wheel = 0;
    for (int x = 0; x < map->Width(); ++x)
        for (int y = 0; y < map->Height(); ++y)
            if (const Grid* g = map->gridGroup->At(x, y); g && g->Mode() == E_GridMode::SourceWheel) wheel = g->SourceWheelID;
    ASSERT_NE(wheel, 0);
    // The unit row stays whole and only its id moves to 99001, so the tables still load while the
    // wheel's cell names an id without a row.
    std::shared_ptr<const cfg::Tables> noWheel = Edited({{"tbl_tblunit", [wheel](nlohmann::json& r) {
        for (auto& u : r)
            if (u["id"] == wheel) u["id"] = 99001;
    }}});
    EXPECT_NE(Join(BattleContent::MapProblems(*noWheel, noWheel->TblPass.Get(1), *map)).find("field \"sourceWheelID\": names no row of tbl_tblunit (" + S(wheel) + ")"),
              std::string::npos);
    engine::DestroyImmediate(map->gameObject());
}

}  // namespace
