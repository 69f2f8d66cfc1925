/*
 * Answers cell and road queries from tables that Start gathers once from the map object's
 * children, and reacts to two battle events. Queries read the Grid cells when called, so they see
 * the occupants of that moment. Cells are addressed by index, while a coordinate is the same cell
 * with its row flipped. When a unit is destroyed, its cell is freed; when a wave starts, the
 * config tables lead to the road displays to show, and a timer hides them again.
 */
#include "battle/board/BattleSys_Map.h"

#include <string>

#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Layers.h"
#include "engine/render/Renderers.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"

// The row is mirrored, so IndexToCoordinate is the same formula and undoes this one. With a height
// of 5, coordinate (2, 0) becomes index (2, 4), and index (2, 4) becomes (2, 0) again. Neither
// call tests the range.
engine::Vector2Int BattleSys_Map::CoordinateToIndex(engine::Vector2Int c) const { return {c.x, Height() - 1 - c.y}; }

engine::Vector2Int BattleSys_Map::IndexToCoordinate(int xIndex, int yIndex) const {
    return {xIndex, Height() - 1 - yIndex};
}

// The destroyed test comes first, so a map that is gone calls every index invalid without reading
// through the raw gridGroup pointer.
bool BattleSys_Map::ValidIndex(engine::Vector2Int index) const {
    if (IsDestroyed() || !gridGroup || index.x < 0 || index.y < 0) return false;
    return index.x < gridGroup->sizeX && index.y < gridGroup->sizeY;
}

Grid* BattleSys_Map::GetGrid(engine::Vector2Int index) const { return gridGroup ? gridGroup->At(index.x, index.y) : nullptr; }

// Tests the cells one after another, so a miss costs a box test for each cell that has a box. A
// cell without a box can't be found this way.
Grid* BattleSys_Map::GetGrid(engine::Vector3 worldPoint) const {
    if (!gridGroup) return nullptr;
    for (int x = 0; x < gridGroup->sizeX; ++x)
        for (int y = 0; y < gridGroup->sizeY; ++y) {
            Grid* g = gridGroup->At(x, y);
            engine::BoxCollider2D* box = g ? g->box.Get() : nullptr;
            if (box && box->OverlapPoint({worldPoint.x, worldPoint.y})) return g;
        }
    return nullptr;
}

engine::Vector2Int BattleSys_Map::GetCoordinate(engine::Vector3 worldPoint) const {
    Grid* g = GetGrid(worldPoint);
    // The (-1, -1) of a miss stays invalid after conversion too: with a height of 5,
    // CoordinateToIndex makes it (-1, 5), which ValidIndex rejects.
    return g ? g->coordinate : engine::Vector2Int{-1, -1};
}

std::vector<Grid*> BattleSys_Map::GetGrid(E_GridMode mode) const {
    std::vector<Grid*> out;
    if (!gridGroup) return out;
    for (int x = 0; x < gridGroup->sizeX; ++x)
        for (int y = 0; y < gridGroup->sizeY; ++y)
            if (Grid* g = gridGroup->At(x, y); g && g->mode == mode) out.push_back(g);
    return out;
}

std::vector<Grid*> BattleSys_Map::GetAllEmptyBuildGrid() const {
    std::vector<Grid*> out;
    for (Grid* g : GetGrid(E_GridMode::Build))
        if (!g->Battle()) out.push_back(g);
    return out;
}

Grid* BattleSys_Map::GetRandomEmptyBuildGrid() const {
    std::vector<Grid*> empty = GetAllEmptyBuildGrid();
    // With no empty cell there is nothing to index, so callers must expect null on a full board.
    if (empty.empty()) return nullptr;
    return empty[static_cast<size_t>(engine::Random::Instance().Range(0, static_cast<int32_t>(empty.size())))];
}

