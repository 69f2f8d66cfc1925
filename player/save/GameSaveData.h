// The player record, stored as "GameData": level and run currencies, level
// selection, unlock and stars, the roll-talent castle, login days and dates,
// play time, the stamina timer, gift-code records and the other values the
// battle, settlement and reporting keep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "foundation/DateTime.h"
#include "player/save/ISaveData.h"
#include "player/save/SaveJson.h"
#include "player/save/SaveRecords.h"

// One slot of a roll-talent castle floor.
struct RollTalentSlotData {
    int32_t type = 0;  // a property type of the roll-talent table; 0 empty
    // Keeps the slot's type through RandomTalent.
    bool lock = false;
    // S is deduced, so one field list can be walked with a const record or a changeable one.
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("type", s.type);
        v.Field("lock", s.lock);
    }
    // Two slots are equal only when both type and lock agree.
    bool operator==(const RollTalentSlotData&) const = default;
};

// A plain record with open fields: changing one alters the live data only. The text that gets
// stored comes from Members, after BeforeSave has run.
class GameSaveData : public ISaveData {
public:
    // The price of the next level is the Exp of the TblPlayerLevel row with key playerLevel + 1.
    int32_t playerLevel = 1;
    // Grows when an id is first set; an id beyond the end reads as 0.
    std::vector<int32_t> currencies;  // by E_Currency: Exp 0, Coin 1, Token 2
    int32_t gameTimes = 0;
    int32_t gameTimes_Win = 0;
    int32_t gameTimes_Fail = 0;
    int32_t gameTotalSeconds = 0;
    bool showDmgWindow = true;
    std::vector<int32_t> levelStars;
    int64_t LastRefreshDay_TimeStap = 0;
    int32_t ByteRwardRecord = 0;
    int32_t LoginRecord = 0;
    int32_t GuideRecord = 0;
    std::vector<std::string> ByteOnceCdkeyRecord;
    std::vector<std::string> ByteDailyOnceCdkeyRecord;
    int32_t SuccessLevelRecord = 0;
    int32_t SuccessWaveRecord = 0;
    int32_t StartLevelRecord = 0;
    int32_t StartWaveRecord = 0;
    int32_t OverseaScoreRecord = 0;
    // Outer index is the floor, inner index the slot. The outer size is the number of floors
    // added.
    std::vector<std::vector<RollTalentSlotData>> rollTalents;
    int32_t playerUnlockedLv = 1;
    int32_t playerSelectedLv = 1;
    // Position, not key, of the last bought row in the TblTalent list; -1 when none is bought.
    // Reordering that table changes what saved players own.
    int32_t activeIdx = -1;
    int32_t activeId_2 = -1;
    int32_t waveRecord = 0;
    int32_t totalIPU = 0;
    float totalGameMinutes = 0.0f;
    // Index is the login day minus 1, so it follows days with a login and not calendar days.
    std::vector<float> totalGameMinutesByDays;
    bool canClaimAdOnlineReward = true;
    // One entry per level started: Id is the level, Amount the number of starts.
    std::vector<IntInit> levelStartCount;
    int32_t ladderRank = 0;
    // Stars within the current rank, set back to 0 on promotion.
    int32_t winStar = 0;
    int32_t winningStreak = 0;
    int32_t totalWinCount = 0;
    // Null or empty means that no identity was given yet; Login then creates one.
    NullableString playerGuid;
    // MinValue marks a date not set yet. Login fills each of the two dates on its own, so a save
    // that lacks one gets today for that one alone.
    Quarn::DateTime registerTime = Quarn::DateTime::MinValue;
    Quarn::DateTime carnivalRegisterTime = Quarn::DateTime::MinValue;
    // Renewed at each Login, after it has been used to tell whether a new day began.
    int64_t lastLoginTimeStamp = 0;
    int32_t totalLoginDay = 0;
    // Drawn once, when the guid is created.
    bool easyMode = false;
    int64_t onlineRewardLastLoginTime = 2147483647;
    std::string playerName;
    std::string playerHead;
    int64_t lastUpdateStaminaTime = 0;
    float nextRecoverStaminaTime = 0.0f;
    SaveDict<int32_t, bool> Level5MergeMap;
    bool Choice = false;

    // Another name for the selected level, with no storage of its own.
    int32_t gameLevelId() const { return playerSelectedLv; }

    // Run currencies.
    int32_t GetCurrency(int32_t id) const;
    // The enum overloads pass their number on as the list index, so the E_Currency values fix the
    // stored order and must not be renumbered.
    int32_t GetCurrency(cfg::E_Currency id) const { return GetCurrency(static_cast<int32_t>(id)); }
    void SetCurrency(int32_t id, int32_t count);
    void SetCurrency(cfg::E_Currency id, int32_t count) { SetCurrency(static_cast<int32_t>(id), count); }
    void AddCurrency(int32_t id, int32_t count);
    void AddCurrency(cfg::E_Currency id, int32_t count) { AddCurrency(static_cast<int32_t>(id), count); }
    // Changes the record only when it returns true.
    bool TryReduceCurrency(int32_t id, int32_t count);
    bool TryReduceCurrency(cfg::E_Currency id, int32_t count) {
        return TryReduceCurrency(static_cast<int32_t>(id), count);
    }
    // AddCurrency calls this for Exp. SetCurrency does not, so Exp set directly needs a call of
    // its own.
    void CheckPlayerLevelUp();

