/*
 * Hands the sub-system host one factory per name. Install constructs no sub-system itself: each
 * factory makes a new object when it is called and passes ownership to its caller through the
 * unique_ptr, so Install depends on no game state.
 */
#include "player/progression/ProgressionInstall.h"

#include <memory>

#include "framework/core/GameSystemModule.h"
#include "player/ledger/GameSystem_Drop.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/progression/RedPointMgrSystem.h"

void PlayerProgression::Install() {
    GameSystemModule::SetSubSystem("GameSystem_GetReward", [] { return std::make_unique<GameSystem_GetReward>(); });
    GameSystemModule::SetSubSystem("RedPointMgrSystem", [] { return std::make_unique<RedPointMgrSystem>(); });
    GameSystemModule::SetSubSystem("GameSystem_Tower", [] { return std::make_unique<GameSystem_Tower>(); });
    GameSystemModule::SetSubSystem("GameSystem_Drop", [] { return std::make_unique<GameSystem_Drop>(); });
}
