// A real level set up in-process, shared by the battle tests and the level
// benchmarks: the shipped game-mode configuration, emitter patterns and buff
// behaviours, the battle mode started on a level of the shipped tables, and
// the build cells beside the level's source wheels. No test framework here,
// so a benchmark can use it as well; failures come back as counts and nulls.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/GearWheel.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/units/GamePlayDatabase.h"
#include "engine/core/Engine.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/World.h"
#include "player/save/PlayerPrefsSystem.h"
#include "tests/battle/MemoryPrefs.h"

namespace LevelSetUp {

// The save documents in memory, for a battle run without a save file.
using MemoryPrefs = BattleMemoryPrefs;

// The designer data: the folder GAME_DATA_DIR names, else the checkout's.
inline std::string DataDir() {
    const char* env = std::getenv("GAME_DATA_DIR");
    return env && *env ? std::string(env) : std::string(GAME_DATA_DIR);
}

inline nlohmann::json ReadJson(const std::string& relative) {
    std::ifstream in(DataDir() + "/" + relative);
    return nlohmann::json::parse(in);
}

// The shipped game-mode configuration, published.
inline void PublishModeConfig() {
    GameModeConfig::Publish(GameModeConfig::FromJson(ReadJson("Config/GameModeConfig.json"), "GameModeConfig"));
}

// The shipped emitter patterns (replacing any loaded); the number of entries
// that did not load.
inline int LoadShippedEmitters() {
    EmitterUtil::ClearForTests();
    return EmitterUtil::LoadList(ReadJson("Emitters/Emitters.json"), "Emitters/Emitters");
}

// The shipped buff behaviours, as the loading step reads them; the number of
// entries that did not load.
inline int LoadShippedBuffs() {
    BuffUtil::ClearForTests();
    return BuffUtil::LoadList(ReadJson(BuffUtil::kListAddress), BuffUtil::kListAddress);
}

// One engine frame in which the world ticks its actors, as the game module does.
inline void WorldFrame(World& world, float delta) {
    engine::Engine::Tick(delta);
    world.OnUpdate(delta);
    world.OnLateUpdate(delta);
}

// Switches the world to the battle mode on `pass` and steps frames until the
// battle has started; null when it did not within `frames`.
inline GameMode_GamePlay* StartLevel(World& world, int pass, float delta, int frames = 30) {
    GamePlayDatabase::Instance().SetPassID(pass);
    world.ChangeGameMode(EGameModeType::GamePlay, false).Forget();
    for (int i = 0; i < frames; ++i) {
        WorldFrame(world, delta);
        if (GameMode_GamePlay* m = GameMode_GamePlay::Instance(); m && m->isInit) return m;
    }
    return nullptr;
}

// Every build cell next to a source wheel (diagonals included), each once,
// in the order of the wheels and then of the offsets; occupied cells too.
inline std::vector<Grid*> CellsBesideSourceWheels() {
    std::vector<Grid*> cells;
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    BattleSys_GearWheel* gears = BattleSys_GearWheel::Instance();
    if (!map || !gears) return cells;
    for (BACmptGearWheel* wheel : gears->SourceWhells)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const BattleActor* w = wheel ? wheel->Owner() : nullptr;
                if (!w || !w->positionCmpt) continue;
                const engine::Vector2Int i{w->positionCmpt->Index.x + dx, w->positionCmpt->Index.y + dy};
                if (!map->ValidIndex(i)) continue;
                Grid* g = map->GetGrid(i);
                if (g && g->Mode() == E_GridMode::Build && std::find(cells.begin(), cells.end(), g) == cells.end())
                    cells.push_back(g);
            }
    return cells;
}

}  // namespace LevelSetUp
