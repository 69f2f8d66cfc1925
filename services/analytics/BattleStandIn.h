// STAND-IN for the running battle as analytics and the advertisement facade
// read and count it: whether the battle mode is the current game mode
// (GameMode_GamePlay), whether its battle record exists (GamePlayDatabase),
// and the few values they read (RoomTimeSinceStartup, realWaveIndex,
// playerLiveNumber, passID, crystalNumber) or raise (GamePlayDatabase.ADCount,
// BattleSys_Property.IpuCount) or report (BattleSys_Property.ReviveCount).
// The battle flow is not built yet; when it lands these fields become reads
// and writes of its objects and nothing else here changes. Outside a battle
// every flag is false. Main thread only.
#pragma once

#include <cstdint>

namespace Quarn::Analytics {

struct BattleStandIn {
    bool battleModeRunning = false;  // World.GetGameMode<GameMode_GamePlay>() is some
    bool hasBattleRecord = false;    // GamePlayDatabase.Instance is some
    float RoomTimeSinceStartup = 0.0f;
    int32_t realWaveIndex = 0;     // 0-based
    int32_t playerLiveNumber = 0;  // lives left
    int32_t passID = 0;
    int32_t crystalNumber = 0;  // crystals held
    int32_t ADCount = 0;        // rewarded advertisements watched to the reward in this battle
    int32_t IpuCount = 0;       // advertisement impressions of this battle
    int32_t ReviveCount = 0;    // revives used in this battle

    static BattleStandIn& Get() {
        static BattleStandIn s;
        return s;
    }
    static void Reset() { Get() = BattleStandIn{}; }
};

}  // namespace Quarn::Analytics
