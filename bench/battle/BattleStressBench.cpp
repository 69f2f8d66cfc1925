// Frames of the battle, each measured in one run.
//
// Stress frame: emitter bullets circling among monsters, each bullet's
// contacts found by the engine's trigger step and applied by its own update
// (damage rules, cooldowns), the monsters standing still. The frame is the
// engine frame (one fixed step with the trigger step) plus the world's update
// of every monster and bullet, run headless as the game's headless mode runs
// (BATTLE_BENCH_DRAWN=1: every frame shown, bars and flashes kept up each one). It is measured against the bare collision floor
// of the same shapes (bench/common/CollisionFloor.h: Box2D's tree over the
// capsules, every bullet moved the same way, queried and tested, nothing
// else) at 1,000 / 150, 2,000 / 300 and 4,000 / 600, and the run ends with the
// ratio of the frame to the floor at each size. Its counters carry the peak
// resident memory of the process and the growth the battle itself made.
//
// Late-wave frame: a chapter-2 board with 40 towers charged by the map's
// source wheels firing their own patterns, 150 monsters walking the two roads,
// and bullets kept at 1,000 in flight (the towers' own, topped up with shots
// from the towers' positions); also at half that load.
//
// Whole level: level 1 run by the battle game mode from its first wave to its
// result, eight towers placed round its source wheel, as fast as it goes; the
// counters tell the simulated seconds, the wall seconds and their ratio.
#include "bench/battle/BattleBenchSetup.h"
#include "bench/common/CollisionFloor.h"
#include "bench/common/RatioReporter.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BACmpt_GainTower.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BattleSys_Buff.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/combat/BattleSys_GainTower.h"
#include "battle/combat/CardGrantSystems.h"
#include "battle/combat/TowerModifierAccumulators.h"
#include "battle/board/BoardCells.h"
#include "battle/board/GearWheel.h"
#include "battle/combat/BattleCombatInstall.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/board/MonsterMovement.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleDigest.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/BattleUnitsInstall.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/GamePlayDatabase.h"
#include "battle/units/TowerModifierTypes.h"
#include "battle/units/UnitFsm.h"
#include "config/tables/TableLoading.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/RenderSystem.h"
#include "foundation/QuarnLogging.h"
#include "foundation/SimplePool.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/loading/LoadingNeighbours.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kHalfWidth = 5.0f, kHalfHeight = 8.0f;
constexpr float kSpeed = 2.0f, kTurn = 180.0f;  // a circle of radius 0.64 every 2 s
constexpr float kBulletRadius = 0.25f;           // the row's radius
constexpr float kCapsuleRadius = 0.3f;           // the slime's 0.6 x 0.6 capsule

using battlebench::BenchMode;
using battlebench::DataDir;
using battlebench::LoadShippedEmitters;
using battlebench::LoadShippedTables;

struct Layout {
    std::vector<engine::Vector2> monsters, bullets;
    std::vector<float> headings;
    Layout(int bulletCount, int monsterCount) {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), y(-kHalfHeight, kHalfHeight), a(0, 360);
        for (int i = 0; i < monsterCount; ++i) monsters.push_back({x(rng), y(rng)});
        for (int i = 0; i < bulletCount; ++i) {
            bullets.push_back({x(rng), y(rng)});
            headings.push_back(a(rng));
        }
    }
};

// A clean engine, framework and battle state with the shipped tables.
void ResetBattleState() {
    battlebench::ResetEngineAndBattle();
    RemoteConfig::ReviewMode = false;
    DataTableModule::SetTables(nullptr);
}

