// What the battle benchmarks build their battles from: a bare battle game
// mode, the designer data folder, a clean engine and battle state, and the
// shipped tables and emitter patterns.
#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/GamePlayDatabase.h"
#include "config/tables/TableLoading.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "foundation/QuarnLogging.h"
#include "foundation/SimplePool.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/GameModeBase.h"
#include "framework/events/EventModule.h"
#include "tests/battle/BattleProcessReset.h"

namespace battlebench {

// A battle game mode with no page of its own.
class BenchMode : public GameModeBase<BenchMode> {
public:
    BenchMode() = default;
    BenchMode(const BenchMode& o) : GameModeBase<BenchMode>(o) {}
    EGameModeType GameModeType() const override { return EGameModeType::GamePlay; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(20000); }
};

// The designer data: the checkout's, or the folder GAME_DATA_DIR names.
inline std::string DataDir() {
    const char* env = std::getenv("GAME_DATA_DIR");
    return env && *env ? std::string(env) : std::string(GAME_DATA_DIR);
}

// A clean battle state (assets from the data folder) and log.
inline void ResetEngineAndBattle() {
    Quarn::QuarnLogging::ResetForTests(false);
    ResetBattleProcessState(DataDir());
}

inline void LoadShippedTables() {
    auto texts = cfg::ReadTableFolder(DataDir() + "/Tables");
    cfg::TablesLoadResult r = cfg::LoadTablesFromTexts(*texts);
    DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(r.tables)));
}

inline void LoadShippedEmitters() {
    EmitterUtil::ClearForTests();
    std::ifstream in(DataDir() + "/Emitters/Emitters.json");
    EmitterUtil::LoadList(nlohmann::json::parse(in), "Emitters/Emitters");
}

}  // namespace battlebench
