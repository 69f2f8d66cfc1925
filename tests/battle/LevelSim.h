// One level of the shipped data played headless, in-process, by a scripted
// player, from a fresh profile to its result. Shared by the level benchmark
// (which times it and prints a balance table) and the balance test (which
// asserts that every level is won). No test framework here.
//
// The player is deterministic from its seed (the battle's random state is
// seeded from it too) and plays as a sensible new player would with what a
// fresh profile brings: the pass's starting crystals and the four towers a
// new collection carries. Every half second of battle time it makes one move:
// the cheapest card the crystals pay for (one of the equally cheap ones) is
// dropped through the hand's own drop path onto the free build cell next to a
// source wheel that a wheel turns (a side touching the wheel or a tower it
// turns) and that sees the most road, the roads its towers cover least
// counting most; with no such cell left, two equal towers merge (the battle
// screen's drop of a board tower on its equal, the one whose leaving uncovers
// least road moved), else the card goes onto a level-0 tower of its kind. A
// tower no wheel drives (a card's gift lands on any free cell) is first moved
// beside a wheel. At each three-for-one pick it takes one of the three cards;
// it never watches an advertisement (no redraw, no take-all, no revive, no ad
// crystals).
//
// Level 1 is a new player's first battle and its lessons are played as the
// tutorial asks (data/Scripts/Teach_0*.txt), each while the battle is held:
// the first card goes onto the lesson's cell beside the wheel before the
// first move; the next card of its kind, once the crystals pay for it, is
// dropped on that tower, and this first merge gives the merge lesson's free
// tower, which is then dragged onto the merged one; the first pick takes the
// middle card the card-pick lesson masks.
#pragma once

#include <algorithm>
#include <map>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleUtil.h"
#include "battle/board/BoardDrag.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/BattleHand.h"
#include "battle/flow/BattleSettlement.h"
#include "battle/flow/BattleTeach.h"
#include "battle/flow/UIGamePlayPage.h"
#include "battle/flow/UI_GachaPage_ThreeForOne.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/BattleUnitsInstall.h"
#include "config/tables/TableLoading.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "foundation/EngineBridge.h"
#include "foundation/QuarnLogging.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIKit.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "engine/render/RenderSystem.h"
#include "meta/report/UI_FakeReportPage.h"
#include "meta/settings/SettingsWidgets.h"
#include "player/widgets/ItemWidgets.h"
#include "script/tutorial/TeachPages.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/SaveDataModule.h"
#include "tests/battle/BattleProcessReset.h"
#include "tests/battle/LevelSetUp.h"

