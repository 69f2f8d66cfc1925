/*
 * Turns config rows into units on the board and pays out rewards. Each spawn helper finds its unit
 * key and start position, hands them to Spawn, and leaves the rest to a callback that runs with
 * the new unit: binding it to the cell, queuing road orders or setting flags. Callbacks keep cells
 * as weak references and units as handles, and check both before use. A reward is a weighted index
 * draw, and a gift tower comes back through SpawnTower with its own callback. BoardNeighbours
 * hooks are optional and tested before each call.
 */
#include "battle/board/BattleSpawn.h"

#include <cmath>
#include <memory>

#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/MonsterMovement.h"
#include "battle/board/ActorCmpt_View.h"
#include "framework/core/AnalyticsDoor.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/UnitFsm.h"
#include "config/records/GroupConfig.h"
#include "config/records/UnitConfig.h"
#include "config/records/UnitRewardsConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "foundation/LogSystem.h"
#include "foundation/SimplePool.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "player/save/SaveDataModule.h"

using engine::Vector2;
using engine::Vector3;

namespace {

const cfg::UnitConfig* UnitById(int32_t id) {
    const cfg::Tables* t = DataTableModule::Tables();
    return t ? t->TblUnit.GetById(id) : nullptr;
}
// Null when the tables are not loaded or the unit has no config, so callers treat both like a unit
// without rewards.
const cfg::UnitRewardsConfig* RewardRow(const BattleActor* unit) {
    const cfg::Tables* t = DataTableModule::Tables();
    return t && unit && unit->config ? t->TblUnitRewardsConfig.GetOrDefault(unit->config->Id) : nullptr;
}

std::string Pair(engine::Vector2Int v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }

std::string MapName() {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    return map && map->gameObject() ? map->gameObject()->name() : std::string();
}

// "关卡{0} Index={1} coordinate={2} 找不到…ID={3}"
void ReportMissingPiece(const Grid& grid, const char* what, int32_t id) {
    LogUtil::Error("关卡" + MapName() + " Index=" + Pair(grid.index) + " coordinate=" + Pair(grid.coordinate) + " " +
                   what + std::to_string(id));
}

void Spawn(const std::string& key, Vector3 pos, int camp, int level, BattleUtil::SpawnCallback cb) {
    BattleSys_Unit* registry = BattleSys_Unit::Instance();
    if (!registry) {
        LogUtil::Error("no unit registry: cannot spawn " + key);
        return;
    }
    UnitSpawnArgs args;
    args.Id = key;
    args.SpawnPos = pos;
    args.CampId = camp;
    args.Level = level;
    args.callback = std::move(cb);
    registry->SpawnUnit(args);
}

// Binds the unit to the cell when both still stand.
void Bind(const engine::WeakRef<Grid>& cell, const BattleActorUnit& unit) {
    Grid* g = cell.Get();
    BattleActor* u = unit.Actor();
    if (g && u) g->SetBattle(u);
}

float Sum(const std::vector<float>& w) {
    float total = 0.0f;
    for (float x : w) total += x;
    return total;
}

// A uniform int in [lo, hi), with the range checked (a reversed or empty
// range gives lo).
int CrystalDraw(const std::vector<int32_t>& range) {
    if (range.size() < 2) {
        LogUtil::Error("reward row: CrystalNumber needs two numbers");
        return 0;
    }
    return engine::Random::Instance().Range(range[0], range[1]);
}

}  // namespace

