// A stress frame of the battle: emitter bullets circling among monsters, each
// bullet's contacts found by the engine's trigger step and applied by its own
// update (damage rules, cooldowns), the monsters standing still. The frame is
// the engine frame (one fixed step with the trigger step) plus the world's
// update of every monster and bullet.
//
// The floor it is measured against is Box2D's dynamic tree over the same
// capsules, every bullet moved the same way, queried and tested against the
// capsules it finds (circle against capsule), nothing else. Both run at
// 1,000 / 150 and 2,000 / 300; the run ends with the ratio of the frame to the
// floor at each size. A second benchmark has towers charged by a source
// wheel firing their own patterns at the monsters.
#include "bench/common/RatioReporter.h"
#include <benchmark/benchmark.h>
#include <box2d/b2_dynamic_tree.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/GearWheel.h"
#include "battle/combat/BattleCombatInstall.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/TowerModifierTypes.h"
#include "config/tables/TableLoading.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "foundation/QuarnLogging.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kHalfWidth = 5.0f, kHalfHeight = 8.0f;
constexpr float kSpeed = 2.0f, kTurn = 180.0f;  // a circle of radius 0.64 every 2 s
constexpr float kBulletRadius = 0.25f;           // the row's radius
constexpr float kCapsuleRadius = 0.3f;           // the slime's 0.6 x 0.6 capsule

class BenchMode : public GameModeBase<BenchMode> {
public:
    BenchMode() = default;
    BenchMode(const BenchMode& o) : GameModeBase<BenchMode>(o) {}
    EGameModeType GameModeType() const override { return EGameModeType::GamePlay; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(20000); }
};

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

// A battle with its systems and the shipped data, torn down with the engine.
struct Battle {
    World* world = nullptr;
    Battle() {
        Quarn::QuarnLogging::ResetForTests(false);
        FrameworkStartup::RegisterComponents();
        engine::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(GAME_DATA_DIR);
        EventModule::Reset();
        BattleCombatInstall::Install();
        auto texts = cfg::ReadTableFolder(std::string(GAME_DATA_DIR) + "/Tables");
        cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
        DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
        engine::Time::SetFixedDeltaTime(kDt);
        world = engine::GameObject::Create("World")->AddComponent<World>();
        engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
        EmitterUtil::ClearForTests();
        std::ifstream in(std::string(GAME_DATA_DIR) + "/Emitters/Emitters.json");
        EmitterUtil::LoadList(nlohmann::json::parse(in), "Emitters/Emitters");
        EmitterUtil::LoadList(nlohmann::json{{"emitters",
                                              {{{"name", "Stress_Circle"},
                                                {"lifeCycle", -1.0},
                                                {"targetType", "DirectionTarget"},
                                                {"paramList", {{{"bulletAmount", 1}}}}}}}},
                              "bench");
        auto* go = engine::GameObject::CreateUnactivated("BattleMode");
        auto* mode = go->AddComponent<BenchMode>();
        go->AddComponent<BattleSys_Unit>();
        go->AddComponent<BattleSys_Property>();
        go->AddComponent<BattleSys_AddIntensifyBulletEvent>();
        go->AddComponent<BattleSys_GearWheel>();
        go->AddComponent<BattleSys_BulletActor>();
        go->FinishCreation();
        world->AddActor(mode);
    }
    ~Battle() {
        engine::ResetForTests();
        EmitterUtil::ClearForTests();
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
            if (BattleActor* m = Spawn("Monster_Slime", 1, {p.x, p.y, 0.0f})) {
                // Strong enough to stand through the run.
                m->propertyCmpt->SetBaseValue(cfg::E_PropertyType::HPMax, 1e9f, E_PropertyChangeReason::Init);
                m->propertyCmpt->SetBaseValue(cfg::E_PropertyType::HP, 1e9f, E_PropertyChangeReason::Init);
            }
    }
};

double PeakMemoryMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Args({1000, 150})->Args({2000, 300})->ArgNames({"bullets", "monsters"});
}

