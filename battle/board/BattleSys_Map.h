// The board: the level's map object, made from the level's map template. It
// holds the cell table (GridGroup on "BuildRoot"), the roads ("RoadRoot"), the
// road path displays and the camera's follow point ("FollowTarget"), and
// answers every cell and road query of the battle. The map's singleton.
//
// The map template's layout is described in data/Maps/FORMAT.md.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/board/BoardCells.h"
#include "engine/core/Math.h"
#include "foundation/MotionUtil.h"
#include "foundation/SingletonComponent.h"

namespace engine {
class SpriteRenderer;
}

class BattleSys_Map : public QuarnCommon::SingletonComponent<BattleSys_Map> {
public:
    BattleSys_Map() = default;
    BattleSys_Map(const BattleSys_Map& o)
        : QuarnCommon::SingletonComponent<BattleSys_Map>(o), selectRoadColor(o.selectRoadColor), OrthSize(o.OrthSize) {}

    engine::WeakRef<engine::GameObject> roadRoot, buildRoot, followTarget;
    std::vector<RoadLine*> roadLines;
    std::vector<RoadPathDisplay*> roadPaths;
    std::vector<engine::SpriteRenderer*> spriteRenderer;
    engine::Color selectRoadColor{1.0f, 0.85f, 0.3f, 1.0f};
    GridGroup* gridGroup = nullptr;
    float OrthSize = 8.0f;

    // ---- cells ----
    engine::Vector2Int CoordinateToIndex(engine::Vector2Int c) const;
    engine::Vector2Int IndexToCoordinate(int xIndex, int yIndex) const;
    int Width() const { return gridGroup ? gridGroup->sizeX : 0; }
    int Height() const { return gridGroup ? gridGroup->sizeY : 0; }
    bool ValidIndex(engine::Vector2Int index) const;
    // No range test: callers test ValidIndex first or pass a bound unit's index.
    Grid* GetGrid(engine::Vector2Int index) const;
    // The first cell (x outer, y inner) whose box contains the point's x and y.
    Grid* GetGrid(engine::Vector3 worldPoint) const;
    engine::Vector2Int GetCoordinate(engine::Vector3 worldPoint) const;
    // The cells of a mode, in index order (read when called).
    std::vector<Grid*> GetGrid(E_GridMode mode) const;
    std::vector<Grid*> GetAllEmptyBuildGrid() const;
    Grid* GetRandomEmptyBuildGrid() const;
    // Camp-0 occupants of Build cells, in index order, once per cell held.
    std::vector<BattleActor*> GetAllTower() const;
    // A neighbour (up, down, left, right) holds a player unit without the
    // advertisement bubble.
    bool ExistNeighbor(engine::Vector2Int index) const;

    // ---- roads ----
    int RoadLineCount() const { return static_cast<int>(roadLines.size()); }
    // No range test (see ValidRoad).
    RoadLine* GetRoad(int roadIndex) const { return roadLines[static_cast<size_t>(roadIndex)]; }
    bool ValidRoad(int roadIndex) const { return roadIndex >= 0 && roadIndex < RoadLineCount(); }
    // x and y of a road node; nothing for a road or node out of range.
    std::optional<engine::Vector2> AcquireRoadPosition(int roadIndex, int index) const;
    void ShowRoad();
    void HideRoad();
    engine::Vector3 FollowPoint() const;

    // ---- lifecycle ----
    void Start() override;
    void OnBattleActorDestroy(BattleActor* unit);
    void OnWaveStart(int level, int wave);
    bool Started() const { return m_started; }

    // Designer fields: "orthSize", "selectRoadColor".
    void ReadFields(engine::FieldReader& reader) override;

    // The advertisement-bubble flag of a unit's view (read by ExistNeighbor).
    // Default: no unit shows one.
    static inline bool (*isAD)(const BattleActor& unit) = nullptr;

protected:
    void OnDestroyCalled() override;

private:
    void Subscribe(bool on);
    bool m_started = false;
    bool m_subscribed = false;
    Quarn::MotionHandle m_hideRoads;
};