namespace BattleUtil {

void SpawnTower(Grid* grid, int32_t unitId, SpawnCallback callback, const std::string& getType, int32_t price,
                int32_t hierarchy) {
    if (!grid) {
        LogUtil::Error("grid is null");
        return;
    }
    const cfg::UnitConfig* row = UnitById(unitId);
    if (!row) {
        LogUtil::Error("no unit row for tower id " + std::to_string(unitId));
        return;
    }
    // Held weakly because the callback may run after the cell is gone; Bind then does nothing, but
    // the caller's callback still runs.
    engine::WeakRef<Grid> cell(grid);
    Spawn(row->Key, grid->TowerSuggestPosition(), 0, 1, [cell, callback](BattleActorUnit u) {
        Bind(cell, u);
        if (callback) callback(u);
    });
    // Reported as soon as the spawn has been asked for, without waiting for the unit. The returns
    // above for a null grid or a missing row report nothing.
    Quarn::Analytics::AnalyticsDoor::Get().SendGamePlayGetTower(unitId, getType, hierarchy, price);
}

namespace {
enum class Piece { Obstacle, Wheel, Axis };

// The shared path of the three board pieces: the kind selects which ID and name the cell supplies,
// which camp the unit joins and which view flags it gets. A null grid is ignored silently, while
// an ID without a unit row is logged with the cell's index and coordinate.
void SpawnPiece(Grid* grid, SpawnCallback callback, Piece piece) {
    if (!grid) return;
    const int32_t id = piece == Piece::Obstacle ? grid->ObstacleID
                       : piece == Piece::Wheel  ? grid->SourceWheelID
                                                : grid->SourceAxisID;
    const cfg::UnitConfig* row = UnitById(id);
    if (!row) {
        ReportMissingPiece(*grid,
                           piece == Piece::Obstacle ? "找不到障碍物ID="
                           : piece == Piece::Wheel  ? "找不到动力齿轮ID="
                                                    : "找不到动力转轴ID=",
                           id);
        return;
    }
    // Built now and captured by value, so the callback need not read the cell again. A unique name
    // "Rock" with ID 7 gives "Rock7".
    const std::string name = (piece == Piece::Obstacle ? grid->ObstacleUniqueName
                              : piece == Piece::Wheel  ? grid->SourceWheelUniqueName
                                                       : grid->SourceAxisUniqueName) +
                             std::to_string(id);
    engine::WeakRef<Grid> cell(grid);
    // Obstacles join camp 1, the camp monsters are spawned with; wheels and axes join camp 0 like
    // towers. All three start at level 0.
    Spawn(row->Key, grid->transform()->position(), piece == Piece::Obstacle ? 1 : 0, 0,
          [cell, callback, name, piece](BattleActorUnit u) {
              BattleActor* unit = u.Actor();
              if (!unit) return;
              unit->gameObject()->SetName(name);
              if (ActorCmpt_View* view = ActorCmpt_View::Of(unit)) {
                  if (piece == Piece::Obstacle) {
                      view->SetIsAD(true);
                      view->IsObstacle = true;
                  }
                  // Both flags are assigned for each kind of piece, so the one that does not match
                  // is set to false.
                  view->IsSourceWheel = piece == Piece::Wheel;
                  view->IsSourceAxis = piece == Piece::Axis;
              }
              // The mode is set before Bind, so the cell receives an axis that is already in Tower
              // mode. The caller's callback runs last and finds the piece named, flagged and
              // bound.
              if (piece == Piece::Axis)
                  if (auto& hook = BoardNeighbours::Get().setGearWheelMode) hook(*unit, E_GearWhellMode::Tower);
              Bind(cell, u);
              if (callback) callback(u);
          });
}
}  // namespace

void SpawnObstacle(Grid* grid, SpawnCallback callback) { SpawnPiece(grid, std::move(callback), Piece::Obstacle); }
void SpawnSourceWheel(Grid* grid, SpawnCallback callback) { SpawnPiece(grid, std::move(callback), Piece::Wheel); }
void SpawnSourceAxis(Grid* grid, SpawnCallback callback) { SpawnPiece(grid, std::move(callback), Piece::Axis); }

namespace {
// Node 0 of the group's road, or nothing (logged) for a bad road.
bool RoadStart(const cfg::GroupConfig& g, Vector3& out) {
    // A missing map ends in the same logged failure as a bad road index.
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    std::optional<Vector2> start = map ? map->AcquireRoadPosition(g.Path, 0) : std::nullopt;
    if (!start) {
        LogUtil::Error("group " + std::to_string(g.Id) + ": road " + std::to_string(g.Path) +
                       " is not on the map (Path)");
        return false;
    }
    out = {start->x, start->y, 0.0f};
    return true;
}
}  // namespace

// Queues one move order per road node after the first, in road order, then the order that ends the
// walk. Node 0 gets none because the monster is spawned there. The group is stored before the
// checks, so a unit without a state machine or with an invalid road still knows its group but gets
// no orders.
void GiveRoadOrders(BattleActor& unit, const cfg::GroupConfig& groupConfig) {
    unit.group = &groupConfig;
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!unit.fsmMgrCmpt || !map || !map->ValidRoad(groupConfig.Path)) return;
    const RoadLine* road = map->GetRoad(groupConfig.Path);
    float total = 0.0f;
    for (size_t i = 1; road && i < road->Nodes.size(); ++i) {
        const Vector3 a = road->Nodes[i - 1], b = road->Nodes[i];
        auto order = Quarn::StaticSimplePool::GetPool<BattleActorMoveToPointOrder>().Get();
        order->Init({b.x, b.y});
        unit.fsmMgrCmpt->AddOrder(std::move(order));
        // Adds up the road's length in the x/y plane. Nodes (0,0), (3,0), (3,4) give orders to the
        // last two and a total of 3 + 4 = 7, stored as targetDistance.
        total += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    unit.targetDistance = total;
    auto end = Quarn::StaticSimplePool::GetPool<ActorCallbackOrder<BattleActor>>().Get();
    // The order runs much later, at the end of the road, so it captures a handle instead of the
    // raw pointer; the unit may have died by then.
    const BattleActorUnit handle(&unit);
    end->Init([handle] {
        BattleActor* u = handle.Actor();
        if (!u) return;  // died on the way
        EventModule::BroadCast<E_GameEvent::BattleActorExplode>(u);
        // Listeners of the broadcast may already have removed the unit, so the handle is checked
        // again before the kill.
        if (handle.IsValid()) Kill(u, true);
    });
    unit.fsmMgrCmpt->AddOrder(std::move(end));
}

void SpawnMonster(const cfg::GroupConfig& groupConfig) {
    Vector3 pos;
    if (!RoadStart(groupConfig, pos)) return;
    // Only the address is captured, and GiveRoadOrders stores it in the unit as well, so the row
    // must outlive both the pending spawn and the monster.
    const cfg::GroupConfig* g = &groupConfig;
    Spawn(groupConfig.MonsterId, pos, 1, 0, [g](BattleActorUnit u) {
        if (BattleActor* unit = u.Actor()) GiveRoadOrders(*unit, *g);
    });
}

// Shares the road check and spawn arguments of SpawnMonster but queues no orders: the unit gets
// its group and is handed to the startZuma hook, which takes over from there. The row is kept by
// address here too, so it must outlive the unit.
void SpawnZuma(const cfg::GroupConfig& groupConfig) {
    Vector3 pos;
    if (!RoadStart(groupConfig, pos)) return;
    const cfg::GroupConfig* g = &groupConfig;
    Spawn(groupConfig.MonsterId, pos, 1, 0, [g](BattleActorUnit u) {
        BattleActor* unit = u.Actor();
        if (!unit) return;
        unit->group = g;
        if (auto& hook = BoardNeighbours::Get().startZuma) hook(*unit, *g);
    });
}

void RandomAddHierarchy(int hierarchy) {
    if (hierarchy <= 0) return;
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!map) return;
    std::vector<BattleActor*> towers = map->GetAllTower();
    if (towers.empty()) return;
    // Without this hook every tower counts as level 0 and is a candidate. The limit applies to the
    // level before the raise: a tower at 2 raised by 3 ends at 5.
    auto& pre = BoardNeighbours::Get().preHierarchy;
    std::vector<BattleActor*> candidates;
    for (BattleActor* t : towers)
        if ((pre ? pre(*t) : 0) <= 2) candidates.push_back(t);
    // With no candidates the range is empty and gives 0; the index is used only after the check
    // below.
    const int i = engine::Random::Instance().Range(0, static_cast<int32_t>(candidates.size()));
    if (candidates.empty()) return;
    BattleActor* t = candidates[static_cast<size_t>(i)];
    if (auto& set = BoardNeighbours::Get().setHierarchy) set(*t, (pre ? pre(*t) : 0) + hierarchy, false);
}

}  // namespace BattleUtil

