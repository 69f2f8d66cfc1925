/*
 * Turns game state into analytics events and user properties. A sending method reads the player
 * record and the battle's facts, puts its values into the shared eventCache, and ends in
 * SendCustomEvent, which empties the cache and passes the values to AnalyticsHelper. Battle
 * senders test their conditions before adding the first parameter, because a key left behind by a
 * skipped event would travel with the next one. User properties bypass the cache and are uploaded
 * as a group. The milestone methods only form strings, and the video one only logs.
 */
#include "services/analytics/Manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "framework/core/BattleFactsDoor.h"
#include "framework/platform/ChannelConfig.h"
#include "player/ledger/AccountUtil.h"
#include "player/save/SaveDataModule.h"
#include "services/analytics/AnalyticsAdapters.h"
#include "services/analytics/AnalyticsHelper.h"

namespace Quarn::Analytics {

namespace {
// The player record, when the save module exists and the record has loaded.
GameSaveData* PlayerRecord() { return SaveDataModule::Instance() ? SaveDataModule::GameSave() : nullptr; }

// The running battle, as the battle tells it through its door.
const Quarn::IBattleFacts& Battle() { return Quarn::BattleFactsDoor::Get(); }

// A battle runs and, where asked, its battle record exists.
bool InBattle(bool needRecord = true) { return Battle().BattleModeRunning() && (!needRecord || Battle().HasBattleRecord()); }

// The cast drops the fraction, so 59.9 seconds counts as 59.
int32_t LevelSeconds() { return static_cast<int32_t>(Battle().RoomTimeSinceStartup()); }
}  // namespace

// Without a player record the cache stays as it was, and callers that don't test for the record
// themselves still send their event, just without these keys.
void Manager::AddCommonParams() {
    GameSaveData* game = PlayerRecord();
    if (game == nullptr) return;
    AddParam("login_day", game->totalLoginDay);
    AddParam("player_unlock_lv", game->playerUnlockedLv);
    AddParam("player_select_lv", game->playerSelectedLv);
    AddParam("diamond_count", AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Diamond));
    AddParam("coin_count", AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Coin));
    AddParam("total_ipu", game->totalIPU);
}

// The cache is moved out and cleared before the helper is called, so the event owns its parameters
// and the next one starts from an empty cache.
void Manager::SendCustomEvent(const std::string& eventName) {
    ParamMap params = std::move(eventCache);
    eventCache.Clear();
    AnalyticsHelper::SendCustomEvent(eventName, params);
}

void Manager::UpdatePlayerProerty() {
    GameSaveData* game = PlayerRecord();
    if (game == nullptr) return;
    AnalyticsHelper::SetUserProperty("player_unlock_lv", game->playerUnlockedLv);
    AnalyticsHelper::SetUserProperty("diamond_count", AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Diamond));
    AnalyticsHelper::SetUserProperty("coin_count", AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Coin));
    AnalyticsHelper::SetUserProperty("total_playtime", game->totalGameMinutes);
    AnalyticsHelper::SetUserProperty("total_ipu", game->totalIPU);
    AnalyticsHelper::SetUserProperty("login_day", game->totalLoginDay);
    // An empty uid is skipped, so open_id is never set to an empty text here.
    if (const std::string& uid = TelvaneAdapter::Instance().Uid(); !uid.empty())
        AnalyticsHelper::SetUserProperty("open_id", uid);
    const ChannelSaveData* channel = SaveDataModule::ChannelSave();
    if (channel) AnalyticsHelper::SetUserProperty("user_type", channel->userGroup());
    AnalyticsHelper::SetUserProperty("version", static_cast<int32_t>(Quarn::Channel::ChannelConfig::Instance()->version));
    if (channel) AnalyticsHelper::SetUserProperty("user_guid", channel->guid);
    // All seven keys are set even when the save holds fewer days: with two entries, d1 and d2 come
    // from the save and d3 to d7 are 0. The key counts from 1, the list from 0.
    for (size_t d = 0; d < 7; ++d) {
        const float minutes = d < game->totalGameMinutesByDays.size() ? game->totalGameMinutesByDays[d] : 0.0f;
        AnalyticsHelper::SetUserProperty("total_playtime_d" + std::to_string(d + 1), minutes);
    }
    // The upload comes last so that it follows every property set above.
    AnalyticsHelper::UploadUserProperty();
}

// The battle counts waves from 0 and the event from 1, so the first wave is sent as 1.
void Manager::AddWaveIndex() { AddParam("wave_index", Battle().RealWaveIndex() + 1); }
// Sent as text, "75" for 75.8 seconds, while SendGameFinishEvent sends the same key as an integer.
void Manager::AddLevelTimeText() { AddParam("level_time", std::to_string(LevelSeconds())); }
void Manager::AddCrystalTotal() { AddParam("crystal_totalcount", Battle().CrystalNumber()); }

// Needs the battle mode but not the battle record, since it reads only the saves.
void Manager::SendLevelStartEvent() {
    GameSaveData* game = PlayerRecord();
    if (!InBattle(false) || game == nullptr) return;
    AddCommonParams();
    const TowerSaveData* towers = SaveDataModule::TowerSave();
    for (int32_t slot = 0; slot < 4; ++slot) {
        int32_t id = 0;
        if (towers) {
            const TowerData t = towers->GetCarryTowerDataByIndex(slot);
            // Only a carried tower of type 0 with a positive id is reported. Any other slot, or a
            // missing tower save, sends 0, so the four tower keys are always present.
            if (static_cast<int32_t>(t.TowerType()) == 0 && t.TowerId > 0) id = t.TowerId;
        }
        AddParam("tower_" + std::to_string(slot + 1), id);
    }
    const int32_t level = game->playerSelectedLv;
    // The level is marked before the lookup, so retry_times is read from the record as the mark
    // left it; a level that isn't found counts as 0.
    game->MarkPlayLevel(level);
    const IntInit* played = game->FindLevel(level);
    AddParam("retry_times", played ? played->Amount : 0);
    SendCustomEvent(EventName::GameStart);
    // Level 1 also refreshes the user properties, after its start event has gone out.
    if (level == 1) UpdatePlayerProerty();
}