std::vector<BattleActor*> BattleSys_Map::GetAllTower() const {
    std::vector<BattleActor*> out;
    for (Grid* g : GetGrid(E_GridMode::Build))
        if (BattleActor* u = g->Battle(); u && u->IsPlayer()) out.push_back(u);
    return out;
}

// The index itself may lie on the edge, as each neighbour is tested alone: for (0, 0) only (0, 1)
// and (1, 0) are looked at. While isAD is unset, no unit is left out.
bool BattleSys_Map::ExistNeighbor(engine::Vector2Int index) const {
    const engine::Vector2Int around[] = {{index.x, index.y + 1}, {index.x, index.y - 1}, {index.x - 1, index.y},
                                         {index.x + 1, index.y}};
    for (engine::Vector2Int n : around) {
        if (!ValidIndex(n)) continue;
        Grid* g = GetGrid(n);
        BattleActor* u = g ? g->Battle() : nullptr;
        if (u && u->campId == 0 && !(isAD && isAD(*u))) return true;
    }
    return false;
}

std::optional<engine::Vector2> BattleSys_Map::AcquireRoadPosition(int roadIndex, int index) const {
    if (!ValidRoad(roadIndex)) return std::nullopt;
    const RoadLine* road = roadLines[static_cast<size_t>(roadIndex)];
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index. A road
    // of 3 nodes accepts 0 to 2.
    if (index < 0 || index >= static_cast<int>(road->Nodes.size())) return std::nullopt;
    engine::Vector3 p = road->Nodes[static_cast<size_t>(index)];
    return engine::Vector2{p.x, p.y};
}

void BattleSys_Map::ShowRoad() {
    // The list holds raw pointers taken in Start, so each renderer is tested for being alive
    // before it is touched.
    for (engine::SpriteRenderer* r : spriteRenderer)
        if (engine::IsAlive(r)) r->color = selectRoadColor;
}

// Sets plain white; the colours the sprites had before ShowRoad are not remembered.
void BattleSys_Map::HideRoad() {
    for (engine::SpriteRenderer* r : spriteRenderer)
        if (engine::IsAlive(r)) r->color = engine::Color::white();
}

engine::Vector3 BattleSys_Map::FollowPoint() const {
    engine::GameObject* f = followTarget.Get();
    // Without a follow target the result is the zero vector, which a caller can't tell from a
    // target at the origin.
    return f ? f->transform()->position() : engine::Vector3{};
}

void BattleSys_Map::ReadFields(engine::FieldReader& r) {
    r.Read("orthSize", OrthSize);
    // The negated comparison also catches NaN, which a test for "at or below 0" would let through.
    if (!(OrthSize > 0.0f)) r.Fail("orthSize", "must be above 0");
    r.Read("selectRoadColor", selectRoadColor);
}

void BattleSys_Map::Start() {
    if (m_started) return;
    m_started = true;
    // The cells' boxes answer point tests only. Side by side they touch, and
    // were their layer to pair, every step would keep each neighbour pair.
    if (const int cells = engine::LayerMask::NameToLayer("NoPhysics"); cells >= 0)
        for (int l = 0; l < engine::LayerMask::kLayerCount; ++l) engine::Physics2D::IgnoreLayerCollision(cells, l, true);
    engine::Transform* t = transform();
    auto child = [t](const char* name) -> engine::GameObject* {
        engine::Transform* c = t->Find(name);
        return c ? c->gameObject() : nullptr;
    };
    // A missing child leaves its reference empty, and the tables below then stay null or empty
    // instead of failing.
    roadRoot = child("RoadRoot");
    buildRoot = child("BuildRoot");
    followTarget = child("FollowTarget");
    gridGroup = buildRoot ? buildRoot->GetComponent<GridGroup>() : nullptr;
    roadLines = roadRoot ? roadRoot->GetComponentsInChildren<RoadLine>(true) : std::vector<RoadLine*>{};
    // A group's Path is an index into this list, so the order of the displays decides which road
    // OnWaveStart shows.
    roadPaths = gameObject()->GetComponentsInChildren<RoadPathDisplay>(true);
    for (RoadPathDisplay* p : roadPaths) p->Show(false);
    spriteRenderer = roadRoot ? roadRoot->GetComponentsInChildren<engine::SpriteRenderer>(true)
                              : std::vector<engine::SpriteRenderer*>{};
    if (World* world = World::Current()) t->SetParent(world->transform(), true);
    Subscribe(true);
    // Sent last, so that a listener can already query cells and roads from its handler.
    EventModule::BroadCast<E_GameEvent::MapInited>();
}

