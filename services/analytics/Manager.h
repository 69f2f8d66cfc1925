// The game-facing analytics facade. Callers add the common parameters and
// their own, then send, all in one go on the main thread: the one shared
// parameter cache goes out with the event and is emptied. Its events go to the
// analytics service only. Also: the user properties, one method per battle
// event, the page-view and tutorial events, the settings switches and the
// publisher's tracking points, which send nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/analytics/AnalyticsRecord.h"

namespace Quarn::Analytics {

// The names of the events the game sends.
namespace EventName {
inline constexpr const char* GameStart = "level_battle_start";
inline constexpr const char* GameWin = "level_battle_win";
inline constexpr const char* GameLose = "level_battle_fail";
inline constexpr const char* GameLeaderHurt = "level_battle_hurt";
inline constexpr const char* LevelBattleBuy = "level_battle_buy";
inline constexpr const char* LevelBattleMerge = "level_battle_merge";
inline constexpr const char* LevelBattleRecycle = "level_battle_recycle";
inline constexpr const char* LevelBattleRevive = "level_battle_revive";
inline constexpr const char* LevelBattleGetCrystal = "level_battle_get_crystal";
inline constexpr const char* Teach_Start = "newbie_guide_start";
inline constexpr const char* MusicSwitch = "Music_Switch";
inline constexpr const char* SoundSwitch = "Sound_Switch";
inline constexpr const char* VibrateSwitch = "Vibrate_Switch";
inline constexpr const char* Ad_ShowPV = "show_ads_pv";
inline constexpr const char* GachaPageClose = "gacha_page_close";
inline constexpr const char* SettlementClose = "settlement_close";
inline constexpr const char* ShopBoxOpen_Tower = "shop_tower_open";
inline constexpr const char* ShopBuyItem = "shop_buy_item";
inline constexpr const char* TaskReward_Daily = "daily_ui_reward";
inline constexpr const char* TaskReward_Activity = "daily_ui_activity_reward";
inline constexpr const char* TowerUp = "tower_up";
inline constexpr const char* TowerChange = "tower_change";
inline constexpr const char* ModifyRes = "modify_account_res";
// "AfterShow_" + the page type's name.
inline constexpr const char* AfterShowPrefix = "AfterShow_";
}  // namespace EventName

// The publisher's tracking keys (TelvaneEvent) are in framework/core/AnalyticsDoor.h.

class Manager {
public:
    // Sets the key in the cache; a key set twice keeps the last value.
    static void AddParam(const std::string& key, ParamValue val) { eventCache.Set(key, std::move(val)); }
    // "login_day", "player_unlock_lv", "player_select_lv", "diamond_count",
    // "coin_count", "total_ipu" (all int); nothing without the save module or
    // its player record.
    static void AddCommonParams();
    // Sends the event with a copy of the cache, then empties the cache.
    static void SendCustomEvent(const std::string& eventName);
    // Sets and uploads the user properties.
    static void UpdatePlayerProerty();

    // The battle events; nothing is sent while no battle runs.
    static void SendLevelStartEvent();
    static void SendGameFinishEvent(bool success);
    static void SendPlayerHurtEvent();
    static void SendGamePlayGetTower(int32_t towerId, const std::string& getType, int32_t hierarchy, int32_t price);
    // `hierarchy`: the merge level counted from 1.
    static void SendGamePlayMergeTower(int32_t towerId, const std::string& getType, int32_t hierarchy);
    static void SendGamePlayRecycle(int32_t towerId, int32_t hierarchy, int32_t count);
    static void SendGamePlayRevive(int32_t reviveCount);
    static void SendGamePlayGetCrystal(int32_t count, const std::string& get_type);

    // "AfterShow_" + the page's name, with the common parameters.
    static void ShowViewEvent(const std::string& viewName);
    // "newbie_guide_start" with "guide_step".
    static void ShowTeachEvent(int32_t guideId);
    // "Music_Switch", "Sound_Switch", "Vibrate_Switch": "on" = "True" / "False".
    static void SendSwitchEvent(const std::string& eventName, bool on);

    // Publisher tracking point: sends nothing. A capture (tests) sees each call.
    static void SendTelvaneEvent(const std::string& eventKey, const std::string& eventValue) {
        if (telvaneCapture) telvaneCapture(eventKey, eventValue);
    }
    using TelvaneCapture = std::function<void(const std::string& eventKey, const std::string& eventValue)>;
    static void CaptureTelvaneEvents(TelvaneCapture capture) { telvaneCapture = std::move(capture); }
    // Logs "Telvane打点---：" + value + "_" + the selected level; sends nothing.
    static void SendTelvaneVideoEvent(const std::string& eventValue);
    // The milestone keys "time_" + minutes (rounded half to even) and
    // "retention_" + day, formed when they are milestones (else empty); sent nowhere.
    static std::string GameTimeChange(float gameTime);
    static std::string GameDayChange(int32_t gameDay);

    static const ParamMap& EventCache() { return eventCache; }
    static inline const std::vector<int32_t> times{1, 3, 5, 7, 10, 12, 15, 20, 30};
    static inline const std::vector<int32_t> days{1, 2, 3, 4, 5, 6, 7, 8, 11, 16};

    static void ResetForTests() {
        eventCache.Clear();
        telvaneCapture = nullptr;
    }

private:
    // The battle parameters shared by the in-battle events.
    static void AddWaveIndex();
    static void AddLevelTimeText();
    static void AddCrystalTotal();

    static inline ParamMap eventCache;
    static inline TelvaneCapture telvaneCapture;
};

}  // namespace Quarn::Analytics
