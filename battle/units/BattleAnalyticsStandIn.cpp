#include "battle/units/BattleAnalyticsStandIn.h"

#include "battle/units/GamePlayDatabase.h"
#include "player/ledger/AnalyticsStandIn.h"

namespace {
bool Running() { return Manager::battleRunning && Manager::battleRunning(); }
int32_t LevelSeconds() {
    return Manager::roomTimeSinceStartup ? static_cast<int32_t>(Manager::roomTimeSinceStartup()) : 0;
}
void BattleParams() {
    const GamePlayDatabase& db = GamePlayDatabase::Instance();
    AnalyticsManager::AddCommonParams();
    AnalyticsManager::AddParam("wave_index", db.WaveIndex() + 1);
    AnalyticsManager::AddParam("level_time", std::to_string(LevelSeconds()));
    AnalyticsManager::AddParam("crystal_totalcount", db.CrystalNumber());
}
}  // namespace

void AnalyticsUtils::SendLevelEvent(PassLevelMode mode, int32_t passID, int32_t waveIndex) {
    AnalyticsManager::AddParam("mode", static_cast<int32_t>(mode));
    AnalyticsManager::AddParam("pass_id", passID);
    AnalyticsManager::AddParam("wave_index", waveIndex);
    AnalyticsManager::SendCustomEvent("level_event");
}

void Manager::SendGamePlayGetTower(int32_t towerId, const std::string& getType, int32_t hierarchy, int32_t price) {
    if (!Running()) return;
    BattleParams();
    AnalyticsManager::AddParam("tower_id", towerId);
    AnalyticsManager::AddParam("use_crystal", price);
    AnalyticsManager::AddParam("get_type", getType);
    AnalyticsManager::AddParam("hierarchy", hierarchy);
    AnalyticsManager::SendCustomEvent("level_battle_buy");
}

void Manager::SendLevelStartEvent() {
    BattleParams();
    AnalyticsManager::AddParam("lives", GamePlayDatabase::Instance().PlayerLiveNumber());
    AnalyticsManager::SendCustomEvent("level_battle_start");
}

void Manager::SendPlayerHurtEvent() {
    BattleParams();
    AnalyticsManager::AddParam("lives", GamePlayDatabase::Instance().PlayerLiveNumber());
    AnalyticsManager::SendCustomEvent("level_battle_hurt");
}

void Manager::SendGameFinishEvent(bool success) {
    BattleParams();
    AnalyticsManager::AddParam("lives", GamePlayDatabase::Instance().PlayerLiveNumber());
    AnalyticsManager::SendCustomEvent(success ? "level_battle_win" : "level_battle_fail");
}