void BattleSys_Map::Subscribe(bool on) {
    // Lets OnDestroyCalled run on a map that never started: nothing was subscribed, so nothing is
    // removed.
    if (on == m_subscribed) return;
    m_subscribed = on;
    EventModule::SetListener<E_GameEvent::BattleActorDestroy, &BattleSys_Map::OnBattleActorDestroy>(this, on);
    EventModule::SetListener<E_GameEvent::WaveStart, &BattleSys_Map::OnWaveStart>(this, on);
}

void BattleSys_Map::OnDestroyCalled() {
    Subscribe(false);
    Quarn::MotionUtil::Cancel(m_hideRoads);
}

void BattleSys_Map::OnBattleActorDestroy(BattleActor* unit) {
    // Every destroyed unit leaves its cells, whatever its camp or tags.
    if (!unit || !unit->positionCmpt) return;
    engine::Vector2Int index = unit->positionCmpt->Index;
    if (!ValidIndex(index)) return;
    Grid* g = GetGrid(index);
    // The cell is cleared only if it still holds this unit; another one may have taken it since.
    if (g && g->Battle() == unit) g->SetBattle(nullptr);
}

// Follows level to pass, wave index to wave row, and group to Path. A missing pass or wave row
// ends the call before the timer is touched, so roads shown earlier still get hidden; a bad group
// is only skipped.
void BattleSys_Map::OnWaveStart(int level, int wave) {
    const cfg::Tables* tables = DataTableModule::Tables();
    const cfg::PassConfig* pass = tables ? tables->TblPass.GetOrDefault(level) : nullptr;
    if (!pass) {
        LogUtil::Error("pass config is null: " + std::to_string(level));
        return;
    }
    if (wave < 0 || wave >= static_cast<int>(pass->WaveIDArray.size())) {
        LogUtil::Error("pass " + std::to_string(level) + " has no wave index " + std::to_string(wave));
        return;
    }
    const cfg::WaveConfig* row = tables->TblWave.GetOrDefault(pass->WaveIDArray[static_cast<size_t>(wave)]);
    if (!row) {
        LogUtil::Error("wave config is null: " + std::to_string(pass->WaveIDArray[static_cast<size_t>(wave)]));
        return;
    }
    for (int32_t groupId : row->Groups) {
        const cfg::GroupConfig* group = tables->TblGroup.GetOrDefault(groupId);
        if (!group) {
            LogUtil::Error("group config is null: " + std::to_string(groupId));
            continue;
        }
        if (group->Path < 0 || group->Path >= static_cast<int>(roadPaths.size())) {
            LogUtil::Error("group " + std::to_string(groupId) + " names road " + std::to_string(group->Path) +
                           " of a map with " + std::to_string(roadPaths.size()));
            continue;
        }
        roadPaths[static_cast<size_t>(group->Path)]->Show(true);
    }
    // Drops the earlier wave's timer. Without this, a wave that starts 1.5 into the 2.0 delay
    // would have its roads hidden after 0.5.
    Quarn::MotionUtil::Cancel(m_hideRoads);
    engine::WeakRef<BattleSys_Map> self(this);
    m_hideRoads = Quarn::MotionUtil::SetTimeOut(
        [self] {
            if (BattleSys_Map* map = self.Get())
                for (RoadPathDisplay* p : map->roadPaths)
                    if (engine::IsAlive(p)) p->Show(false);
        },
        2.0f);
}
