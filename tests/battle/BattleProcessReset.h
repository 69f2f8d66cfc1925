// Puts the process back to a clean battle state, shared by the battle test
// fixtures and the battle benchmarks: the engine (assets from the given data
// folder), the event hub, the unit hooks, the pass database, the blackboard,
// the pools, the review flag and the tables. No test framework here.
#pragma once

#include <string>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/GamePlayDatabase.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "foundation/SimplePool.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/events/EventModule.h"
#include "framework/loading/LoadingNeighbours.h"

inline void ResetBattleProcessState(const std::string& dataRoot) {
    FrameworkStartup::RegisterComponents();
    engine::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(dataRoot);
    EventModule::Reset();
    BattleUnitsNeighbours::Reset();
    GamePlayDatabase::ResetInstance();
    GlobalBlackBoard::ResetInstance();
    Quarn::StaticSimplePool::ClearAllForTests();
    RemoteConfig::ReviewMode = false;
    DataTableModule::SetTables(nullptr);
}
