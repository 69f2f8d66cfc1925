/*
 * Holds the cells of the battle board, the units standing on them and the roads. GridGroup::Init
 * builds the cell table from child objects and gives the cells their indices, which placing a unit
 * relies on, so it has to run first. Grid::SetBattle then asks the unit's BACmpt_Position to bind
 * or unbind, and that calls ForceSetBattle on each board cell of the unit's footprint.
 * ForceSetBattle is where a cell's occupant, ids and mode change and where the tower events are
 * sent.
 */
#include "battle/board/BoardCells.h"

#include <cmath>

#include "battle/board/BattleSys_Map.h"
#include "battle/units/BattleActor.h"
#include "config/records/UnitConfig.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/Renderers.h"
#include "foundation/GameObjUitl.h"
#include "framework/events/EventModule.h"

const char* GridModeName(E_GridMode mode) {
    switch (mode) {
        case E_GridMode::None: return "None";
        case E_GridMode::Build: return "Build";
        case E_GridMode::Obstacle: return "Obstacle";
        case E_GridMode::SourceWheel: return "SourceWheel";
        case E_GridMode::SourceAxis: return "SourceAxis";
        case E_GridMode::Reserve: return "Reserve";
    }
    return "?";
}

// ---- masks ----

void Graph::OnCellValueChanged() {
    // Copies the nine named flags row by row, so the cell in column x and row y is at y * 3 + x.
    // Has to run after a flag is changed, or cells keeps the old values.
    cells = {topLeft, topMid, topRight, centerLeft, centerMid, centerRight, bottomLeft, bottomMid, bottomRight};
}

void Graph::SetCells(const std::array<bool, 9>& v) {
    topLeft = v[0], topMid = v[1], topRight = v[2];
    centerLeft = v[3], centerMid = v[4], centerRight = v[5];
    bottomLeft = v[6], bottomMid = v[7], bottomRight = v[8];
    OnCellValueChanged();
}

// Turns the two masks into cell offsets. The first marked cell of location is the origin, and each
// marked cell of graph is stored relative to it. With location marked at 4 and graph at 4 and 5,
// the origin is (1, 1), map is (1, 1) and (2, 1), and local is (0, 0) and (1, 0).
void Location::OnGraphValueChanged() {
    location.OnCellValueChanged();
    graph.OnCellValueChanged();
    // Stays at (0, 0), the top left, when location has no marked cell.
    origin = {};
    for (int i = 0; i < 9; ++i)
        if (location.cells[static_cast<size_t>(i)]) {
            origin = {i % 3, i / 3};
            break;
        }
    map.clear();
    local.clear();
    for (int i = 0; i < 9; ++i)
        if (graph.cells[static_cast<size_t>(i)]) map.push_back({i % 3, i / 3});
    for (engine::Vector2Int m : map) local.push_back(m - origin);
}

// ---- unit binding ----

std::vector<engine::Vector2Int> BACmpt_Position::FootprintFrom(engine::Vector2Int index) const {
    std::vector<engine::Vector2Int> cells;
    // A unit without a marked shape takes just the one cell. Otherwise index (3, 2) with offsets
    // (0, 0) and (1, 0) covers (3, 2) and (4, 2).
    if (location.local.empty()) cells.push_back(index);
    for (engine::Vector2Int off : location.local) cells.push_back(index + off);
    return cells;
}

// Moves the unit and marks the cells of its footprint as taken by it. Cells held at the former
// index are not freed here, so UnBindPosition has to come before a move.
void BACmpt_Position::BindPosition(engine::Vector3 position, engine::Vector2Int index, engine::Vector2Int coordinate) {
    BattleActor* unit = Owner();
    if (!unit) return;
    unit->transform()->SetPosition(position);
    PreIndex = Index;
    Index = index;
    Coordinate = coordinate;
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    // Without a map the unit is still moved and its index recorded; only the marking is left out.
    if (!map) return;
    // Parts of the footprint that fall outside the board are skipped.
    for (engine::Vector2Int cell : FootprintFrom(Index))
        if (map->ValidIndex(cell))
            if (Grid* g = map->GetGrid(cell)) g->ForceSetBattle(unit);
}

// Works from the current Index, so it has to run before that is overwritten by a new binding or
// reset by OnRelease.
void BACmpt_Position::UnBindPosition() {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!map) return;
    for (engine::Vector2Int cell : FootprintFrom(Index))
        if (map->ValidIndex(cell))
            if (Grid* g = map->GetGrid(cell)) g->ForceSetBattle(nullptr);
}

void BACmpt_Position::OnRelease() {
    PreIndex = {};
    Index = {};
    Coordinate = {};
}

