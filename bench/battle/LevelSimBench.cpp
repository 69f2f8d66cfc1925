// Every level of both chapters played headless, in-process, on the shipped
// data by a scripted player, as fast as it goes.
//
// The player is deterministic from a seed (LEVEL_SIM_SEED, default 1; the
// battle's own random state is seeded from it too) and plays as a sensible
// new player would with what a fresh profile brings: the pass's starting
// crystals and the four towers a new collection carries. Every half second
// of battle time it makes one move: the cheapest card the crystals pay for
// (one of the equally cheap ones) is dropped through the hand's own drop path
// onto the free build cell next to a source wheel that sees the most road,
// the roads its towers cover least counting most; with no such cell left, two
// equal towers merge (the battle screen's drop of a board tower on its equal,
// the one seeing less road moved), else the card goes onto a level-0 tower of
// its kind. At each three-for-one pick it takes one of the three cards; it
// never watches an advertisement (no redraw, no take-all, no revive, no ad
// crystals). LEVEL_SIM_TRACE=1 prints each wave's start, move and death.
//
// Each level reports its wall time from the first wave to the result, the
// simulated seconds (the battle's unpaused time), their ratio (the factor
// over real time) and the outcome: won or lost, lives left, stars. After the
// run a one-line balance summary per level is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BoardDrag.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/BattleHand.h"
#include "battle/flow/BattleSettlement.h"
#include "battle/flow/UIGamePlayPage.h"
#include "battle/flow/UI_GachaPage_ThreeForOne.h"
#include "battle/units/BattleUnitsInstall.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "config/records/GachaCardConfig.h"
#include "config/tables/TableLoading.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "foundation/EngineBridge.h"
#include "foundation/QuarnLogging.h"
#include "foundation/SimplePool.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/events/EventModule.h"
#include "framework/loading/LoadingNeighbours.h"
#include "framework/ui/UIKit.h"
#include "meta/report/UI_FakeReportPage.h"
#include "meta/settings/SettingsWidgets.h"
#include "player/widgets/ItemWidgets.h"
#include "player/progression/GameSystem_Tower.h"
#include "script/tutorial/TeachPages.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/SaveDataModule.h"
#include "tests/battle/BattleProcessReset.h"
#include "tests/battle/LevelSetUp.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;         // the game's frame
constexpr int kThinkFrames = 30;                // one move every half second
constexpr int kMostFrames = 60 * 60 * 40;       // forty minutes of battle
constexpr int kLevels = 20;

using LevelSetUp::MemoryPrefs;

// LEVEL_SIM_TRACE=1 prints each wave's start, each move and each death.
bool Trace() {
    static const bool on = [] {
        const char* env = std::getenv("LEVEL_SIM_TRACE");
        return env && *env && *env != '0';
    }();
    return on;
}

uint32_t Seed() {
    const char* env = std::getenv("LEVEL_SIM_SEED");
    return env && *env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 1u;
}

// What one level came to.
struct LevelResult {
    bool played = false;
    bool won = false;
    int lives = 0, fullLives = 0, stars = 0;
    int waves = 0, wavesReached = 0;
    int errors = 0, kills = 0, hits = 0;
    double damage = 0.0;
    int startCrystals = 0, bought = 0, merges = 0, picks = 0, topLevel = 0, towers = 0;
    double simSeconds = 0.0, wallSeconds = 0.0;
};
std::map<int, LevelResult> g_results;

// A clean engine, framework and battle state with the shipped tables.
void ResetState() {
    Quarn::QuarnLogging::ResetForTests(false);
    ResetBattleProcessState(LevelSetUp::DataDir());
}

bool LoadShippedTables() {
    auto texts = cfg::ReadTableFolder(LevelSetUp::DataDir() + "/Tables");
    if (!texts) return false;
    cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
    if (!r.Ok()) return false;
    DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
    return true;
}

// The scripted player of one battle.
class ScriptedPlayer {
public:
    ScriptedPlayer(UIGamePlayPage& screen, uint32_t seed) : m_screen(screen), m_rng(seed) { SampleRoads(); }

