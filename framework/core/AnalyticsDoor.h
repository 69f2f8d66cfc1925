// The door through which the libraries below the analytics service report to
// it: the game's parameter cache and events (Manager), the channel's fixed
// events (AnalyticsUtils) and the registration (AnalyticsHelper). The services
// library opens it at start-up with the real facade; while it is closed every
// call does nothing, as the analytics service drops whatever is sent before it
// is initialised. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "foundation/DateTime.h"

namespace Quarn::Analytics {

// A typed parameter value; the service receives it as it is (an int is not
// turned into text). Other integer widths and doubles do not convert silently.
using ParamValue = std::variant<int32_t, float, bool, std::string, Quarn::DateTime>;

// Every operation does nothing here; the facade overrides them all.
class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;

    // Manager: the shared parameter cache and custom events.
    virtual void AddParam(const std::string& key, ParamValue value) {}
    virtual void AddCommonParams() {}
    virtual void SendCustomEvent(const std::string& eventName) {}
    virtual void UpdatePlayerProerty() {}
    virtual void ShowViewEvent(const std::string& viewName) {}
    virtual void ShowTeachEvent(int32_t guideId) {}
    virtual void SendSwitchEvent(const std::string& eventName, bool on) {}
    // Manager: the battle events (sent only while a battle runs).
    virtual void SendLevelStartEvent() {}
    virtual void SendGameFinishEvent(bool success) {}
    virtual void SendPlayerHurtEvent() {}
    virtual void SendGamePlayGetTower(int32_t towerId, const std::string& getType, int32_t hierarchy, int32_t price) {}
    virtual void SendGamePlayMergeTower(int32_t towerId, const std::string& getType, int32_t hierarchy) {}
    virtual void SendGamePlayRecycle(int32_t towerId, int32_t hierarchy, int32_t count) {}
    virtual void SendGamePlayRevive(int32_t reviveCount) {}
    virtual void SendGamePlayGetCrystal(int32_t count, const std::string& getType) {}
    // Manager: the publisher's tracking points (they send nothing).
    virtual void SendTelvaneEvent(const std::string& eventKey, const std::string& eventValue) {}
    virtual void SendTelvaneVideoEvent(const std::string& eventValue) {}
    virtual void GameTimeChange(float gameTime) {}
    virtual void GameDayChange(int32_t gameDay) {}

    // AnalyticsUtils: start-up and the events sent to both services.
    virtual void Init() {}
    virtual void SendLoadingHomeEvent() {}
    virtual void SendLoadedGameEvent() {}
    virtual void SendLevelEvent(int32_t passLevelMode, int32_t passID, int32_t waveIndex) {}
    virtual void SendGuideEvent(int32_t step) {}
    virtual void SendRatingsGuide(int32_t mode) {}

    // AnalyticsHelper: a new player record.
    virtual void SendRegister() {}
};

class AnalyticsDoor {
public:
    // The service behind the door (a closed door: one that does nothing).
    static IAnalyticsService& Get();
    // Opens the door on `service` (kept, not owned); null closes it.
    static void Open(IAnalyticsService* service);
    static bool IsOpen();
};

// The publisher's tracking keys, sent by the battle and the services alike.
namespace TelvaneEvent {
inline constexpr const char* Dau = "dau";
inline constexpr const char* Guide = "guide";
inline constexpr const char* Ads = "video";
inline constexpr const char* Level = "lv";
inline constexpr const char* GameTime = "time";
inline constexpr const char* Pay = "pay";
inline constexpr const char* GachaRefresh = "gacha_refresh";
inline constexpr const char* GachaGetAll = "gacha_get_all";
inline constexpr const char* Revive = "ads_revive";
inline constexpr const char* SettlementDouble = "settlement_double";
inline constexpr const char* LevelRewardBox = "level_reward_box";
inline constexpr const char* ShopRefresh = "ads_refresh";
inline constexpr const char* ShopBoxReward = "ads_box_reward";
inline constexpr const char* DailyRewardDiamond = "daily_reward_diamond";
inline constexpr const char* DailyRewardGold = "daily_reward_gold";
inline constexpr const char* Task = "ads_task";
inline constexpr const char* AdsThreeTower = "ads_tower";
inline constexpr const char* AdsObstacle = "ads_obstacle";
inline constexpr const char* AdsDragTower = "ads_end_drag_tower";
inline constexpr const char* AdsDragMines = "ads_mines_get";
inline constexpr const char* AdsCrystalGet = "ads_crystal_get";
inline constexpr const char* AdsFreezing = "freezing";
inline constexpr const char* AdsIdleDouble = "idle_double";
inline constexpr const char* AdsStrength = "strength";
inline constexpr const char* AdsRewardWall = "ads_reward";
}  // namespace TelvaneEvent
}  // namespace Quarn::Analytics

namespace Quarn::Channel::Analytics {
// Level-progress modes of SendLevelEvent.
enum class PassLevelMode : int32_t { None = 0, PassStart = 1, PassSucceed = 2, PassLose = 3, PassExit = 5 };
// The steps of the rating prompt, as SendRatingsGuide reports them.
enum class RatingsMode : int32_t { show_ratingsguide_succ = 0, click_submitted = 1, close_scoreguide = 2, click_later = 3 };
}  // namespace Quarn::Channel::Analytics