namespace {
std::array<bool, 9> ReadMask(engine::FieldReader& r, const char* key) {
    std::array<bool, 9> out{};
    nlohmann::json v;
    // A missing key leaves all nine cells unmarked.
    if (!r.Read(key, v)) return out;
    if (!v.is_array() || v.size() != 9) r.Fail(key, "must be a list of 9 cells (0 or 1), row by row from the top left");
    for (size_t i = 0; i < 9; ++i) {
        const auto& c = v[i];
        // Accepts true and false as well as the integers 0 and 1; 2 or 1.0 is refused.
        if (c.is_boolean()) out[i] = c.get<bool>();
        else if (c.is_number_integer() && (c.get<int64_t>() == 0 || c.get<int64_t>() == 1)) out[i] = c.get<int64_t>() == 1;
        else r.Fail(key, "cell " + std::to_string(i) + " must be 0 or 1");
    }
    return out;
}
}  // namespace

void BACmpt_Position::ReadFields(engine::FieldReader& r) {
    location.location.SetCells(ReadMask(r, "location"));
    location.graph.SetCells(ReadMask(r, "graph"));
    // Only after both masks are read, because the offsets of one are measured from the origin in
    // the other.
    location.OnGraphValueChanged();
}

// ---- cells ----

Grid::Grid(const Grid& o)
    : engine::Component(o),
      mode(o.mode),
      canUseColor(o.canUseColor),
      canNotUseColor(o.canNotUseColor),
      ObstacleID(o.ObstacleID),
      ObstacleUniqueName(o.ObstacleUniqueName),
      SourceWheelID(o.SourceWheelID),
      SourceWheelUniqueName(o.SourceWheelUniqueName),
      SourceAxisID(o.SourceAxisID),
      SourceAxisUniqueName(o.SourceAxisUniqueName) {}

void Grid::Awake() {
    if (engine::Transform* b = transform()->Find("Body")) {
        body = b->gameObject();
        spriteRenderer = b->gameObject()->GetComponent<engine::SpriteRenderer>();
    }
    if (auto* c = gameObject()->GetComponent<engine::BoxCollider2D>()) {
        c->SetEnabled(true);
        box = c;
    }
}

engine::Vector3 Grid::TowerSuggestPosition() const { return transform()->position() + engine::Vector3{0.0f, 0.0f, -1.0f}; }

void Grid::SetBattle(BattleActor* unit) {
    BattleActor* current = battle.Get();
    // Setting the same unit again, or clearing an empty cell, sends no events.
    if (unit == current) return;
    if (!unit) {
        // Frees the unit's whole footprint, not just this cell.
        if (current && current->positionCmpt) current->positionCmpt->UnBindPosition();
        return;
    }
    // The occupant is not stored here: BindPosition comes back to the cells through
    // ForceSetBattle. A unit without a position component changes nothing.
    if (unit->positionCmpt) unit->positionCmpt->BindPosition(TowerSuggestPosition(), index, coordinate);
}

void Grid::ForceSetBattle(BattleActor* unit) {
    // Read before it is overwritten, because the exit event reports the unit that left.
    BattleActor* previous = battle.Get();
    battle = unit;
    // The occupant is already the new one when these events go out, but ids and mode still have
    // their former values. When one unit directly replaces another, only the enter event is sent.
    if (!unit) EventModule::BroadCast<E_GameEvent::ExitTower>(previous);
    else EventModule::BroadCast<E_GameEvent::EnterTower>(unit);
    if (!unit) {
        BattleID = 0;
        ObstacleID = 0;
        // A cell that is emptied can be built on, also after an obstacle has stood there.
        mode = E_GridMode::Build;
    } else if (unit->Tags() == static_cast<int32_t>(cfg::E_TagType::Obstacle)) {
        // Reached only if Obstacle is the unit's sole tag; with a further tag bit it is handled as
        // a tower below.
        ObstacleID = unit->config ? unit->config->Id : 0;
        mode = E_GridMode::Reserve;
    } else {
        BattleID = unit->config ? unit->config->Id : 0;
        // An occupied tower cell keeps the Build mode, so whether it is free must be read from
        // battle, not from mode.
        mode = E_GridMode::Build;
    }
    // Sent once per cell, so a unit covering two cells sends it twice. Carries null when the cell
    // was emptied, which listeners must accept.
    EventModule::BroadCast<E_GameEvent::MoveTower>(unit);
}

void Grid::Tint(engine::Color c) {
    if (auto* r = spriteRenderer.Get()) r->color = c;
}
void Grid::CanUse() { Tint(canUseColor); }
void Grid::CanNotUse() { Tint(canNotUseColor); }
void Grid::Revert() { Tint(engine::Color::white()); }

