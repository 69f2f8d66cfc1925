#include "battle/units/BattleAnalyticsStandIn.h"

#include "framework/core/AnalyticsDoor.h"

// Each call forwards to the analytics facade through its door; while the door
// is closed (tests without the services library) nothing is sent.
namespace {
Quarn::Analytics::IAnalyticsService& Service() { return Quarn::Analytics::AnalyticsDoor::Get(); }
bool Running() { return Manager::battleRunning && Manager::battleRunning(); }
}  // namespace

void AnalyticsUtils::SendLevelEvent(PassLevelMode mode, int32_t passID, int32_t waveIndex) {
    Service().SendLevelEvent(static_cast<int32_t>(mode), passID, waveIndex);
}

void Manager::SendGamePlayGetTower(int32_t towerId, const std::string& getType, int32_t hierarchy, int32_t price) {
    if (!Running()) return;
    Service().SendGamePlayGetTower(towerId, getType, hierarchy, price);
}

void Manager::SendLevelStartEvent() { Service().SendLevelStartEvent(); }

void Manager::SendPlayerHurtEvent() { Service().SendPlayerHurtEvent(); }

void Manager::SendGameFinishEvent(bool success) { Service().SendGameFinishEvent(success); }

void Manager::SendTelvaneEvent(const std::string& eventKey, const std::string& eventValue) {
    Service().SendTelvaneEvent(eventKey, eventValue);
}
