// The re-sums of the tower stat synthesis, each against the 60 fps frame.
//
// A chapter-2 board carries 40 towers and the battle mode every tower
// modifier system, with a few cards already picked. Tower placement: one tower
// spawned from its warm pool onto a free cell, with the re-sums its arrival
// causes (the count and count-per-level broadcasts at once, the neighbourhood
// broadcast of the next update); the tower leaves again outside the
// measurement. Card pick: one level bonus broadcast, which every tower
// re-sums. The counter frame_share is the measured time over 1/60 s.
#include "bench/battle/BattleBenchSetup.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BoardCells.h"
#include "battle/board/GearWheel.h"
#include "battle/combat/BattleCombatInstall.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/CardGrantSystems.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/combat/TowerModifierAccumulators.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/GamePlayDatabase.h"
#include "config/records/UnitConfig.h"
#include "config/tables/TableLoading.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "foundation/QuarnLogging.h"
#include "foundation/SimplePool.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/loading/LoadingNeighbours.h"

namespace {

// Serves both as the step of every simulated frame and as the budget that ReportShare divides by,
// so changing it alters the simulation and the meaning of frame_share together.
constexpr float kDt = 1.0f / 60.0f;
// The cap on towers placed and the exact number that ok demands; it is also what the towers
// counter reports.
constexpr int kTowers = 40;

// 40 towers on the first two-road board, every modifier system on the mode.
struct ModifierBattle {
    World* world = nullptr;
    BattleSys_Map* map = nullptr;
    std::vector<BattleActor*> towers;
    // Build cells met after the fortieth tower was placed, left empty; the placement benchmark
    // uses the first.
    std::vector<engine::Vector2Int> freeCells;
    bool ok = false;

