// STAND-IN for the analytics and publisher-tracking calls the battle makes:
// the battle sends its events only through these calls, which forward to the
// analytics facade through its door (framework/core/AnalyticsDoor.h). The
// facade reads the battle itself through framework/core/BattleFactsDoor.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Level-progress modes of SendLevelEvent.
enum class PassLevelMode : int32_t { PassStart = 1, PassSucceed = 2, PassLose = 3, PassExit = 5 };

struct AnalyticsUtils {
    // "level_event" with "mode", "pass_id" and "wave_index".
    static void SendLevelEvent(PassLevelMode mode, int32_t passID, int32_t waveIndex);
};

struct TelvaneEvent {
    static constexpr const char* Guide = "guide";
    static constexpr const char* Level = "lv";
};

class Manager {
public:
    // While a battle runs: "level_battle_buy" with the tower, its price, the
    // wave (+1), the battle time, the get type, the merge level and the
    // crystals held. Nothing outside a battle.
    static void SendGamePlayGetTower(int32_t towerId, const std::string& getType, int32_t hierarchy, int32_t price);
    static void SendLevelStartEvent();
    static void SendPlayerHurtEvent();
    static void SendGameFinishEvent(bool success);
    // The publisher tracking event, handed to the facade (whose body sends nothing).
    static void SendTelvaneEvent(const std::string& eventKey, const std::string& eventValue);

    // Bound by the battle mode: whether a battle runs, and its time in seconds.
    static inline std::function<bool()> battleRunning;
    static inline std::function<float()> roomTimeSinceStartup;
};