void Manager::SendGameFinishEvent(bool success) {
    if (!InBattle()) return;
    const Quarn::IBattleFacts& b = Battle();
    AddCommonParams();
    AddParam("level_time", LevelSeconds());
    AddParam("player_hp", b.PlayerLiveNumber());
    AddParam("crystal_count", b.CrystalNumber());
    AddParam("cur_ipu_count", b.IpuCount());
    // Only a lost battle reports the wave it reached and the revives used.
    if (!success) {
        AddWaveIndex();
        AddParam("revive_count", b.ReviveCount());
    }
    SendCustomEvent(success ? EventName::GameWin : EventName::GameLose);
}

void Manager::SendPlayerHurtEvent() {
    if (!InBattle()) return;
    AddCommonParams();
    AddWaveIndex();
    AddLevelTimeText();
    AddCrystalTotal();
    // Sends the count less one, as if this hurt were already taken off: with 3 lives left it
    // reports 2.
    AddParam("player_hp", Battle().PlayerLiveNumber() - 1);
    SendCustomEvent(EventName::GameLeaderHurt);
}

void Manager::SendGamePlayGetTower(int32_t towerId, const std::string& getType, int32_t hierarchy, int32_t price) {
    if (!InBattle()) return;
    AddCommonParams();
    AddParam("tower_id", towerId);
    AddParam("use_crystal", price);
    AddWaveIndex();
    AddLevelTimeText();
    AddParam("get_type", getType);
    AddParam("hierarchy", hierarchy);
    AddCrystalTotal();
    SendCustomEvent(EventName::LevelBattleBuy);
}

void Manager::SendGamePlayMergeTower(int32_t towerId, const std::string& getType, int32_t hierarchy) {
    if (!InBattle()) return;
    AddCommonParams();
    AddParam("tower_id", towerId);
    AddWaveIndex();
    AddLevelTimeText();
    AddParam("get_type", getType);
    AddParam("hierarchy", hierarchy);
    AddCrystalTotal();
    SendCustomEvent(EventName::LevelBattleMerge);
}

void Manager::SendGamePlayRecycle(int32_t towerId, int32_t hierarchy, int32_t count) {
    if (!InBattle()) return;
    AddCommonParams();
    AddWaveIndex();
    AddLevelTimeText();
    AddParam("tower_id", towerId);
    AddParam("hierarchy", hierarchy);
    AddCrystalTotal();
    AddParam("recycle_crystal", count);
    SendCustomEvent(EventName::LevelBattleRecycle);
}

// Runs without a battle record, and the revive count is the caller's, not the one the battle facts
// hold.
void Manager::SendGamePlayRevive(int32_t reviveCount) {
    if (!InBattle(false)) return;
    AddCommonParams();
    AddWaveIndex();
    AddLevelTimeText();
    AddParam("reviveCount", reviveCount);
    SendCustomEvent(EventName::LevelBattleRevive);
}

void Manager::SendGamePlayGetCrystal(int32_t count, const std::string& get_type) {
    if (!InBattle()) return;
    AddCommonParams();
    AddWaveIndex();
    AddLevelTimeText();
    // Here crystal_count is the amount just gained and crystal_totalcount the amount held; in the
    // finish event crystal_count is the amount held.
    AddParam("crystal_count", count);
    AddParam("crystal_get_type", get_type);
    AddCrystalTotal();
    SendCustomEvent(EventName::LevelBattleGetCrystal);
}

void Manager::ShowViewEvent(const std::string& viewName) {
    AddCommonParams();
    SendCustomEvent(EventName::AfterShowPrefix + viewName);
}

void Manager::ShowTeachEvent(int32_t guideId) {
    AddCommonParams();
    AddParam("guide_step", guideId);
    SendCustomEvent(EventName::Teach_Start);
}

// Carries no common parameters, and the state goes out as text rather than as a bool.
void Manager::SendSwitchEvent(const std::string& eventName, bool on) {
    AddParam("on", std::string(on ? "True" : "False"));
    SendCustomEvent(eventName);
}

void Manager::SendTelvaneVideoEvent(const std::string& eventValue) {
    const GameSaveData* game = PlayerRecord();
    const int32_t level = game ? game->playerSelectedLv : 0;
    engine::Log::Info("Telvane打点---：" + eventValue + "_" + std::to_string(level));
}

// Rounds first, then looks for an exact milestone: 4.6 gives "time_5" and 12.5 gives "time_12",
// but 2.5 rounds to 2, which is no milestone, and gives an empty string.
std::string Manager::GameTimeChange(float gameTime) {
    const double rounded = std::nearbyint(static_cast<double>(gameTime));  // the default mode rounds half to even
    // NaN and infinity must leave before the cast below, which is undefined for them.
    if (!std::isfinite(rounded)) return "";
    const auto minutes = static_cast<int64_t>(rounded);
    if (std::find(times.begin(), times.end(), minutes) == times.end()) return "";
    return "time_" + std::to_string(minutes);
}

// Days match exactly: 8 gives "retention_8", while 9 falls between milestones and gives an empty
// string.
std::string Manager::GameDayChange(int32_t gameDay) {
    if (std::find(days.begin(), days.end(), gameDay) == days.end()) return "";
    return "retention_" + std::to_string(gameDay);
}

}  // namespace Quarn::Analytics