    // Builds the battle in dependency order: engine reset, combat install, tables, world,
    // emitters, then the mode with its systems added between CreateUnactivated and FinishCreation,
    // before it joins the world. The card bonuses go out before the first tower is placed, so the
    // towers arrive with them already in force.
    ModifierBattle() {
        battlebench::ResetEngineAndBattle();
        BattleCombatInstall::Install();
        battlebench::LoadShippedTables();
        engine::Time::SetFixedDeltaTime(kDt);
        world = engine::GameObject::Create("World")->AddComponent<World>();
        engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
        battlebench::LoadShippedEmitters();
        auto* go = engine::GameObject::CreateUnactivated("BattleMode");
        auto* mode = go->AddComponent<battlebench::BenchMode>();
        go->AddComponent<BattleSys_Unit>();
        go->AddComponent<BattleSys_Property>();
        go->AddComponent<BattleSys_AddIntensifyBulletEvent>();
        AddCardEventSystems(go);
        go->AddComponent<BattleSys_GearWheel>();
        go->AddComponent<BattleSys_BulletActor>();
        go->FinishCreation();
        world->AddActor(mode);
        auto tpl = engine::Assets::LoadNow<engine::Template>("Maps/Map_C02_11.prefab");
        map = tpl ? tpl->Instantiate()->GetComponent<BattleSys_Map>() : nullptr;
        Frame();
        // Without a map the constructor stops with ok still false, which makes the benchmarks skip
        // instead of touching the board.
        if (!map) return;
        // Cards already picked: count, neighbourhood, per-level and level bonuses.
        EventModule::BroadCast<E_GameEvent::TowerNumberEvent>(ETowerNumberMode::Greater, 10, TowerProperty{0.1f, 0, 0, 0});
        EventModule::BroadCast<E_GameEvent::TowerDistanceEvent>(ETowerDistanceMode::Exist, TowerProperty{0, 0.1f, 0, 0});
        EventModule::BroadCast<E_GameEvent::TowerHierarchyNumberEvent>(
            TowerHierarchyNumber{ETowerNumberMode::Greater, EApplyTarget::CurrentHierarch, 1, 2, TowerProperty{0, 0, 0.1f, 0}});
        const char* kinds[] = {"Tower_Archer", "Tower_Cannon", "Tower_FireMage", "Tower_IceMage",
                               "Tower_Lightning", "Tower_Poison", "Tower_Shadow", "Tower_Holy"};
        // Scans column by column. The kind follows the number of towers placed so far, so tower 9
        // gets 9 % 8 = 1, Tower_Cannon, and a full board has five of each kind. A failed placement
        // adds nothing to the list, so the next build cell tries the same kind again.
        for (int x = 0; x < map->Width(); ++x)
            for (int y = 0; y < map->Height(); ++y) {
                Grid* g = map->GetGrid(engine::Vector2Int{x, y});
                if (!g || g->Mode() != E_GridMode::Build) continue;
                if (static_cast<int>(towers.size()) >= kTowers) {
                    freeCells.push_back({x, y});
                    continue;
                }
                const cfg::UnitConfig* row = DataTableModule::Tables()->TblUnit.GetByKey(kinds[towers.size() % 8]);
                if (BattleActor* t = Place(g, row ? row->Id : 0)) towers.push_back(t);
            }
        // Gives every third tower a level from 1 to 4, so that levels are mixed: index 0 gets 1,
        // index 3 gets 4, index 6 gets 3, index 9 gets 2, then the pattern repeats.
        for (size_t i = 0; i < towers.size(); i += 3) Gift(towers[i], 1 + static_cast<int>(i % 4));
        Frame();
        ok = static_cast<int>(towers.size()) == kTowers && !freeCells.empty();
    }
    // Resets the engine before the emitters and tables are taken away, so whatever that reset runs
    // still finds them. It also runs when a benchmark skips, leaving no tables set for the next
    // one.
    ~ModifierBattle() {
        engine::ResetForTests();
        EmitterUtil::ClearForTests();
        DataTableModule::SetTables(nullptr);
    }
    // Steps one frame by hand: the engine's tick first, then the world's update and late update,
    // all with the same kDt.
    void Frame() {
        engine::Engine::Tick(kDt);
        world->OnUpdate(kDt);
        world->OnLateUpdate(kDt);
    }
    // Reserves the cell whatever its mode was, then waits for the spawn callback to hand over the
    // actor. If the callback fires inside SpawnTower no frame is run; otherwise up to five are,
    // and null comes back if the tower still has not arrived. Frames run here count towards the
    // time when the call is measured.
    BattleActor* Place(Grid* g, int unitId) {
        BattleActor* t = nullptr;
        g->SetMode(E_GridMode::Reserve);
        BattleUtil::SpawnTower(g, unitId, [&t](BattleActorUnit u) { t = u.Actor(); }, "", 0, 0);
        for (int k = 0; k < 5 && !t; ++k) Frame();
        return t;
    }
    // The Gift flag is up only during SetHierarchy, so later level changes of the tower do not see
    // it.
    static void Gift(BattleActor* t, int level) {
        t->hierarchyCmpt->Gift = true;
        t->hierarchyCmpt->SetHierarchy(level);
        t->hierarchyCmpt->Gift = false;
    }
};

void ReportShare(benchmark::State& state, double seconds, int64_t count) {
    state.counters["towers"] = kTowers;
    // Mean seconds per iteration over the frame length: 50 us each gives 0.00005 / (1/60) = 0.003,
    // and 1 would be a whole frame. No iterations give 0.
    state.counters["frame_share"] = count > 0 ? seconds / static_cast<double>(count) / kDt : 0.0;
}

void BM_TowerPlacementResum(benchmark::State& state) {
    ModifierBattle battle;
    if (!battle.ok) {
        state.SkipWithError("the chapter-2 board did not take 40 towers and a free cell");
        return;
    }
    Grid* cell = battle.map->GetGrid(battle.freeCells.front());
    const int archer = DataTableModule::Tables()->TblUnit.GetByKey("Tower_Archer")->Id;
    // Warm the archer's pool.
    if (BattleActor* t = battle.Place(cell, archer)) BattleSys_Unit::Instance()->DestroyBattleActor(t);
    battle.Frame();
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        BattleActor* t = battle.Place(cell, archer);
        // Called directly because Place may return without running a frame, which would leave this
        // part of the cost out.
        BattleSys_TowerDistanceEvent::Instance()->OnUpdate(kDt);  // the next update's neighbourhood broadcast
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
        if (t) BattleSys_Unit::Instance()->DestroyBattleActor(t);
        // Lets the neighbourhood system take in the removal outside the measured span, so the next
        // iteration does not pay for it.
        BattleSys_TowerDistanceEvent::Instance()->OnUpdate(kDt);
    }
    ReportShare(state, total, state.iterations());
}
// Manual time makes the library count only what SetIterationTime reports, so the removal between
// placements stays out of the result.
BENCHMARK(BM_TowerPlacementResum)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CardPickResum(benchmark::State& state) {
    ModifierBattle battle;
    if (!battle.ok) {
        state.SkipWithError("the chapter-2 board did not take 40 towers");
        return;
    }
    // Built once ahead of the loop, so the timing holds the broadcast and not the vector's
    // construction.
    const std::vector<TowerProperty> card{TowerProperty{0.01f, 0, 0, 0}, TowerProperty{0.01f, 0, 0, 0}};
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Nothing withdraws the card between iterations, so each broadcast follows all the earlier
        // ones on the same battle.
        EventModule::BroadCast<E_GameEvent::TowerPropertyEvent>(card);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    ReportShare(state, total, state.iterations());
}
BENCHMARK(BM_CardPickResum)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