namespace LevelSim {

constexpr float kFrame = 1.0f / 60.0f;    // the game's frame
constexpr int kThinkFrames = 30;          // one move every half second
constexpr int kMostFrames = 60 * 60 * 40; // forty minutes of battle
constexpr int kLevels = 20;
// The first lesson's cell (Teach_01_FirstTower: the first hand card onto 3,3).
constexpr engine::Vector2Int kFirstLessonCell{3, 3};

// What one level came to.
struct Result {
    std::string error;  // set when the level could not be played
    bool played = false, won = false;
    int lives = 0, fullLives = 0, stars = 0;
    int waves = 0, wavesReached = 0;
    int errors = 0, kills = 0, hits = 0, leaks = 0;
    double damage = 0.0;
    int startCrystals = 0, bought = 0, merges = 0, picks = 0, topLevel = 0, towers = 0;
    bool freeTower = false;  // level 1: the merge lesson's tower was given and merged
    // How close the monsters came: the furthest share of its road a monster
    // walked (1 when one reached the end), and the mean share the killed
    // monsters had walked when they fell.
    double peakProgress = 0.0, killProgress = 0.0;
    double simSeconds = 0.0, wallSeconds = 0.0;
    // What the level sends: its monsters' hit points in all (the pass's
    // factor applied), the difficulty a chapter raises level by level.
    double hitPoints = 0.0;
};

// The hit points a pass sends in all, its HP factor applied (chains count
// their members; the chain head takes no hits).
inline double PassHitPoints(const cfg::Tables& t, const cfg::PassConfig& p) {
    auto unitHp = [&](const std::string& key) {
        const cfg::UnitConfig* u = t.TblUnit.GetByKey(key);
        return u ? static_cast<double>(u->HpMax) : 0.0;
    };
    double hp = 0.0;
    for (int32_t wid : p.WaveIDArray)
        if (const auto* wave = t.TblWave.GetOrDefault(wid))
            for (int32_t gid : wave->Groups)
                if (const auto* g = t.TblGroup.GetOrDefault(gid)) {
                    if (g->ZumaMonsterList.empty()) {
                        hp += g->Number * unitHp(g->MonsterId);
                        continue;
                    }
                    for (size_t k = 0; k < g->ZumaMonsterList.size() && k < g->ZumaNumberList.size(); ++k)
                        hp += static_cast<double>(g->Number) * g->ZumaNumberList[k] * unitHp(g->ZumaMonsterList[k]);
                }
    return hp * (1.0 + p.HPFactor);
}

struct Options {
    bool trace = false;  // prints each wave's start, each move and each death
    // Every level's monster hit points times this (the pass's HPFactor scaled
    // in the loaded tables only): how much tougher a level could be and still
    // be won measures its margin.
    double hpScale = 1.0;
};

// The merge lesson as the level-1 tutorial runs it: a forced battle lesson
// is unfinished until the free tower has been merged, and the battle reports
// the cells of the drag the lesson then asks for.
class TutorialModel : public IBattleTeach {
public:
    bool GameTeach() const override { return !m_done; }
    void OnTeachCombine(engine::Vector2Int start, engine::Vector2Int end) override { m_drag = {start, end}; }
    void OnLevelStart() override { m_drag.reset(); }
    // The drag the lesson waits for (the free tower's cell, the merged tower's), once.
    std::optional<std::pair<engine::Vector2Int, engine::Vector2Int>> TakeDrag() {
        auto d = m_drag;
        m_drag.reset();
        return d;
    }
    void Finish() { m_done = true; }

private:
    bool m_done = false;
    std::optional<std::pair<engine::Vector2Int, engine::Vector2Int>> m_drag;
};

// The scripted player of one battle.
class ScriptedPlayer {
public:
    ScriptedPlayer(UIGamePlayPage& screen, uint32_t seed, bool trace)
        : m_screen(screen), m_rng(seed), m_trace(trace) {
        SampleRoads();
    }

    // Level 1: the lessons' moves come first.
    void FollowTutorial() { m_lessonMerge = true; }

    // One move, if there is one to make.
    void Think(Result& out) {
        const std::vector<Grid*> cells = LevelSetUp::CellsBesideSourceWheels();
        // The merge the lessons teach: a second card of the first tower's
        // kind dropped on it, once the crystals pay for it.
        if (m_lessonMerge) {
            const std::vector<UICard*>& hand = m_screen.UiCards();
            if (hand.empty() || !hand[0]) {
                m_lessonMerge = false;
            } else if (hand[0]->CanBuy()) {
                m_lessonMerge = false;
                BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
                if (BattleActor* t = map ? Tower(map->GetGrid(kFirstLessonCell)) : nullptr;
                    t && t->config->Id == hand[0]->data.TowerId && t->hierarchyCmpt->Hierarchy() == 0) {
                    Buy(*hand[0], *map->GetGrid(kFirstLessonCell), out);
                    ++out.merges;
                    return;
                }
            } else {
                return;  // saving up for it
            }
        }
        // A tower that no wheel drives is moved where one does.
        if (MoveIdleTower(cells)) return;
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
            if (g->Battle() || !Driven(*g)) continue;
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
        Buy(*card, *target, out);
    }

    // The first lesson: the first hand card onto its cell.
    bool FirstLesson(Result& out) {
        const std::vector<UICard*>& cards = m_screen.UiCards();
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        if (cards.empty() || !cards[0] || !cards[0]->CanBuy() || !map || !map->ValidIndex(kFirstLessonCell)) return false;
        Buy(*cards[0], *map->GetGrid(kFirstLessonCell), out);
        return true;
    }