// Walks the running sum until it passes a draw from 0 to the total. With weights {1, 0, 3} the
// total is 4: a draw of 0.5 gives index 0, and a draw of 1 or 2.5 gives index 2. The strict
// comparison means a zero weight is not picked.
int ObstacleUtils::GetWeightIndex(const std::vector<float>& weights) {
    const float total = Sum(weights);
    // Written as a negation so that a NaN total is refused along with zero and negative ones.
    if (!(total > 0.0f)) return -1;
    const float r = engine::Random::Instance().Range(0.0f, total);
    float acc = 0.0f;
    for (size_t i = 0; i < weights.size(); ++i) {
        acc += weights[i];
        if (r < acc) return static_cast<int>(i);
    }
    return -1;
}

namespace {
// Pays the reward the weights select: index 0 is crystals, 1 a gift tower, 2 or higher the
// three-for-one draw, and -1 gives nothing. Only the crystal case calls cb.
void GiveByIndex(BattleActor* unit, const cfg::UnitRewardsConfig& row, Grid* cell, bool popup,
                 const ObstacleUtils::CrystalCallback& cb) {
    const int index = ObstacleUtils::GetWeightIndex(row.WeightList);
    if (index == 0) {
        // A row with fewer than two numbers gives n = 0, which is still broadcast and passed on.
        const int n = CrystalDraw(row.CrystalNumber);
        EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(n);
        if (cb) cb(unit, n);
        if (popup)
            if (auto& show = BoardNeighbours::Get().showPopupText) show(unit->Position(), n);
    } else if (index == 1) {
        // Monsters come without a cell, so an empty one is looked for only once the draw has
        // chosen a tower. With no free cell the reward is lost and logged.
        if (!cell) {
            BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
            cell = map ? map->GetRandomEmptyBuildGrid() : nullptr;
            if (!cell) {
                LogUtil::Error("无剩余空格");
                return;
            }
        }
        ObstacleUtils::GiveTowerRewards(row, cell);
    } else if (index >= 2) {
        EventModule::BroadCast<E_GameEvent::RequestOpenThreeForOne>();
    }
}
}  // namespace