    // One move, if there is one to make.
    void Think(LevelResult& out) {
        const std::vector<Grid*> cells = LevelSetUp::CellsBesideSourceWheels();
        // The cheapest card the crystals pay for (one of them, when several cost the same).
        std::vector<UICard*> affordable;
        for (UICard* c : m_screen.UiCards()) {
            if (!c || !c->gameObject()->activeSelf() || !c->isUnLock || !c->CanBuy()) continue;
            if (!affordable.empty() && c->buyPrice < affordable.front()->buyPrice) affordable.clear();
            if (affordable.empty() || c->buyPrice == affordable.front()->buyPrice) affordable.push_back(c);
        }
        UICard* card = affordable.empty() ? nullptr : affordable[Pick(affordable.size())];
        // The free cell beside a wheel that sees the most road, the roads the
        // towers cover least counting most.
        std::vector<float> covered(m_road.size(), 0.0f);
        for (Grid* g : cells)
            if (BattleActor* t = Tower(g))
                for (size_t r = 0; r < m_road.size(); ++r) covered[r] += RoadSeen(*g, Range(*t->config), r);
        Grid* target = nullptr;
        float best = 0.0f;
        for (Grid* g : cells) {
            if (g->Battle()) continue;
            float score = 0.0f;
            for (size_t r = 0; r < m_road.size(); ++r)
                score += RoadSeen(*g, card ? Range(*card->unitConfig) : 3.0f, r) / (1.0f + covered[r]);
            if (score > best) {
                best = score;
                target = g;
            }
        }
        // No such cell left: equal towers merge, the one seeing less road onto the other.
        if (!target && MergePair(cells)) {
            ++out.merges;
            return;
        }
        if (!card) return;
        if (!target)
            // Or the card merges into a level-0 tower of its kind.
            for (Grid* g : cells)
                if (BattleActor* t = Tower(g); t && t->config->Id == card->data.TowerId && t->hierarchyCmpt->Hierarchy() == 0) {
                    target = g;
                    break;
                }
        if (!target) return;
        const int before = GamePlayDatabase::Instance().CrystalNumber();
        if (Trace())
            std::printf("  t=%.1f buy %s (%d) on %d,%d (%.0f road points in reach) with %d crystals\n",
                        engine::Time::time(), card->unitID.c_str(), static_cast<int>(card->buyPrice), target->index.x,
                        target->index.y, RoadSeen(*target, Range(*card->unitConfig)), before);
        card->DropOnCell(target->index);
        ++out.bought;
    }