// A battle with its systems and the shipped data, torn down with the engine.
struct Battle {
    World* world = nullptr;
    // With `cards`, the battle also runs what picked cards bring: the units'
    // buff containers with the shipped buff list, the battle's own buffs, every
    // tower modifier system and the gain towers, as the shipped battle mode
    // carries them (not its visual effects, which draw and load templates).
    explicit Battle(bool cards = false) {
        ResetBattleState();
        BattleCombatInstall::Install();
        if (cards) {
            BattleBuffsInstall::Install();
            BuffUtil::ClearForTests();
            std::ifstream list(DataDir() + "/" + BuffUtil::kListAddress);
            BuffUtil::LoadList(nlohmann::json::parse(list), BuffUtil::kListAddress);
        }
        LoadShippedTables();
        engine::Time::SetFixedDeltaTime(kDt);
        world = engine::GameObject::Create("World")->AddComponent<World>();
        engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
        LoadShippedEmitters();
        EmitterUtil::LoadList(nlohmann::json{{"emitters",
                                              {{{"name", "Stress_Circle"},
                                                {"lifeCycle", -1.0},
                                                {"targetType", "DirectionTarget"},
                                                {"paramList", {{{"bulletAmount", 1}}}}},
                                               {{"name", "LateWave_Shot"},
                                                {"lifeCycle", 1.5},
                                                {"targetType", "DirectionTarget"},
                                                {"paramList", {{{"bulletAmount", 1}}}}}}}},
                              "bench");
        auto* go = engine::GameObject::CreateUnactivated("BattleMode");
        auto* mode = go->AddComponent<BenchMode>();
        go->AddComponent<BattleSys_Unit>();
        go->AddComponent<BattleSys_Property>();
        go->AddComponent<BattleSys_AddIntensifyBulletEvent>();
        if (cards) AddCardEventSystems(go);
        go->AddComponent<BattleSys_GearWheel>();
        go->AddComponent<BattleSys_BulletActor>();
        if (cards) {
            go->AddComponent<BattleSys_GainTower>();
            go->AddComponent<BattleSys_Buff>();
        }
        go->FinishCreation();
        world->AddActor(mode);
    }
    ~Battle() {
        engine::ResetForTests();
        EmitterUtil::ClearForTests();
        BuffUtil::ClearForTests();
        DataTableModule::SetTables(nullptr);
    }
    BattleActor* Spawn(const std::string& key, int camp, engine::Vector3 at) {
        BattleActor* out = nullptr;
        UnitSpawnArgs a;
        a.Id = key;
        a.CampId = camp;
        a.SpawnPos = at;
        a.callback = [&out](BattleActorUnit u) { out = u.Actor(); };
        BattleSys_Unit::Instance()->SpawnUnit(a);
        for (int i = 0; i < 5 && !out; ++i) engine::Engine::Tick(kDt);
        return out;
    }
    void Frame() {
        engine::Engine::Tick(kDt);
        world->OnUpdate(kDt);
        world->OnLateUpdate(kDt);
    }
    void Monsters(const Layout& l) {
        for (auto p : l.monsters)
            if (BattleActor* m = Spawn("Monster_Slime", 1, {p.x, p.y, 0.0f})) Sturdy(m);
    }
    // Strong enough to stand through the run.
    static void Sturdy(BattleActor* m) {
        m->propertyCmpt->SetBaseValue(cfg::E_PropertyType::HPMax, 1e9f, E_PropertyChangeReason::Init);
        m->propertyCmpt->SetBaseValue(cfg::E_PropertyType::HP, 1e9f, E_PropertyChangeReason::Init);
    }
    int LiveBullets() const {
        int live = 0;
        for (Actor* act : world->AllActiveActors()) live += dynamic_cast<BulletActor*>(act) ? 1 : 0;
        return live;
    }
};

// With BATTLE_BENCH_DIGEST=N in the environment, a case runs N frames more
// before its measurement and prints a digest of the battle (every unit's
// guid, position and properties, every live bullet's position, heading and
// lifetime, the shared random state), so an optimisation can be checked to
// leave the battle exactly as it was.
int DigestFrames() {
    const char* env = std::getenv("BATTLE_BENCH_DIGEST");
    return env && *env ? std::atoi(env) : 0;
}

bool DrawnFrames() {
    const char* env = std::getenv("BATTLE_BENCH_DRAWN");
    return env && *env && *env != '0';
}