void Grid::OnGridTypeChangedValue(E_GridMode m) {
    // Finds Body itself and so does not depend on Awake having run. Only the display changes; mode
    // is left alone.
    if (engine::Transform* b = transform()->Find("Body")) Quarn::Engine::GameObjUitl::SetObjActive(b->gameObject(), m != E_GridMode::None);
}

void Grid::ReadFields(engine::FieldReader& r) {
    static const std::map<std::string, E_GridMode, std::less<>> kModes = {
        {"None", E_GridMode::None},           {"Build", E_GridMode::Build},
        {"Obstacle", E_GridMode::Obstacle},   {"SourceWheel", E_GridMode::SourceWheel},
        {"SourceAxis", E_GridMode::SourceAxis}, {"Reserve", E_GridMode::Reserve}};
    r.ReadEnum("mode", mode, kModes);
    if (static_cast<int32_t>(mode) < 0 || static_cast<int32_t>(mode) > 5) r.Fail("mode", "must be 0 to 5");
    r.Read("canUseColor", canUseColor);
    r.Read("canNotUseColor", canNotUseColor);
    auto readId = [&r](const char* key, int32_t& out) {
        r.Read(key, out);
        if (out < 0) r.Fail(key, "must be a unit id of 0 or more");
    };
    readId("obstacleID", ObstacleID);
    r.Read("obstacleUniqueName", ObstacleUniqueName);
    readId("sourceWheelID", SourceWheelID);
    r.Read("sourceWheelUniqueName", SourceWheelUniqueName);
    readId("sourceAxisID", SourceAxisID);
    r.Read("sourceAxisUniqueName", SourceAxisUniqueName);
}

// ---- cell table ----

Grid* GridGroup::At(int x, int y) const {
    // The table is stored by column, x first. Null is also the answer for a place inside the board
    // whose child is missing or has no Grid.
    if (x < 0 || y < 0 || x >= static_cast<int>(Grids.size())) return nullptr;
    const auto& column = Grids[static_cast<size_t>(x)];
    return y < static_cast<int>(column.size()) ? column[static_cast<size_t>(y)] : nullptr;
}

void GridGroup::Init() {
    // A negative size counts by its absolute value, so -3 gives three columns.
    sizeX = std::abs(sizeX);
    sizeY = std::abs(sizeY);
    Grids.assign(static_cast<size_t>(sizeX), std::vector<Grid*>(static_cast<size_t>(sizeY), nullptr));
    engine::Transform* t = transform();
    for (int i = 0; i < sizeY; ++i) {
        for (int j = 0; j < sizeX; ++j) {
            // Children are read row by row, and index counts the rows in reverse while coordinate
            // counts them as listed. In a table 3 wide and 2 high, child 0 gets index (0, 1) and
            // coordinate (0, 0), and child 4 gets index (1, 0) and coordinate (1, 1).
            const int k = i * sizeX + j;
            // With too few children the remaining places stay null.
            if (k >= t->childCount()) return;
            Grid* g = t->GetChild(k)->gameObject()->GetComponent<Grid>();
            Grids[static_cast<size_t>(j)][static_cast<size_t>(sizeY - 1 - i)] = g;
            if (!g) continue;
            g->index = {j, sizeY - 1 - i};
            g->coordinate = {j, i};
        }
    }
}

void GridGroup::ReadFields(engine::FieldReader& r) {
    r.Read("sizeX", sizeX);
    r.Read("sizeY", sizeY);
    // Widened to 64 bits first, because the absolute value of the smallest 32-bit integer does not
    // fit in 32 bits.
    if (std::abs(static_cast<int64_t>(sizeX)) > kMaxSide) r.Fail("sizeX", "must be at most 256 cells");
    if (std::abs(static_cast<int64_t>(sizeY)) > kMaxSide) r.Fail("sizeY", "must be at most 256 cells");
}

// ---- roads ----

void RoadLine::Awake() {
    // Takes the children's world positions in their order, once; moving a child later does not
    // change the road.
    Nodes.clear();
    for (engine::Transform* child : transform()->children()) Nodes.push_back(child->position());
}

float RoadLine::Length() const {
    // Measured in x and y only: (0, 0), (3, 4), (3, 10) gives 5 + 6 = 11. Fewer than two nodes
    // give 0.
    float total = 0.0f;
    for (size_t i = 1; i < Nodes.size(); ++i) {
        float dx = Nodes[i].x - Nodes[i - 1].x, dy = Nodes[i].y - Nodes[i - 1].y;
        total += std::sqrt(dx * dx + dy * dy);
    }
    return total;
}

void RoadPathDisplay::Show(bool show) { Quarn::Engine::GameObjUitl::SetObjActive(gameObject(), show); }