    // The three-for-one pick: one of the offered cards.
    int ChooseCard(size_t offered) { return static_cast<int>(Pick(offered)); }

private:
    static float Range(const cfg::UnitConfig& unit) {
        return PropertyUtil::GetPropertyFromConfig(unit, cfg::E_PropertyType::AttackRange);
    }
    // Points every quarter unit along each road.
    void SampleRoads() {
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        for (int r = 0; map && r < map->RoadLineCount(); ++r) {
            m_road.emplace_back();
            const std::vector<engine::Vector3>& nodes = map->GetRoad(r)->Nodes;
            for (size_t i = 1; i < nodes.size(); ++i) {
                const engine::Vector3 a = nodes[i - 1], b = nodes[i];
                const float len = std::hypot(b.x - a.x, b.y - a.y);
                const int steps = std::max(1, static_cast<int>(len / 0.25f));
                for (int k = 0; k < steps; ++k) {
                    const float t = static_cast<float>(k) / static_cast<float>(steps);
                    m_road.back().push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
                }
            }
        }
    }
    // How many points of road `road` a tower of `range` on the cell would see.
    float RoadSeen(const Grid& g, float range, size_t road) const {
        const engine::Vector3 at = g.transform()->position();
        int seen = 0;
        for (const engine::Vector2& p : m_road[road]) seen += std::hypot(p.x - at.x, p.y - at.y) <= range ? 1 : 0;
        return static_cast<float>(seen);
    }
    float RoadSeen(const Grid& g, float range) const {
        float seen = 0.0f;
        for (size_t r = 0; r < m_road.size(); ++r) seen += RoadSeen(g, range, r);
        return seen;
    }
    static BattleActor* Tower(Grid* g) {
        BattleActor* t = g ? g->Battle() : nullptr;
        if (!t || !t->IsPlayer() || !t->config || !t->hierarchyCmpt || !t->positionCmpt) return nullptr;
        if ((t->Tags() & static_cast<int32_t>(cfg::E_TagType::Tower)) == 0) return nullptr;
        if (t->viewCmpt && t->viewCmpt->IsAD()) return nullptr;
        return t;
    }
    // Drops one tower on an equal one, the lower levels first; true when they merged.
    bool MergePair(const std::vector<Grid*>& cells) {
        std::vector<std::pair<float, BattleActor*>> towers;
        for (Grid* g : cells)
            if (BattleActor* t = Tower(g)) towers.emplace_back(RoadSeen(*g, Range(*t->config)), t);
        std::stable_sort(towers.begin(), towers.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        for (int level = 0; level < 5 && map; ++level)
            for (size_t i = 0; i < towers.size(); ++i)
                for (size_t j = i + 1; j < towers.size(); ++j) {
                    BattleActor* keep = towers[i].second;
                    BattleActor* moved = towers[j].second;
                    if (keep->config->Id != moved->config->Id || keep->hierarchyCmpt->Hierarchy() != level ||
                        moved->hierarchyCmpt->Hierarchy() != level)
                        continue;
                    const engine::Vector2Int from = moved->positionCmpt->Index, to = keep->positionCmpt->Index;
                    Grid* source = map->GetGrid(from);
                    // Lifted off its cell, as a board drag does, then dropped.
                    source->SetBattle(nullptr);
                    const bool canUse = BattleUtil::CheckPutIn(*moved, to);
                    m_screen.ResolveTowerDrop(*moved, canUse, to);
                    if (canUse && source->Battle() == nullptr) {
                        if (Trace())
                            std::printf("  t=%.1f merge %s level %d from %d,%d onto %d,%d\n", engine::Time::time(),
                                        moved->config->Key.c_str(), level, from.x, from.y, to.x, to.y);
                        return true;
                    }
                }
        return false;
    }
    size_t Pick(size_t n) { return n <= 1 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    UIGamePlayPage& m_screen;
    std::mt19937 m_rng;
    std::vector<std::vector<engine::Vector2>> m_road;  // per road
};

// One level from a fresh profile to its result.
void PlayLevel(benchmark::State& state, int level) {
    LevelResult r;
    ResetState();
    // The battle's log stays out of the report; its errors are counted.
    Quarn::Bridge::SetConsoleHook([&r](Quarn::Bridge::ConsoleEntry e, std::string_view text) {
        if (e != Quarn::Bridge::ConsoleEntry::Error) return;
        ++r.errors;
        if (Trace()) std::printf("  error: %.*s\n", static_cast<int>(std::min<size_t>(text.size(), 200)), text.data());
    });
    BattleUnitsInstall::Install();
    // The pages the battle preloads (settings, report, item tip, teaching), as
    // the game registers them: without them their loads fail, and the loader
    // retries them every few seconds all battle.
    UIKit::RegisterComponents();
    MetaSettings::RegisterComponents();
    MetaReport::RegisterComponents();
    TeachPages::RegisterComponents();  // the first two levels preload the teaching pages
    MetaWidgets::RegisterComponents();
    if (!LoadShippedTables()) {
        state.SkipWithError("the shipped tables did not load");
        return;
    }
    World* world = engine::GameObject::Create("World")->AddComponent<World>();
    engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
    BattleFlowInstall::Install();
    LevelSetUp::PublishModeConfig();
    if (LevelSetUp::LoadShippedEmitters() != 0 || LevelSetUp::LoadShippedBuffs() != 0) {
        state.SkipWithError("the shipped emitters or buffs did not load");
        return;
    }
    // A fresh profile: the save documents in memory, a new tower collection.
    MemoryPrefs prefs;
    PlayerPrefsDoor::Install(&prefs);
    auto* saves = engine::GameObject::Create("SaveDataModule_DynamicInstance")->AddComponent<SaveDataModule>();
    saves->InitGameModule();
    saves->gameStrategy.LoadData();
    saves->progressStrategy.LoadData();
    for (int i = 0; i < 2; ++i) engine::Engine::Tick(kFrame);
    GameSystem_Tower towers;
    towers.InitTowerData();
    if (GameSaveData* g = SaveDataModule::GameSave()) g->playerSelectedLv = level;

    const uint32_t seed = Seed() * 1000u + static_cast<uint32_t>(level);
    engine::Random::InitState(static_cast<int>(seed));
    GameMode_GamePlay* mode = LevelSetUp::StartLevel(*world, level, kFrame, 120);
    if (!mode || !mode->passConfig) {
        state.SkipWithError("the level did not start");
        return;
    }
    // The battle screen, opened by hand (no page manager runs here).
    auto* screen = engine::GameObject::Create("UIGamePlayPage")->AddComponent<UIGamePlayPage>();
    screen->OnOpen();
    UI_GachaPage_ThreeForOne* pick = nullptr;
    bool pickDue = false;
    auto waveStart = GameEventDeliver<E_GameEvent::WaveStart>::FromClosure([&pickDue, mode, &r](int, int wave) {
        if (mode->waveConfig && mode->waveConfig->ShowGacha == 1) pickDue = true;
        if (Trace())
            std::printf(" wave %d at t=%.1f: lives %d, crystals %d, deaths %d, %d hits for %.0f\n", wave + 1,
                        engine::Time::time(), mode->PlayerLiveNumber(), GamePlayDatabase::Instance().CrystalNumber(),
                        r.kills, r.hits, r.damage);
        if (Trace())
            for (Grid* g : LevelSetUp::CellsBesideSourceWheels())
                if (BattleActor* a = g->Battle(); a && a->config && a->propertyCmpt)
                    std::printf("   %d,%d %s run %d level %d atk %.1f range %.1f\n", g->index.x, g->index.y,
                                a->config->Key.c_str(), a->Runing() ? 1 : 0,
                                a->hierarchyCmpt ? a->hierarchyCmpt->Hierarchy() : -1,
                                a->propertyCmpt->Get(cfg::E_PropertyType::Attack),
                                a->propertyCmpt->Get(cfg::E_PropertyType::AttackRange));
    });
    EventModule::AddListener<E_GameEvent::WaveStart>(waveStart);
    auto death = GameEventDeliver<E_GameEvent::BattleActorDead>::FromClosure([&r](BattleActor* u) {
        if (u && !u->IsPlayer()) ++r.kills;
    });
    EventModule::AddListener<E_GameEvent::BattleActorDead>(death);
    auto hurt = GameEventDeliver<E_GameEvent::DamageOrHeal>::FromClosure([&r](BattleUtil::DamageInfo info) {
        if (info.target && !info.target->IsPlayer() && info.value > 0.0f) {
            ++r.hits;
            r.damage += info.value;
        }
    });
    EventModule::AddListener<E_GameEvent::DamageOrHeal>(hurt);
    auto deathLine = GameEventDeliver<E_GameEvent::BattleActorDead>::FromClosure([](BattleActor* u) {
        if (Trace() && u && !u->IsPlayer() && u->config)
            std::printf("    t=%.1f %s %s\n", engine::Time::time(), u->config->Key.c_str(),
                        u->deathReson == E_PropertyChangeReason::KillSelf ? "reached the end" : "killed");
    });
    EventModule::AddListener<E_GameEvent::BattleActorDead>(deathLine);
    // The first wave may have started with the battle.
    if (mode->waveConfig && mode->waveConfig->ShowGacha == 1) pickDue = true;

    ScriptedPlayer player(*screen, seed);
    for (int i = 0; i < 3; ++i) LevelSetUp::WorldFrame(*world, kFrame);
    if (Trace()) {
        std::printf("level %d, hand:", level);
        for (UICard* c : screen->UiCards())
            if (c && c->gameObject()->activeSelf())
                std::printf(" %s%s (%d)", c->unitID.c_str(), c->isUnLock ? "" : " locked", static_cast<int>(c->buyPrice));
        std::printf("\n");
    }
    r.startCrystals = GamePlayDatabase::Instance().CrystalNumber();
    r.waves = static_cast<int>(mode->passConfig->WaveIDArray.size());
    int frames = 0;
    double simulated = 0.0;
    const auto wall0 = std::chrono::steady_clock::now();
    while (!mode->gameOver && frames < kMostFrames) {
        if (pickDue && !world->IsPause()) {
            pickDue = false;
            if (!pick)
                pick = engine::GameObject::Create("UI_GachaPage_ThreeForOne")->AddComponent<UI_GachaPage_ThreeForOne>();
            else
                pick->gameObject()->SetActive(true);
            pick->OnOpen(0, 2147483647);
            pick->OnShow();
            std::vector<UI_GachaCard*> offered;
            for (UI_GachaCard* v : pick->m_GachaCards)
                if (v && v->gameObject()->activeSelf() && v->Config()) offered.push_back(v);
            if (!offered.empty()) {
                UI_GachaCard* chosen = offered[static_cast<size_t>(player.ChooseCard(offered.size()))];
                if (Trace()) std::printf("  pick %s\n", chosen->Config()->Id.c_str());
                chosen->OnCardBtnClick();
                ++r.picks;
            }
        }
        const bool running = !world->IsPause();
        LevelSetUp::WorldFrame(*world, kFrame);
        ++frames;
        if (running) simulated += kFrame;
        if (running && frames % kThinkFrames == 0 && !mode->gameOver) player.Think(r);
        if (frames % kThinkFrames == 0)
            while (Quarn::QuarnLogging::Instance().UpdateFrame() > 0) {
            }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

    const cfg::Tables* t = DataTableModule::Tables();
    r.played = mode->gameOver;
    r.lives = mode->PlayerLiveNumber();
    r.won = mode->gameOver && r.lives > 0;
    r.fullLives = t->TblGlobal.Data().PlayerLives;
    r.stars = r.won ? Settlement::Stars(r.lives, r.fullLives) : 0;
    r.wavesReached = mode->WaveIndex() + 1;
    r.simSeconds = simulated;
    r.wallSeconds = wall;
    for (Grid* g : LevelSetUp::CellsBesideSourceWheels())
        if (BattleActor* a = g->Battle();
            a && a->IsPlayer() && a->hierarchyCmpt && (a->Tags() & static_cast<int32_t>(cfg::E_TagType::Tower))) {
            ++r.towers;
            r.topLevel = std::max(r.topLevel, a->hierarchyCmpt->Hierarchy());
        }
    while (Quarn::QuarnLogging::Instance().UpdateFrame() > 0) {
    }
    Quarn::Bridge::SetConsoleHook(nullptr);
    g_results[level] = r;

    state.SetIterationTime(wall);
    state.counters["sim_s"] = r.simSeconds;
    state.counters["x_realtime"] = wall > 0.0 ? r.simSeconds / wall : 0.0;
    state.counters["won"] = r.won ? 1 : 0;
    state.counters["lives"] = r.lives;
    state.counters["stars"] = r.stars;
    state.counters["waves"] = r.wavesReached;

    EventModule::RemoveListener<E_GameEvent::WaveStart>(waveStart);
    EventModule::RemoveListener<E_GameEvent::BattleActorDead>(death);
    EventModule::RemoveListener<E_GameEvent::DamageOrHeal>(hurt);
    EventModule::RemoveListener<E_GameEvent::BattleActorDead>(deathLine);
    if (pick) engine::DestroyImmediate(pick->gameObject());
    engine::DestroyImmediate(screen->gameObject());
    world->ClearActor();
    GameModeConfig::SetInstance(nullptr);
    ProgressNeighbours::Reset();
    engine::DestroyImmediate(saves->gameObject());
    SaveDataModule::ResetInstance();
    PlayerPrefsDoor::Reset();
    engine::ResetForTests();
    EmitterUtil::ClearForTests();
    BuffUtil::ClearForTests();
    DataTableModule::SetTables(nullptr);
}

void BM_Level(benchmark::State& state) {
    for (auto _ : state) PlayLevel(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Level)->DenseRange(1, kLevels)->ArgName("level")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintBalance() {
    if (g_results.empty()) return;
    std::printf("\nBalance (seed %u, a fresh profile, no advertisements):\n", Seed());
    double sim = 0.0, wall = 0.0;
    int won = 0;
    for (const auto& [level, r] : g_results) {
        std::printf("level %2d (chapter %d): %-4s lives %2d/%d  stars %d  waves %2d/%-2d  %6.1f s in %7.1f ms (x%.0f)"
                    "  crystals %d, bought %d, merged %d, picks %d, towers %d up to level %d, kills %d, %d errors\n",
                    level, level <= 10 ? 1 : 2, !r.played ? "open" : r.won ? "won" : "lost", r.lives, r.fullLives,
                    r.stars, r.wavesReached, r.waves, r.simSeconds, r.wallSeconds * 1000.0,
                    r.wallSeconds > 0 ? r.simSeconds / r.wallSeconds : 0.0, r.startCrystals, r.bought, r.merges,
                    r.picks, r.towers, r.topLevel, r.kills, r.errors);
        sim += r.simSeconds;
        wall += r.wallSeconds;
        won += r.won ? 1 : 0;
    }
    std::printf("%d of %zu won; %.0f simulated seconds in %.2f s: x%.0f real time\n", won, g_results.size(), sim, wall,
                wall > 0 ? sim / wall : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintBalance();
    return 0;
}
