// The cells of the board and a unit's footprint on them.
//
// Index and coordinate: a cell index (x, y) addresses GridGroup::Grids; its
// coordinate, the visual row and column, is (x, sizeY - 1 - y). The mapping is
// its own inverse. Child k = i * sizeX + j of "BuildRoot" (row i from the top,
// column j) is the cell of index (j, sizeY - 1 - i) and coordinate (j, i).
//
// A unit occupies the cells at its BACmpt_Position::Index plus each offset of
// its footprint (a footprint without offsets is the single cell at Index).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "framework/core/ActorComponent.h"

namespace engine {
class BoxCollider2D;
class SpriteRenderer;
}  // namespace engine

enum class E_GridMode : int32_t { None = 0, Build = 1, Obstacle = 2, SourceWheel = 3, SourceAxis = 4, Reserve = 5 };
const char* GridModeName(E_GridMode mode);

// A 3 x 3 mask; cell i is column i % 3, row i / 3 (row 0 the top row).
class Graph {
public:
    bool topLeft = false, topMid = false, topRight = false;
    bool centerLeft = false, centerMid = false, centerRight = false;
    bool bottomLeft = false, bottomMid = false, bottomRight = false;
    std::array<bool, 9> cells{};
    // Refreshes `cells` from the nine flags.
    void OnCellValueChanged();
    // Sets the nine flags (and cells) from a row-major list of 9.
    void SetCells(const std::array<bool, 9>& values);
};

// A unit's footprint: `location`'s first set cell is the origin, `graph`'s set
// cells are the occupied ones; `local` are their offsets from the origin.
class Location {
public:
    Graph location;
    Graph graph;
    engine::Vector2Int origin;
    std::vector<engine::Vector2Int> map;
    std::vector<engine::Vector2Int> local;
    // Recomputes origin, map and local from the two masks.
    void OnGraphValueChanged();
};

class Grid;

// Binds a unit to the cells of its footprint.
class BACmpt_Position : public ActorComponent<BattleActor> {
public:
    BACmpt_Position() = default;
    BACmpt_Position(const BACmpt_Position& o) : ActorComponent<BattleActor>(o), location(o.location) {}

    engine::Vector2Int PreIndex;
    engine::Vector2Int Index;
    engine::Vector2Int Coordinate;
    Location location;

    // Moves the unit to `position`, remembers the index before, and takes
    // every footprint cell that lies on the board.
    void BindPosition(engine::Vector3 position, engine::Vector2Int index, engine::Vector2Int coordinate);
    // Releases the same cells; Index stays.
    void UnBindPosition();
    // The footprint's cells from `index` (offsets, or the index itself).
    std::vector<engine::Vector2Int> FootprintFrom(engine::Vector2Int index) const;

    void OnRelease() override;
    // Designer fields: "location" and "graph", each 9 numbers 0 / 1 (or
    // booleans), row-major from the top-left cell.
    void ReadFields(engine::FieldReader& reader) override;
};

// One cell of the board.
class Grid : public engine::Component {
public:
    Grid() = default;
    Grid(const Grid& o);

    E_GridMode mode = E_GridMode::Build;
    engine::Color canUseColor{0, 1, 0, 1};
    engine::Color canNotUseColor{1, 0, 0, 1};
    engine::WeakRef<engine::GameObject> body;
    engine::WeakRef<engine::SpriteRenderer> spriteRenderer;
    engine::Vector2Int index;
    engine::Vector2Int coordinate;
    engine::WeakRef<engine::BoxCollider2D> box;
    int32_t BattleID = 0;
    int32_t ObstacleID = 0;
    std::string ObstacleUniqueName;
    int32_t SourceWheelID = 0;
    std::string SourceWheelUniqueName;
    int32_t SourceAxisID = 0;
    std::string SourceAxisUniqueName;
    bool IsDirty = false;

    E_GridMode Mode() const { return mode; }
    void SetMode(E_GridMode m) { mode = m; }
    bool IsObstacle() const { return mode == E_GridMode::Obstacle; }
    bool IsSourceWheel() const { return mode == E_GridMode::SourceWheel; }
    bool IsSourceAxis() const { return mode == E_GridMode::SourceAxis; }
    // Where a unit standing on the cell is put: the cell's position plus (0, 0, -1).
    engine::Vector3 TowerSuggestPosition() const;

    // The occupant (at most one unit per cell).
    BattleActor* Battle() const { return battle.Get(); }
    // The binding setter: none releases the occupant's whole footprint; a unit
    // is bound here with its footprint; the current occupant changes nothing.
    // It never releases a previous occupant: callers clear the cell first.
    void SetBattle(BattleActor* unit);
    // Sets this one cell's occupant without moving anything, with the
    // ExitTower / EnterTower and MoveTower events and the mode and ids.
    void ForceSetBattle(BattleActor* unit);

    void CanUse();
    void CanNotUse();
    void Revert();
    // Shows the child "Body" exactly when the mode is not None.
    void OnGridTypeChangedValue(E_GridMode m);

    void Awake() override;
    // Designer fields: "mode" (a name of E_GridMode or its number),
    // "canUseColor", "canNotUseColor", "obstacleID", "obstacleUniqueName",
    // "sourceWheelID", "sourceWheelUniqueName", "sourceAxisID",
    // "sourceAxisUniqueName".
    void ReadFields(engine::FieldReader& reader) override;

private:
    void Tint(engine::Color c);
    engine::WeakRef<BattleActor> battle;
};

// The cell table on "BuildRoot", built when the component is created.
class GridGroup : public engine::Component {
public:
    static constexpr int kMaxSide = 256;

    GridGroup() = default;
    GridGroup(const GridGroup& o) : engine::Component(o), sizeX(o.sizeX), sizeY(o.sizeY) {}

    int sizeX = 3;
    int sizeY = 3;
    int SizeX() const { return sizeX; }
    int SizeY() const { return sizeY; }
    // Grids[x][y]; entries without a cell object are null.
    std::vector<std::vector<Grid*>> Grids;
    Grid* At(int x, int y) const;

    void Init();
    engine::Vector2Int CoordinateToIndex(engine::Vector2Int c) const { return {c.x, sizeY - 1 - c.y}; }
    engine::Vector2Int IndexToCoordinate(int xIndex, int yIndex) const { return {xIndex, sizeY - 1 - yIndex}; }

    void Awake() override { Init(); }
    // Designer fields: "sizeX", "sizeY" (made non-negative, at most 256).
    void ReadFields(engine::FieldReader& reader) override;
};

// One road: its nodes are the positions of its children, in child order.
// Node 0 is where monsters appear; the last node is the road's end.
class RoadLine : public engine::Component {
public:
    RoadLine() = default;
    RoadLine(const RoadLine& o) : engine::Component(o) {}
    std::vector<engine::Vector3> Nodes;
    // The XY length of the whole road.
    float Length() const;
    void Awake() override;
};

// The drawn path of a road, shown while a wave's roads are previewed.
class RoadPathDisplay : public engine::Component {
public:
    RoadPathDisplay() = default;
    RoadPathDisplay(const RoadPathDisplay& o) : engine::Component(o) {}
    void Show(bool show);
};