void BM_BulletStressFrame(benchmark::State& state) {
    Layout l(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Battle battle;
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
    for (auto _ : state) battle.Frame();
    int live = 0;
    for (Actor* act : battle.world->AllActiveActors()) live += dynamic_cast<BulletActor*>(act) ? 1 : 0;
    state.counters["bullets"] = live;
    state.counters["monsters"] = static_cast<double>(BattleSys_Unit::Instance()->Camp2.allUnits.size());
    state.counters["peak_MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_BulletStressFrame)->Apply(SizeArgs)->Unit(benchmark::kMicrosecond);

// The bare floor: a tree of the capsules, the bullets moved the same way and
// tested against what the tree finds.
struct Floor {
    b2DynamicTree tree;
    std::vector<b2Vec2> capsules;
    std::vector<engine::Vector2> bullets;
    std::vector<float> headings;
    explicit Floor(const Layout& l) : bullets(l.bullets), headings(l.headings) {
        for (auto p : l.monsters) {
            b2AABB box;
            box.lowerBound = b2Vec2(p.x - kCapsuleRadius, p.y - kCapsuleRadius);
            box.upperBound = b2Vec2(p.x + kCapsuleRadius, p.y + kCapsuleRadius);
            tree.CreateProxy(box, reinterpret_cast<void*>(capsules.size()));
            capsules.emplace_back(p.x, p.y);
        }
    }
    int Step() {
        struct Query {
            const Floor* floor;
            b2Vec2 p;
            int hits = 0;
            bool QueryCallback(int32 proxy) {
                const b2Vec2& c = floor->capsules[reinterpret_cast<uintptr_t>(floor->tree.GetUserData(proxy))];
                b2Vec2 d = p - c;
                const float r = kCapsuleRadius + kBulletRadius;
                hits += b2Dot(d, d) <= r * r ? 1 : 0;
                return true;
            }
        } q{this, {}};
        for (size_t i = 0; i < bullets.size(); ++i) {
            headings[i] += kTurn * kDt;
            const float rad = headings[i] * engine::kDeg2Rad;
            bullets[i].x += -std::sin(rad) * kSpeed * kDt;
            bullets[i].y += std::cos(rad) * kSpeed * kDt;
            q.p.Set(bullets[i].x, bullets[i].y);
            b2AABB box;
            box.lowerBound = q.p - b2Vec2(kBulletRadius, kBulletRadius);
            box.upperBound = q.p + b2Vec2(kBulletRadius, kBulletRadius);
            tree.Query(&q, box);
        }
        return q.hits;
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
BENCHMARK(BM_CollisionFloor)->Apply(SizeArgs)->Unit(benchmark::kMicrosecond);

// Towers on level 1's board, charged by its source wheel, firing their own
// patterns at monsters standing in range; the frame of the whole battle.
void BM_TowersFiringFrame(benchmark::State& state) {
    Battle battle;
    auto tpl = engine::Assets::LoadNow<engine::Template>("Maps/Map_C01_01.prefab");
    BattleSys_Map* map = tpl ? tpl->Instantiate()->GetComponent<BattleSys_Map>() : nullptr;
    if (!map) {
        state.SkipWithError("level 1's map did not load");
        return;
    }
    battle.Frame();
    const char* kinds[] = {"Tower_Archer", "Tower_Cannon", "Tower_FireMage", "Tower_IceMage",
                           "Tower_Lightning", "Tower_Poison", "Tower_Shadow", "Tower_Holy"};
    int k = 0, towers = 0;
    const engine::Vector2Int wheel{2, 3};
    if (BattleActor* w = battle.Spawn("SourceWheel_01", 0, map->GetGrid(wheel)->TowerSuggestPosition())) {
        w->positionCmpt->BindPosition(map->GetGrid(wheel)->TowerSuggestPosition(), wheel, map->GetGrid(wheel)->coordinate);
        w->gearWheelCmpt->SetMode(E_GearWhellMode::Source);
    }
    for (int x = 0; x < map->Width(); ++x)
        for (int y = 0; y < map->Height(); ++y) {
            Grid* g = map->GetGrid(engine::Vector2Int{x, y});
            if (!g || g->Mode() != E_GridMode::Build || (x == wheel.x && y == wheel.y)) continue;
            if (BattleActor* t = battle.Spawn(kinds[k++ % 8], 0, g->TowerSuggestPosition())) {
                t->positionCmpt->BindPosition(g->TowerSuggestPosition(), {x, y}, g->coordinate);
                ++towers;
            }
        }
    Layout l(0, static_cast<int>(state.range(0)));
    for (auto& p : l.monsters) p = {p.x * 0.8f, p.y * 0.5f};
    battle.Monsters(l);
    for (int i = 0; i < 60; ++i) battle.Frame();
    for (auto _ : state) battle.Frame();
    int live = 0;
    for (Actor* act : battle.world->AllActiveActors()) live += dynamic_cast<BulletActor*>(act) ? 1 : 0;
    state.counters["towers"] = towers;
    state.counters["bullets"] = live;
    state.counters["peak_MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_TowersFiringFrame)->Arg(150)->ArgName("monsters")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter("BM_BulletStressFrame", "BM_CollisionFloor", "stress frame / collision floor");
    return RunWithRatio(argc, argv, reporter);
}