    // The merge lesson's drag: the tower on `from` onto the equal one on `to`.
    bool Drag(engine::Vector2Int from, engine::Vector2Int to) {
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        Grid* source = map && map->ValidIndex(from) ? map->GetGrid(from) : nullptr;
        BattleActor* moved = Tower(source);
        if (!moved) return false;
        return DropOn(*moved, to);
    }

    // The three-for-one pick: one of the offered cards.
    int ChooseCard(size_t offered) { return static_cast<int>(Pick(offered)); }

private:
    void Buy(UICard& card, Grid& target, Result& out) {
        if (m_trace)
            std::printf("  t=%.1f buy %s (%d) on %d,%d (%.0f road points in reach) with %d crystals\n",
                        engine::Time::time(), card.unitID.c_str(), static_cast<int>(card.buyPrice), target.index.x,
                        target.index.y, RoadSeen(target, Range(*card.unitConfig)),
                        GamePlayDatabase::Instance().CrystalNumber());
        card.DropOnCell(target.index);
        ++out.bought;
    }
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
    // The cells and roads stand still: each answer is worked out once.
    float RoadSeen(const Grid& g, float range, size_t road) const {
        const SeenKey key{&g, range, road};
        if (auto it = m_seen.find(key); it != m_seen.end()) return it->second;
        const engine::Vector3 at = g.transform()->position();
        int seen = 0;
        for (const engine::Vector2& p : m_road[road]) seen += std::hypot(p.x - at.x, p.y - at.y) <= range ? 1 : 0;
        m_seen.emplace(key, static_cast<float>(seen));
        return static_cast<float>(seen);
    }
    struct SeenKey {
        const Grid* cell;
        float range;
        size_t road;
        auto operator<=>(const SeenKey&) const = default;
    };
    mutable std::map<SeenKey, float> m_seen;
    float RoadSeen(const Grid& g, float range) const {
        float seen = 0.0f;
        for (size_t r = 0; r < m_road.size(); ++r) seen += RoadSeen(g, range, r);
        return seen;
    }
    // A tower put on the cell would turn: a side of it touches a source wheel
    // or a tower that a wheel drives.
    static bool Driven(const Grid& g) {
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        static constexpr engine::Vector2Int kSides[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const engine::Vector2Int side : kSides) {
            const engine::Vector2Int at{g.index.x + side.x, g.index.y + side.y};
            Grid* n = map && map->ValidIndex(at) ? map->GetGrid(at) : nullptr;
            BattleActor* u = n ? n->Battle() : nullptr;
            if (!u || !u->gearWheelCmpt) continue;
            if (u->gearWheelCmpt->Mode() == E_GearWhellMode::Source || u->gearWheelCmpt->Group()) return true;
        }
        return false;
    }
    static BattleActor* Tower(Grid* g) {
        BattleActor* t = g ? g->Battle() : nullptr;
        if (!t || !t->IsPlayer() || !t->config || !t->hierarchyCmpt || !t->positionCmpt) return nullptr;
        if ((t->Tags() & static_cast<int32_t>(cfg::E_TagType::Tower)) == 0) return nullptr;
        if (t->viewCmpt && t->viewCmpt->IsAD()) return nullptr;
        return t;
    }
    // The battle screen's drop of a board tower on cell `to`: lifted off its
    // cell, as a board drag does, then dropped; true when it left its cell.
    bool DropOn(BattleActor& moved, engine::Vector2Int to) {
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        const engine::Vector2Int from = moved.positionCmpt->Index;
        Grid* source = map->GetGrid(from);
        const int level = moved.hierarchyCmpt->Hierarchy();
        source->SetBattle(nullptr);
        const bool canUse = BattleUtil::CheckPutIn(moved, to);
        m_screen.ResolveTowerDrop(moved, canUse, to);
        if (!canUse || source->Battle() != nullptr) return false;
        if (m_trace)
            std::printf("  t=%.1f %s %s level %d from %d,%d onto %d,%d\n", engine::Time::time(),
                        moved.hierarchyCmpt->Hierarchy() > level ? "merge" : "move", moved.config->Key.c_str(), level,
                        from.x, from.y, to.x, to.y);
        return true;
    }
    // A tower in no wheel's group (a card's gift lands on any free cell),
    // moved onto the free cell beside a wheel that a wheel would drive and
    // that sees the most road; true when one moved.
    bool MoveIdleTower(const std::vector<Grid*>& cells) {
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        if (!map) return false;
        for (BattleActor* t : map->GetAllTower()) {
            if (!t || !t->positionCmpt || !t->gearWheelCmpt || t->gearWheelCmpt->Group()) continue;
            if (t->gearWheelCmpt->Mode() == E_GearWhellMode::Source || t->gearWheelCmpt->Mode() == E_GearWhellMode::Axis)
                continue;
            Grid* at = map->ValidIndex(t->positionCmpt->Index) ? map->GetGrid(t->positionCmpt->Index) : nullptr;
            if (!at || Tower(at) != t) continue;
            Grid* target = nullptr;
            float best = -1.0f;
            for (Grid* g : cells)
                if (!g->Battle() && Driven(*g))
                    if (const float seen = RoadSeen(*g, Range(*t->config)); seen > best) {
                        best = seen;
                        target = g;
                    }
            if (target && DropOn(*t, target->index)) return true;
        }
        return false;
    }
    // Drops one tower on an equal one, the lower levels first; of the pairs
    // of a level, the tower moved is the one whose leaving uncovers least
    // road (the road points it sees, each road counted against what the other
    // towers see of it), so a merge does not strip a road of its guard; true
    // when they merged.
    bool MergePair(const std::vector<Grid*>& cells) {
        if (!BattleSys_Map::InstanceNoAlloc()) return false;
        struct Seen {
            BattleActor* tower;
            std::vector<float> roads;
        };
        std::vector<Seen> towers;
        std::vector<float> covered(m_road.size(), 0.0f);
        for (Grid* g : cells)
            if (BattleActor* t = Tower(g)) {
                Seen s{t, std::vector<float>(m_road.size(), 0.0f)};
                for (size_t r = 0; r < m_road.size(); ++r) covered[r] += s.roads[r] = RoadSeen(*g, Range(*t->config), r);
                towers.push_back(std::move(s));
            }
        auto loss = [&](const Seen& s) {
            float lost = 0.0f;
            for (size_t r = 0; r < m_road.size(); ++r) lost += s.roads[r] / (1.0f + covered[r] - s.roads[r]);
            return lost;
        };
        for (int level = 0; level < 5; ++level) {
            const Seen* bestMoved = nullptr;
            const Seen* bestKeep = nullptr;
            float best = 0.0f;
            for (size_t i = 0; i < towers.size(); ++i)
                for (size_t j = 0; j < towers.size(); ++j) {
                    const Seen& keep = towers[i];
                    const Seen& moved = towers[j];
                    if (i == j || keep.tower->config->Id != moved.tower->config->Id ||
                        keep.tower->hierarchyCmpt->Hierarchy() != level || moved.tower->hierarchyCmpt->Hierarchy() != level)
                        continue;
                    if (const float l = loss(moved); !bestMoved || l < best) {
                        best = l;
                        bestMoved = &moved;
                        bestKeep = &keep;
                    }
                }
            if (bestMoved && DropOn(*bestMoved->tower, bestKeep->tower->positionCmpt->Index)) return true;
        }
        return false;
    }
    size_t Pick(size_t n) { return n <= 1 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    UIGamePlayPage& m_screen;
    std::mt19937 m_rng;
    bool m_trace;
    bool m_lessonMerge = false;
    std::vector<std::vector<engine::Vector2>> m_road;  // per road
};

// The share of its road a walking monster has come (chain members and heads
// keep another count, obstacles walk none): none for those.
inline std::optional<double> RoadShare(const BattleActor& u) {
    const int32_t chain = static_cast<int32_t>(cfg::E_TagType::ZumaLittle) | static_cast<int32_t>(cfg::E_TagType::CanNotTarget);
    const int32_t walker = static_cast<int32_t>(cfg::E_TagType::Little) | static_cast<int32_t>(cfg::E_TagType::Boss);
    if ((u.Tags() & chain) != 0 || (u.Tags() & walker) == 0 || !(u.targetDistance > 0.0f)) return std::nullopt;
    return std::clamp(static_cast<double>(u.moveDistance / u.targetDistance), 0.0, 1.0);
}

inline bool LoadShippedTables(double hpScale = 1.0) {
    auto texts = cfg::ReadTableFolder(LevelSetUp::DataDir() + "/Tables");
    if (!texts) return false;
    if (hpScale != 1.0) {
        auto pass = texts->find("tbl_tblpass");
        if (pass == texts->end()) return false;
        nlohmann::json rows = nlohmann::json::parse(pass->second, nullptr, false);
        if (!rows.is_array()) return false;
        for (auto& row : rows)
            row["HPFactor"] = (1.0 + row.value("HPFactor", 0.0)) * hpScale - 1.0;
        pass->second = rows.dump();
    }
    cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
    if (!r.Ok()) return false;
    DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
    return true;
}

// The seed a level's battle and player take from the run's seed.
inline uint32_t LevelSeed(uint32_t seed, int level) { return seed * 1000u + static_cast<uint32_t>(level); }

// Plays `level` (a TblPass id) from a fresh profile to its result, or for
// forty minutes of battle at most. Leaves the process in a clean state.
inline Result PlayLevel(int level, uint32_t seed, const Options& options = {}) {
    Result r;
    const bool trace = options.trace;
    Quarn::QuarnLogging::ResetForTests(false);
    ResetBattleProcessState(LevelSetUp::DataDir());
    // The battle's log stays out of the report; its errors are counted.
    Quarn::Bridge::SetConsoleHook([&r, trace](Quarn::Bridge::ConsoleEntry e, std::string_view text) {
        if (e != Quarn::Bridge::ConsoleEntry::Error) return;
        ++r.errors;
        if (trace) std::printf("  error: %.*s\n", static_cast<int>(std::min<size_t>(text.size(), 200)), text.data());
    });
    BattleUnitsInstall::Install();
    // A headless run, as the game's own: no frame is drawn, so what only feeds
    // the picture waits for a drawn frame.
    engine::RenderSystem::Instance().SetDrawOnDemand(true);
    // The pages the battle preloads (settings, report, item tip, teaching), as
    // the game registers them: without them their loads fail, and the loader
    // retries them every few seconds all battle.
    UIKit::RegisterComponents();
    MetaSettings::RegisterComponents();
    MetaReport::RegisterComponents();
    TeachPages::RegisterComponents();  // the first two levels preload the teaching pages
    MetaWidgets::RegisterComponents();
    if (!LoadShippedTables(options.hpScale)) {
        Quarn::Bridge::SetConsoleHook(nullptr);
        r.error = "the shipped tables did not load";
        return r;
    }
    World* world = engine::GameObject::Create("World")->AddComponent<World>();
    engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
    BattleFlowInstall::Install();
    LevelSetUp::PublishModeConfig();
    if (LevelSetUp::LoadShippedEmitters() != 0 || LevelSetUp::LoadShippedBuffs() != 0) {
        Quarn::Bridge::SetConsoleHook(nullptr);
        r.error = "the shipped emitters or buffs did not load";
        return r;
    }
    // A fresh profile: the save documents in memory, a new tower collection.
    LevelSetUp::MemoryPrefs prefs;
    PlayerPrefsDoor::Install(&prefs);
    auto* saves = engine::GameObject::Create("SaveDataModule_DynamicInstance")->AddComponent<SaveDataModule>();
    saves->InitGameModule();
    saves->gameStrategy.LoadData();
    saves->progressStrategy.LoadData();
    for (int i = 0; i < 2; ++i) engine::Engine::Tick(kFrame);
    GameSystem_Tower towers;
    towers.InitTowerData();
    // The reward sub-system names the item of each item type (the mines' count).
    GameSystem_GetReward rewards;
    rewards.InitSystem();
    rewards.OnDataTableLoaded();
    if (GameSaveData* g = SaveDataModule::GameSave()) g->playerSelectedLv = level;
    // A new player's first level runs its lessons.
    TutorialModel tutorial;
    const bool taught = level == 1;
    if (taught) BattleTeach::Bind(&tutorial);

    const uint32_t levelSeed = LevelSeed(seed, level);
    engine::Random::InitState(static_cast<int>(levelSeed));
    GameMode_GamePlay* mode = LevelSetUp::StartLevel(*world, level, kFrame, 120);
    UIGamePlayPage* screen = nullptr;
    UI_GachaPage_ThreeForOne* pick = nullptr;
    GameEventDeliver<E_GameEvent::WaveStart> waveStart;
    GameEventDeliver<E_GameEvent::BattleActorDead> death;
    GameEventDeliver<E_GameEvent::DamageOrHeal> hurt;
    bool pickDue = false;
    double progressSum = 0.0;
    int progressCount = 0;
    if (!mode || !mode->passConfig) {
        r.error = "the level did not start";
    } else {
        // The battle screen, opened by hand (no page manager runs here).
        screen = engine::GameObject::Create("UIGamePlayPage")->AddComponent<UIGamePlayPage>();
        screen->OnOpen();
        waveStart = GameEventDeliver<E_GameEvent::WaveStart>::FromClosure([&pickDue, mode, &r, trace](int, int wave) {
            if (mode->waveConfig && mode->waveConfig->ShowGacha == 1) pickDue = true;
            if (!trace) return;
            std::printf(" wave %d at t=%.1f: lives %d, crystals %d, deaths %d, %d hits for %.0f\n", wave + 1,
                        engine::Time::time(), mode->PlayerLiveNumber(), GamePlayDatabase::Instance().CrystalNumber(),
                        r.kills, r.hits, r.damage);
            for (Grid* g : LevelSetUp::CellsBesideSourceWheels())
                if (BattleActor* a = g->Battle(); a && a->config && a->propertyCmpt)
                    std::printf("   %d,%d %s run %d level %d atk %.1f range %.1f\n", g->index.x, g->index.y,
                                a->config->Key.c_str(), a->Runing() ? 1 : 0,
                                a->hierarchyCmpt ? a->hierarchyCmpt->Hierarchy() : -1,
                                a->propertyCmpt->Get(cfg::E_PropertyType::Attack),
                                a->propertyCmpt->Get(cfg::E_PropertyType::AttackRange));
        });
        EventModule::AddListener<E_GameEvent::WaveStart>(waveStart);
        death = GameEventDeliver<E_GameEvent::BattleActorDead>::FromClosure([&](BattleActor* u) {
            if (!u || u->IsPlayer()) return;
            ++r.kills;
            const bool leaked = u->deathReson == E_PropertyChangeReason::KillSelf;
            if (const std::optional<double> p = RoadShare(*u)) {
                r.peakProgress = std::max(r.peakProgress, leaked ? 1.0 : *p);
                if (!leaked) {
                    progressSum += *p;
                    ++progressCount;
                }
            }
            if (leaked) ++r.leaks;
            if (trace && u->config)
                std::printf("    t=%.1f %s %s\n", engine::Time::time(), u->config->Key.c_str(),
                            leaked ? "reached the end" : "killed");
        });
        EventModule::AddListener<E_GameEvent::BattleActorDead>(death);
        hurt = GameEventDeliver<E_GameEvent::DamageOrHeal>::FromClosure([&r, trace](BattleUtil::DamageInfo info) {
            if (info.target && !info.target->IsPlayer() && info.value > 0.0f) {
                ++r.hits;
                r.damage += info.value;
                if (trace && info.attacker && info.attacker->config && info.target->config)
                    std::printf("     t=%.2f %s hits %s for %.0f\n", engine::Time::time(), info.attacker->config->Key.c_str(),
                                info.target->config->Key.c_str(), info.value);
            }
        });
        EventModule::AddListener<E_GameEvent::DamageOrHeal>(hurt);
        // The first wave may have started with the battle.
        if (mode->waveConfig && mode->waveConfig->ShowGacha == 1) pickDue = true;

        ScriptedPlayer player(*screen, levelSeed, trace);
        for (int i = 0; i < 3; ++i) LevelSetUp::WorldFrame(*world, kFrame);
        if (trace) {
            std::printf("level %d, hand:", level);
            for (UICard* c : screen->UiCards())
                if (c && c->gameObject()->activeSelf())
                    std::printf(" %s%s (%d)", c->unitID.c_str(), c->isUnLock ? "" : " locked", static_cast<int>(c->buyPrice));
            std::printf("\n");
        }
        r.startCrystals = GamePlayDatabase::Instance().CrystalNumber();
        r.waves = static_cast<int>(mode->passConfig->WaveIDArray.size());
        r.hitPoints = PassHitPoints(*DataTableModule::Tables(), *mode->passConfig);
        // The first lesson holds the battle until its card is down.
        if (taught) {
            player.FirstLesson(r);
            player.FollowTutorial();
        }
        bool firstPick = taught;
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
                    // The card-pick lesson masks all but the middle card.
                    const size_t k = firstPick ? offered.size() / 2 : static_cast<size_t>(player.ChooseCard(offered.size()));
                    firstPick = false;
                    UI_GachaCard* chosen = offered[k];
                    if (trace) std::printf("  pick %s\n", chosen->Config()->Id.c_str());
                    chosen->OnCardBtnClick();
                    ++r.picks;
                }
            }
            const bool running = !world->IsPause();
            LevelSetUp::WorldFrame(*world, kFrame);
            ++frames;
            if (running) simulated += kFrame;
            // The merge lesson holds the battle until its drag is made.
            if (taught)
                if (auto drag = tutorial.TakeDrag()) {
                    if (player.Drag(drag->first, drag->second)) {
                        ++r.merges;
                        r.freeTower = true;
                    }
                    tutorial.Finish();
                }
            if (running && frames % kThinkFrames == 0 && !mode->gameOver) player.Think(r);
            if (running && frames % 6 == 0)
                if (BattleSys_Unit* units = BattleSys_Unit::Instance())
                    for (const BattleActor* u : units->Camp2.allUnits)
                        if (const std::optional<double> p = u ? RoadShare(*u) : std::nullopt)
                            r.peakProgress = std::max(r.peakProgress, *p);
            if (frames % kThinkFrames == 0)
                while (Quarn::QuarnLogging::Instance().UpdateFrame() > 0) {
                }
        }
        r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        r.simSeconds = simulated;
        r.killProgress = progressCount > 0 ? progressSum / progressCount : 0.0;