// The digest's frames, in a function of their own so a profiler can count
// them alone (callgrind --toggle-collect='*RunDigestFrames*').
[[gnu::noinline]] void RunDigestFrames(int n, const std::function<void()>& frame) {
    for (int i = 0; i < n; ++i) frame();
}

void PrintDigest(const char* name, World* world) {
    BattleDigestHasher h;
    BattleDigest::AddUnits(h, BattleSys_Unit::Instance());
    int bullets = 0;
    for (Actor* act : world->AllActiveActors())
        if (auto* b = dynamic_cast<BulletActor*>(act)) {
            const engine::Vector3 p = b->transform()->position();
            h.AddFloat(p.x);
            h.AddFloat(p.y);
            h.AddFloat(p.z);
            h.AddFloat(b->transform()->eulerAngles().z);
            h.AddFloat(b->LifeCycle());
            h.AddFloat(b->Damage());
            ++bullets;
        }
    h.AddInt(bullets);
    const engine::Random::State rs = engine::Random::Instance().state();
    h.AddBytes(rs.s, sizeof rs.s);
    std::fprintf(stderr, "digest %s: %016llx (%d units, %d bullets)\n", name, static_cast<unsigned long long>(h.Value()),
                 static_cast<int>(BattleSys_Unit::Instance()->AllUnits().size()), bullets);
}

double PeakMemoryMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Resident memory now.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// With --benchmark_repetitions, the fastest repetition as well: on a shared
// machine the median carries other work's interruptions, the fastest least.
void FastestOf(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Args({1000, 150})->Args({2000, 300})->Args({4000, 600})->ArgNames({"bullets", "monsters"});
}