    // Roll-talent castle.
    void RandomTalent(int32_t index);
    // Throws std::out_of_range "not found floor\nfloor is N" for a missing floor.
    std::vector<RollTalentSlotData>& GetTalentFloor(int32_t floorIndex);
    // A copy: changing it does not reach the record. A missing floor or slot gives an empty,
    // unlocked slot, where GetTalentFloor throws.
    RollTalentSlotData GetTalentSlot(int32_t floorIndex, int32_t slotIndex) const;
    // Ignores a floor or slot that does not exist.
    void SetTalentSlotLock(int32_t floorIndex, int32_t slotIndex, bool lock);
    void AddTalentCount(int32_t count);
    static void ClearTalentStaticCache();

    // Levels.
    void MarkPlayLevel(int32_t lvId);
    // Null when the level was never started. The pointer goes stale once MarkPlayLevel adds
    // another level.
    IntInit* FindLevel(int32_t lvId);
    int32_t GetLoginDayPhysical() const;
    void SaveLevel5MergeMap(int32_t towerID, bool unLock) { Level5MergeMap.Set(towerID, unLock); }
    // False both for a tower never recorded and for one recorded as false.
    bool Level5Merge(int32_t towerID) const {
        const bool* v = Level5MergeMap.Find(towerID);
        return v && *v;
    }

    // Ladder.
    void AddWinStar();
    // Also ends the winning streak, even when no rank is lost.
    void RemoveWinStar();

    // Fills an empty name and head icon from the personal-info table.
    void InitPlayerPresonalInfo();

    // Login step: identity, registration dates, login-day count, time stamp.
    void Login();

    // Save hooks.
    void InitData() override;
    // Runs on each completed load, for fresh and stored records alike, and counts the login.
    void AfterLoadData() override;
    // Changes the record as well as preparing it: play minutes are added here, so they advance
    // only when saves happen.
    void BeforeSave() override;

    // Scaled game time before which no further play minute is counted.
    static inline float Last_GameTimeSeconds = 0.0f;
    // Process-wide values back to start (tests).
    static void ResetStatics();

    // A new field has to be listed here or it is not stored. The quoted names belong to the save
    // format: renaming a C++ member is free, while changing its text cuts it off from values
    // already saved.
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("playerLevel", s.playerLevel);
        v.Field("currencies", s.currencies);
        v.Field("gameTimes", s.gameTimes);
        v.Field("gameTimes_Win", s.gameTimes_Win);
        v.Field("gameTimes_Fail", s.gameTimes_Fail);
        v.Field("gameTotalSeconds", s.gameTotalSeconds);
        v.Field("showDmgWindow", s.showDmgWindow);
        v.Field("levelStars", s.levelStars);
        v.Field("LastRefreshDay_TimeStap", s.LastRefreshDay_TimeStap);
        v.Field("ByteRwardRecord", s.ByteRwardRecord);
        v.Field("LoginRecord", s.LoginRecord);
        v.Field("GuideRecord", s.GuideRecord);
        v.Field("ByteOnceCdkeyRecord", s.ByteOnceCdkeyRecord);
        v.Field("ByteDailyOnceCdkeyRecord", s.ByteDailyOnceCdkeyRecord);
        v.Field("SuccessLevelRecord", s.SuccessLevelRecord);
        v.Field("SuccessWaveRecord", s.SuccessWaveRecord);
        v.Field("StartLevelRecord", s.StartLevelRecord);
        v.Field("StartWaveRecord", s.StartWaveRecord);
        v.Field("OverseaScoreRecord", s.OverseaScoreRecord);
        v.Field("rollTalents", s.rollTalents);
        v.Field("playerUnlockedLv", s.playerUnlockedLv);
        v.Field("playerSelectedLv", s.playerSelectedLv);
        v.Field("activeIdx", s.activeIdx);
        v.Field("activeId_2", s.activeId_2);
        v.Field("waveRecord", s.waveRecord);
        v.Field("totalIPU", s.totalIPU);
        v.Field("totalGameMinutes", s.totalGameMinutes);
        v.Field("totalGameMinutesByDays", s.totalGameMinutesByDays);
        v.Field("canClaimAdOnlineReward", s.canClaimAdOnlineReward);
        v.Field("levelStartCount", s.levelStartCount);
        v.Field("ladderRank", s.ladderRank);
        v.Field("winStar", s.winStar);
        v.Field("winningStreak", s.winningStreak);
        v.Field("totalWinCount", s.totalWinCount);
        v.Field("playerGuid", s.playerGuid);
        v.Field("registerTime", s.registerTime);
        v.Field("carnivalRegisterTime", s.carnivalRegisterTime);
        v.Field("lastLoginTimeStamp", s.lastLoginTimeStamp);
        v.Field("totalLoginDay", s.totalLoginDay);
        v.Field("easyMode", s.easyMode);
        v.Field("onlineRewardLastLoginTime", s.onlineRewardLastLoginTime);
        v.Field("playerName", s.playerName);
        v.Field("playerHead", s.playerHead);
        v.Field("lastUpdateStaminaTime", s.lastUpdateStaminaTime);
        v.Field("nextRecoverStaminaTime", s.nextRecoverStaminaTime);
        v.Field("Level5MergeMap", s.Level5MergeMap);
        v.Field("Choice", s.Choice);
        // Computed from playerSelectedLv, so there is no member to read it back into.
        v.ReadOnly("gameLevelId", s.gameLevelId());
    }

private:
    // Does nothing once built, so it can be called before each draw.
    static void BuildTalentCache();
    // Running weight sums, where the last entry is the total. Entry i belongs to entry i of
    // TalentTypeArray, so the two must be filled and cleared together.
    static inline std::vector<int32_t> TalentWeightSumArray;
    static inline std::vector<int32_t> TalentTypeArray;
    static inline bool s_talentCacheBuilt = false;
};