// Everything that could refuse the reward is checked before the cell is touched, so an obstacle
// without a row or without positive weights stays bound to its cell.
void ObstacleUtils::GiveObstacleRewards(BattleActor* obstacle, CrystalCallback giveCrystalCallback) {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!obstacle || !obstacle->positionCmpt || !map || !map->ValidIndex(obstacle->positionCmpt->Index)) return;
    Grid* cell = map->GetGrid(obstacle->positionCmpt->Index);
    if (!cell) return;
    const cfg::UnitRewardsConfig* row = RewardRow(obstacle);
    if (!row || !(Sum(row->WeightList) > 0.0f)) return;
    // The cell is emptied before the reward is drawn because a gift tower is placed on this same
    // cell.
    cell->SetBattle(nullptr);
    GiveByIndex(obstacle, *row, cell, true, giveCrystalCallback);
}

// Gives no cell and no pop-up number; a caller that wants to show the crystals can do so in the
// callback.
void ObstacleUtils::GiveMonsterRewards(BattleActor* monster, CrystalCallback giveCrystalCallback) {
    const cfg::UnitRewardsConfig* row = RewardRow(monster);
    if (!row || !(Sum(row->WeightList) > 0.0f)) return;
    GiveByIndex(monster, *row, nullptr, false, giveCrystalCallback);
}

void ObstacleUtils::GiveTowerRewards(const cfg::UnitRewardsConfig& row, Grid* grid) {
    RandomAcquireCarryTower(row.WeightList, grid, nullptr);
}

// Draws the merge level by weight first, then one of the unlocked carried towers with equal
// chance. It returns without spawning when no level is drawn, no save is loaded or no carried
// tower is unlocked.
void ObstacleUtils::RandomAcquireCarryTower(const std::vector<float>& weights, Grid* grid,
                                            const std::vector<float>* durationList) {
    const int level = GetWeightIndex(weights);
    if (level == -1) return;
    TowerSaveData* save = SaveDataModule::TowerSave();
    if (!save) return;
    std::vector<const TowerData*> candidates;
    for (const TowerData& t : save->CarryTowerDatas)
        if (t.TowerType() == E_TowerLockType::Unlock) candidates.push_back(&t);
    if (candidates.empty()) return;
    const TowerData* pick =
        candidates[static_cast<size_t>(engine::Random::Instance().Range(0, static_cast<int32_t>(candidates.size())))];
    // A level past the end of the list gets 0: with two durations, level 2 has none.
    const float duration =
        durationList && level < static_cast<int>(durationList->size()) ? (*durationList)[static_cast<size_t>(level)] : 0.0f;
    const cfg::UnitConfig* row = UnitById(pick->TowerId);
    if (!row) {
        LogUtil::Error("gift tower: no unit row for tower id " + std::to_string(pick->TowerId));
        return;
    }
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::UnitRewardsConfig* reward = t ? t->TblUnitRewardsConfig.GetOrDefault(row->Id) : nullptr;
    // SpawnTower binds the cell before this callback, so the tower is already in place when its
    // level and lifetime are set. The lambda captures the level, the duration and the reward row,
    // and nothing from the save data.
    BattleUtil::SpawnTower(
        grid, row->Id,
        [reward, level, duration](BattleActorUnit u) {
            BattleActor* tower = u.Actor();
            if (!tower) return;
            // With BirthORDeath set, the tower is marked as AD and stops running; its level and
            // lifetime are still set below.
            if (reward && reward->BirthORDeath) {
                if (ActorCmpt_View* view = ActorCmpt_View::Of(tower)) view->SetIsAD(true);
                tower->SetRuning(false);
            }
            if (auto& set = BoardNeighbours::Get().setHierarchy) set(*tower, level, true);
            if (auto& d = BoardNeighbours::Get().setDuration) d(*tower, duration);
        },
        "ads_obstacle_reward", 0, level + 1);
}