void BM_BulletStressFrame(benchmark::State& state) {
    const double before = ResidentMiB();
    Layout l(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Battle battle;
    // Simulated as a headless run: nothing draws, so what only feeds the
    // picture (bars, hit flashes) waits for a drawn frame, as in the game's
    // headless mode (BATTLE_BENCH_DRAWN=1: as in a window, every frame shown).
    if (!DrawnFrames()) engine::RenderSystem::Instance().SetDrawOnDemand(true);
    battle.Monsters(l);
    LaunchBulletArgs a;
    a.emitterConfig = EmitterUtil::GetConfigSO("Stress_Circle");
    a.bulletConfig = DataTableModule::Tables()->TblBulletX.GetOrDefault("BX_Lightning_H0");  // unlimited hits
    a.param.linearVelocity = kSpeed;
    a.param.angularVelocity = kTurn;
    a.damage = 1.0f;
    for (size_t i = 0; i < l.bullets.size(); ++i) {
        a.startPos = {l.bullets[i].x, l.bullets[i].y, 0.0f};
        a.param.angular = l.headings[i];
        BattleSys_BulletActor::Instance()->LaunchBullet(a);
    }
    battle.Frame();
    if (const int n = DigestFrames()) {
        RunDigestFrames(n, [&battle] { battle.Frame(); });
        PrintDigest(("stress/" + std::to_string(state.range(0))).c_str(), battle.world);
    }
    for (auto _ : state) battle.Frame();
    state.counters["bullets"] = battle.LiveBullets();
    state.counters["monsters"] = static_cast<double>(BattleSys_Unit::Instance()->Camp2.allUnits.size());
    state.counters["contacts"] = static_cast<double>(engine::Physics2D::world().Contacts().size());
    state.counters["candidates"] = engine::Physics2D::world().CandidatePairCount();
    state.counters["peak_MiB"] = PeakMemoryMiB();
    state.counters["battle_MiB"] = ResidentMiB() - before;
}
BENCHMARK(BM_BulletStressFrame)->Apply(SizeArgs)->Apply(FastestOf)->Unit(benchmark::kMicrosecond);

// The bare floor: the capsules in Box2D's tree, the bullets moved the same
// way and tested against what the tree finds.
struct Floor {
    CollisionFloor floor{kBulletRadius};
    std::vector<b2Vec2> bullets;
    std::vector<float> headings;
    explicit Floor(const Layout& l) : headings(l.headings) {
        for (auto p : l.monsters) floor.AddCapsule(b2Vec2(p.x, p.y), 2.0f * kCapsuleRadius, 2.0f * kCapsuleRadius);
        for (auto b : l.bullets) bullets.emplace_back(b.x, b.y);
    }
    int Step() {
        return floor.Step(bullets, [this](size_t i, b2Vec2& p) {
            headings[i] += kTurn * kDt;
            const float rad = headings[i] * engine::kDeg2Rad;
            p.x += -std::sin(rad) * kSpeed * kDt;
            p.y += std::cos(rad) * kSpeed * kDt;
        });
    }
};

void BM_CollisionFloor(benchmark::State& state) {
    Layout l(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Floor floor(l);
    int hits = 0;
    for (auto _ : state) {
        hits = floor.Step();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["contacts"] = hits;
}
BENCHMARK(BM_CollisionFloor)->Apply(SizeArgs)->Apply(FastestOf)->Unit(benchmark::kMicrosecond);

// The point `distance` along the road's nodes and the index of the node
// after it.
std::pair<engine::Vector2, size_t> AlongRoad(const std::vector<engine::Vector3>& nodes, float distance) {
    for (size_t i = 1; i < nodes.size(); ++i) {
        const engine::Vector2 a{nodes[i - 1].x, nodes[i - 1].y}, b{nodes[i].x, nodes[i].y};
        const float len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        if (distance <= len && len > 0.0f) {
            const float t = distance / len;
            return {{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, i};
        }
        distance -= len;
    }
    return {{nodes.back().x, nodes.back().y}, nodes.size()};
}

float RoadLength(const std::vector<engine::Vector3>& nodes) {
    float total = 0.0f;
    for (size_t i = 1; i < nodes.size(); ++i)
        total += std::hypot(nodes[i].x - nodes[i - 1].x, nodes[i].y - nodes[i - 1].y);
    return total;
}

// The road walk from node `next` on, as the battle gives it; at the road's
// end the monster starts over at node 0 instead of exploding, so the wave
// keeps walking for the whole run.
void Walk(BattleActor& m, const std::vector<engine::Vector3>* nodes, size_t next) {
    for (size_t i = next; i < nodes->size(); ++i) {
        auto order = Quarn::StaticSimplePool::GetPool<BattleActorMoveToPointOrder>().Get();
        order->Init({(*nodes)[i].x, (*nodes)[i].y});
        m.fsmMgrCmpt->AddOrder(std::move(order));
    }
    auto again = Quarn::StaticSimplePool::GetPool<ActorCallbackOrder<BattleActor>>().Get();
    const BattleActorUnit handle(&m);
    again->Init([handle, nodes] {
        BattleActor* u = handle.Actor();
        if (!u || !handle.IsValid()) return;
        u->transform()->SetPosition({(*nodes)[0].x, (*nodes)[0].y, 0.0f});
        Walk(*u, nodes, 1);
    });
    m.fsmMgrCmpt->AddOrder(std::move(again));
}

// A wheel whose template does not name its gear role turns as a source.
void MakeSource(BattleActor* w) {
    if (!w || !w->gearWheelCmpt || w->gearWheelCmpt->Mode() == E_GearWhellMode::Source) return;
    w->gearWheelCmpt->SetMode(E_GearWhellMode::Source);
    if (BattleSys_GearWheel* gears = BattleSys_GearWheel::Instance()) {
        gears->RemoveWhell(w);
        gears->AddWhell(w);
    }
}

// A late wave on the first two-road board: 40 towers round the map's source
// wheels, 150 monsters walking both roads, 1,000 bullets in flight.
// With `cards`, one tower in five is a banner or a totem (gain towers
// strengthening their neighbours and their neighbours' bullets), placed to
// reach as many towers as they can, every third other tower has been given
// merge levels, and the cards of a long run are
// picked before the wave: attack, attack speed and range for all, the
// per-level and count bonuses, extra bullets, the merge chance and the crystal
// bonus, several more than once; the battle-wide registry also pushes the
// hero's aura and critical buffs onto every unit.
void LateWave(benchmark::State& state, bool cards) {
    const int kTowers = static_cast<int>(state.range(0)), kMonsters = static_cast<int>(state.range(1)),
              kBullets = static_cast<int>(state.range(2));
    Battle battle(cards);
    auto tpl = engine::Assets::LoadNow<engine::Template>("Maps/Map_C02_11.prefab");
    BattleSys_Map* map = tpl ? tpl->Instantiate()->GetComponent<BattleSys_Map>() : nullptr;
    battle.Frame();  // the map starts: its cells and roads
    if (!map || map->RoadLineCount() < 2) {
        state.SkipWithError("the chapter-2 map did not load with two roads");
        return;
    }
    // The map's source wheels on their cells.
    std::vector<engine::Vector2Int> wheels;
    std::vector<std::pair<int, engine::Vector2Int>> build;
    for (int x = 0; x < map->Width(); ++x)
        for (int y = 0; y < map->Height(); ++y)
            if (Grid* g = map->GetGrid(engine::Vector2Int{x, y}); g && g->Mode() == E_GridMode::SourceWheel) {
                if (BattleActor* w = battle.Spawn("SourceWheel_01", 0, g->TowerSuggestPosition())) {
                    w->positionCmpt->BindPosition(g->TowerSuggestPosition(), {x, y}, g->coordinate);
                    MakeSource(w);
                    wheels.push_back({x, y});
                }
            }
    // Towers on the build cells nearest the wheels, so their groups reach one.
    for (int x = 0; x < map->Width(); ++x)
        for (int y = 0; y < map->Height(); ++y)
            if (Grid* g = map->GetGrid(engine::Vector2Int{x, y}); g && g->Mode() == E_GridMode::Build) {
                int best = 1 << 20;
                for (auto w : wheels) best = std::min(best, std::abs(w.x - x) + std::abs(w.y - y));
                build.push_back({best, {x, y}});
            }
    std::sort(build.begin(), build.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : (a.second.x != b.second.x ? a.second.x < b.second.x : a.second.y < b.second.y);
    });
    const char* kinds[] = {"Tower_Archer", "Tower_Cannon", "Tower_FireMage", "Tower_IceMage",
                           "Tower_Lightning", "Tower_Poison", "Tower_Shadow", "Tower_Holy"};
    // With cards, one tower in five is a gain tower (banners and totems in
    // turn), each on the cell that reaches the most towers not yet reached.
    std::set<std::pair<int, int>> gainCells;
    if (cards) {
        std::set<std::pair<int, int>> used, reached;
        for (size_t i = 0; i < build.size() && static_cast<int>(i) < kTowers; ++i)
            used.insert({build[i].second.x, build[i].second.y});
        for (int k = 0; k < kTowers / 5; ++k) {
            std::pair<int, int> best{0, 0};
            int bestCount = -1;
            for (size_t i = 0; i < build.size() && static_cast<int>(i) < kTowers; ++i) {
                const std::pair<int, int> c{build[i].second.x, build[i].second.y};
                if (gainCells.count(c)) continue;
                int count = 0;
                for (auto d : BattleSys_GainTower::kNeighbours) {
                    const std::pair<int, int> n{c.first + d.x, c.second + d.y};
                    count += used.count(n) && !gainCells.count(n) && !reached.count(n) ? 1 : 0;
                }
                if (count > bestCount) {
                    bestCount = count;
                    best = c;
                }
            }
            if (bestCount < 0) break;
            gainCells.insert(best);
            for (auto d : BattleSys_GainTower::kNeighbours) reached.insert({best.first + d.x, best.second + d.y});
        }
    }
    std::vector<BattleActor*> towers;
    std::vector<bool> isGain;
    int ordinary = 0, gains = 0;
    for (size_t i = 0; i < build.size() && static_cast<int>(towers.size()) < kTowers; ++i) {
        Grid* g = map->GetGrid(build[i].second);
        const bool gain = gainCells.count({build[i].second.x, build[i].second.y}) > 0;
        const char* kind = gain ? (gains++ % 2 == 0 ? "Tower_Banner" : "Tower_Totem")
                                : (cards ? kinds[ordinary++ % 8] : kinds[i % 8]);
        const cfg::UnitConfig* row = DataTableModule::Tables()->TblUnit.GetByKey(kind);
        if (!row) continue;
        BattleActor* t = nullptr;
        g->SetMode(E_GridMode::Reserve);
        BattleUtil::SpawnTower(g, row->Id, [&t](BattleActorUnit u) { t = u.Actor(); }, "", 0, 0);
        for (int k = 0; k < 5 && !t; ++k) battle.Frame();
        if (t) {
            towers.push_back(t);
            isGain.push_back(gain);
        }
    }
    int gainTowers = 0, gainLinks = 0, battleBuffs = 0;
    if (cards) {
        // Merge levels given to every third ordinary tower (a gain tower keeps
        // its level: at another one it may stop giving).
        for (size_t i = 0; i < towers.size(); i += 3) {
            if (isGain[i]) continue;
            towers[i]->hierarchyCmpt->Gift = true;
            towers[i]->hierarchyCmpt->SetHierarchy(1 + static_cast<int>(i % 4));
            towers[i]->hierarchyCmpt->Gift = false;
        }
        const std::pair<const char*, int> picked[] = {
            {"BFHW10001", 2}, {"BFHW10002", 2}, {"BFHW10007", 1}, {"BFHW10008", 1}, {"BFHW10010", 1},
            {"BFHW10013", 1}, {"BFHW10014", 1}, {"BFHW10016", 1}, {"BFHW10017", 1}, {"BFHW10018", 1},
            {"BFHW10019", 1}, {"BFHW10023", 1}, {"BFHW10024", 1}, {"BFHW10027", 1}};
        for (const auto& [id, layers] : picked) BattleSys_Buff::Instance()->AddGlobalBuff(id, layers);
        EventModule::BroadCast<E_GameEvent::AddGlobalBuff>(std::string("Buff_HeroAura"));
        EventModule::BroadCast<E_GameEvent::AddGlobalBuff>(std::string("Buff_HeroCrit"));
        battle.Frame();
        battleBuffs = static_cast<int>(BattleSys_Buff::Instance()->Buffs().size());
        gainTowers = static_cast<int>(BattleSys_GainTower::Instance()->GainTowerList.size());
        // Towers holding a neighbour's gain (for themselves or their bullets).
        for (BattleActor* t : towers)
            if (const BACmpt_GainTower* g = BACmpt_GainTower::Of(t))
                gainLinks += !g->TowerBuffIDList().empty() || !g->BulletBuffIDList().empty() ? 1 : 0;
        if (battleBuffs == 0 || gainTowers == 0 || gainLinks == 0) {
            state.SkipWithError("the cards, the battle-wide buffs or the gain towers did not take");
            return;
        }
    }
    // Monsters spread along both roads, walking.
    const char* monsters[] = {"Monster_Slime", "Monster_Goblin", "Monster_Wolf", "Monster_Orc", "Monster_Skeleton",
                              "Monster_Bat"};
    int walking = 0;
    for (int i = 0; i < kMonsters; ++i) {
        const std::vector<engine::Vector3>* nodes = &map->GetRoad(i % 2)->Nodes;
        const float along = RoadLength(*nodes) * (static_cast<float>(i / 2) + 0.5f) / (kMonsters / 2.0f);
        auto [at, next] = AlongRoad(*nodes, along);
        if (BattleActor* m = battle.Spawn(monsters[i % 6], 1, {at.x, at.y, 0.0f})) {
            Battle::Sturdy(m);
            Walk(*m, nodes, next);
            ++walking;
        }
    }
    for (int i = 0; i < 30; ++i) battle.Frame();
    // Shots from the towers' places keep the bullets at 1,000.
    const int others = static_cast<int>(battle.world->ActorCount()) - battle.LiveBullets();
    const cfg::BulletConfigX* rows[] = {DataTableModule::Tables()->TblBulletX.GetOrDefault("BX_Archer_H0"),
                                        DataTableModule::Tables()->TblBulletX.GetOrDefault("BX_Lightning_H0"),
                                        DataTableModule::Tables()->TblBulletX.GetOrDefault("BX_FireMage_H0")};
    const EmitterConfig* shot = EmitterUtil::GetConfigSO("LateWave_Shot");
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> heading(0.0f, 360.0f);
    LaunchBulletArgs a;
    a.emitterConfig = shot;
    a.param.linearVelocity = 5.0f;
    a.damage = 1.0f;
    int shots = 0;
    auto topUp = [&] {
        for (int live = static_cast<int>(battle.world->ActorCount()) - others; live < kBullets; ++live) {
            BattleActor* from = towers[static_cast<size_t>(shots) % towers.size()];
            a.bulletConfig = rows[shots % 3];
            a.owner = BattleActorUnit(from);
            a.campId = 0;
            a.startPos = from->transform()->position();
            a.param.angular = heading(rng);
            BattleSys_BulletActor::Instance()->LaunchBullet(a);
            ++shots;
        }
    };
    if (towers.empty() || !shot) {
        state.SkipWithError("no towers or no shot pattern");
        return;
    }
    for (int i = 0; i < 120; ++i) {
        topUp();
        battle.Frame();
    }
    if (const int n = DigestFrames()) {
        RunDigestFrames(n, [&] {
            topUp();
            battle.Frame();
        });
        PrintDigest(((cards ? "latewave_cards/" : "latewave/") + std::to_string(kTowers)).c_str(), battle.world);
    }
    for (auto _ : state) {
        topUp();
        battle.Frame();
    }
    int live = 0, own = 0;
    for (Actor* act : battle.world->AllActiveActors())
        if (auto* b = dynamic_cast<BulletActor*>(act)) {
            ++live;
            own += b->GetEmitterConfig() != shot ? 1 : 0;
        }
    state.counters["towers"] = static_cast<double>(towers.size());
    state.counters["monsters"] = walking;
    state.counters["bullets"] = live;
    state.counters["tower_bullets"] = own;
    state.counters["peak_MiB"] = PeakMemoryMiB();
    if (cards) {
        state.counters["battle_buffs"] = battleBuffs;
        state.counters["gain_towers"] = gainTowers;
        state.counters["gain_links"] = gainLinks;
    }
}

void BM_LateWaveFrame(benchmark::State& state) { LateWave(state, false); }
void BM_LateWaveCardsFrame(benchmark::State& state) { LateWave(state, true); }
// Half the wave, then the late wave itself (40 towers, 150 monsters, 1,000 bullets).
BENCHMARK(BM_LateWaveFrame)
    ->Args({20, 75, 500})
    ->Args({40, 150, 1000})
    ->ArgNames({"towers", "monsters", "bullets"})
    ->Apply(FastestOf)
    ->Unit(benchmark::kMicrosecond);
// The same two waves with the cards of a long run picked.
BENCHMARK(BM_LateWaveCardsFrame)
    ->Args({20, 75, 500})
    ->Args({40, 150, 1000})
    ->ArgNames({"towers", "monsters", "bullets"})
    ->Apply(FastestOf)
    ->Unit(benchmark::kMicrosecond);

// Level 1 run by the battle game mode to its result, as fast as it goes.
void BM_WholeLevel(benchmark::State& state) {
    constexpr float kFrame = 1.0f / 60.0f;
    constexpr int kMostFrames = 60 * 60 * 20;  // twenty minutes of play
    for (auto _ : state) {
        ResetBattleState();
        BattleUnitsInstall::Install();
        LoadShippedTables();
        World* world = engine::GameObject::Create("World")->AddComponent<World>();
        engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
        BattleFlowInstall::Install();
        LoadShippedEmitters();
        {
            std::ifstream in(DataDir() + "/Config/GameModeConfig.json");
            GameModeConfig::Publish(GameModeConfig::FromJson(nlohmann::json::parse(in), "GameModeConfig"));
        }
        // The mode's template with the combat systems it needs, where the
        // shipped one lacks them.
        {
            std::ifstream in(DataDir() + "/GameModes/GameMode_GamePlay.prefab.json");
            nlohmann::json mode = nlohmann::json::parse(in);
            auto has = [&mode](const std::string& type) {
                for (const auto& c : mode["components"])
                    if (c.value("type", "") == type) return true;
                return false;
            };
            const nlohmann::json systems[] = {
                {{"type", "BattleSys_AddIntensifyBulletEvent"}},
                {{"type", "BattleSys_GearWheel"}, {"RotationAngle", 45.0}},
                {{"type", "BattleSys_BulletActor"}, {"pfCircle", "Bullets/BulletActor_Circle"}, {"pfNone", "Bullets/BulletActor_None"}}};
            for (const auto& c : systems)
                if (!has(c["type"])) mode["components"].push_back(c);
            engine::Assets::AddCache("GameModes/GameMode_GamePlay",
                                     std::make_shared<engine::Template>("GameMode_GamePlay", mode));
        }
        engine::Random::InitState(1);
        GamePlayDatabase::Instance().SetPassID(1);
        auto frame = [world, kFrame] {
            engine::Engine::Tick(kFrame);
            world->OnUpdate(kFrame);
            world->OnLateUpdate(kFrame);
        };
        world->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
        GameMode_GamePlay* mode = nullptr;
        for (int i = 0; i < 60 && !(mode && mode->isInit); ++i) {
            frame();
            mode = GameMode_GamePlay::Instance();
        }
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        if (!mode || !mode->isInit || !map) {
            state.SkipWithError("level 1 did not start");
            break;
        }
        for (int i = 0; i < 3; ++i) frame();  // the fixed units stand on their cells
        for (int x = 0; x < map->Width(); ++x)
            for (int y = 0; y < map->Height(); ++y)
                if (Grid* g = map->GetGrid(engine::Vector2Int{x, y}); g && g->IsSourceWheel()) MakeSource(g->Battle());
        // The wheel of level 1 stands on cell (2, 3): a ring of archers round it.
        const cfg::UnitConfig* archer = DataTableModule::Tables()->TblUnit.GetByKey("Tower_Archer");
        int placed = 0;
        for (engine::Vector2Int c : std::vector<engine::Vector2Int>{{1, 2}, {2, 2}, {3, 2}, {1, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}}) {
            Grid* g = map->GetGrid(c);
            if (!g || g->Battle() || !archer) continue;
            g->SetMode(E_GridMode::Reserve);
            BattleUtil::SpawnTower(g, archer->Id, [&placed](BattleActorUnit u) { placed += u.Actor() ? 1 : 0; }, "", 0, 0);
        }
        for (int i = 0; i < 10; ++i) frame();
        const float start = engine::Time::time();
        const auto wall0 = std::chrono::steady_clock::now();
        int frames = 0;
        while (!mode->gameOver && frames < kMostFrames) {
            frame();
            ++frames;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double simulated = static_cast<double>(engine::Time::time() - start);
        state.SetIterationTime(wall);
        state.counters["towers"] = placed;
        state.counters["sim_s"] = simulated;
        state.counters["wall_s"] = wall;
        state.counters["x_realtime"] = wall > 0.0 ? simulated / wall : 0.0;
        state.counters["won"] = mode->gameOver && mode->PlayerLiveNumber() > 0 ? 1 : 0;
        state.counters["lives"] = mode->PlayerLiveNumber();
        world->ClearActor();
        GameModeConfig::SetInstance(nullptr);
        engine::ResetForTests();
        EmitterUtil::ClearForTests();
        DataTableModule::SetTables(nullptr);
    }
}
BENCHMARK(BM_WholeLevel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter("BM_BulletStressFrame", "BM_CollisionFloor", "stress frame / collision floor");
    return RunWithRatio(argc, argv, reporter);
}