        const cfg::Tables* t = DataTableModule::Tables();
        r.played = mode->gameOver;
        r.lives = mode->PlayerLiveNumber();
        r.won = mode->gameOver && r.lives > 0;
        r.fullLives = t->TblGlobal.Data().PlayerLives;
        r.stars = r.won ? Settlement::Stars(r.lives, r.fullLives) : 0;
        r.wavesReached = mode->WaveIndex() + 1;
        for (Grid* g : LevelSetUp::CellsBesideSourceWheels())
            if (BattleActor* a = g->Battle();
                a && a->IsPlayer() && a->hierarchyCmpt && (a->Tags() & static_cast<int32_t>(cfg::E_TagType::Tower))) {
                ++r.towers;
                r.topLevel = std::max(r.topLevel, a->hierarchyCmpt->Hierarchy());
            }
    }
    while (Quarn::QuarnLogging::Instance().UpdateFrame() > 0) {
    }
    Quarn::Bridge::SetConsoleHook(nullptr);

    if (screen) {
        EventModule::RemoveListener<E_GameEvent::WaveStart>(waveStart);
        EventModule::RemoveListener<E_GameEvent::BattleActorDead>(death);
        EventModule::RemoveListener<E_GameEvent::DamageOrHeal>(hurt);
    }
    if (taught) BattleTeach::Bind(nullptr);
    if (pick) engine::DestroyImmediate(pick->gameObject());
    if (screen) engine::DestroyImmediate(screen->gameObject());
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
    return r;
}

}  // namespace LevelSim
