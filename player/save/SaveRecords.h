// The save document records (all but the player record, GameSaveData.h, and
// the battle snapshot, ProgressSaveData.h) and the small value records they
// hold. Member order below is the stored order; see SaveJson.h for the text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "player/save/ISaveData.h"
#include "player/save/SaveJson.h"

// ---------------------------------------------------------------- shared values

// A saved (id, amount) pair of the player and shop records.
struct IntInit {
    int32_t Id = 0;
    int32_t Amount = 0;
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("Id", s.Id);
        v.Field("Amount", s.Amount);
    }
    bool operator==(const IntInit&) const = default;
};

// ---------------------------------------------------------------- "TempData"

struct FieldCardParam {
    int32_t index = 0;
    int32_t id = 0;
    int32_t level = 0;
    int32_t exCount = 0;
    int32_t friendlyDeadNum = 0;
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("index", s.index);
        v.Field("id", s.id);
        v.Field("level", s.level);
        v.Field("exCount", s.exCount);
        v.Field("friendlyDeadNum", s.friendlyDeadNum);
    }
    bool operator==(const FieldCardParam&) const = default;
};

// The record of the current run.
class TempSaveData : public ISaveData {
public:
    int32_t level = -1;
    int32_t race = 0;  // E_TagType bits
    int32_t wave = -1;
    int32_t totalFriendlyDeadNum = 0;
    std::vector<FieldCardParam> field;
    std::vector<int32_t> hand;
    int32_t expReward = 0;
    int32_t coinReward = 0;
    int32_t totalCardNum = 0;
    int32_t unitCardNum = 0;
    int32_t spellCardNum = 0;
    int32_t buildingCardNum = 0;
    std::map<int32_t, int32_t> relic;
    int32_t playerHp = 0;
    int32_t playerHpMax = 0;
    bool isGetRankListRewards = false;
    SaveDict<std::string, int32_t> buff;
    SaveDict<std::string, float> var;
    // Not saved: the stamina the start page took for the battle being
    // started, returned when that battle cannot be played (0: none taken).
    int32_t staminaPaid = 0;

    // A run with a level, a wave, one of the races Human, Mage, Demon or all
    // three, and lives.
    bool IsValid() const;
    // Back to no run; the rank-list flag stays.
    void Clear();
    bool CheckValid();
    // Clears, then starts `level` with `race` at wave 1 and tells the battle
    // record the pass id.
    void StartLevel(int32_t level, cfg::E_TagType race);

    void AfterLoadData() override {
        if (!IsValid()) Clear();
    }

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("level", s.level);
        v.Field("race", s.race);
        v.Field("wave", s.wave);
        v.Field("totalFriendlyDeadNum", s.totalFriendlyDeadNum);
        v.Field("field", s.field);
        v.Field("hand", s.hand);
        v.Field("expReward", s.expReward);
        v.Field("coinReward", s.coinReward);
        v.Field("totalCardNum", s.totalCardNum);
        v.Field("unitCardNum", s.unitCardNum);
        v.Field("spellCardNum", s.spellCardNum);
        v.Field("buildingCardNum", s.buildingCardNum);
        v.Field("relic", s.relic);
        v.Field("playerHp", s.playerHp);
        v.Field("playerHpMax", s.playerHpMax);
        v.Field("isGetRankListRewards", s.isGetRankListRewards);
        v.Field("buff", s.buff);
        v.Field("var", s.var);
        v.ReadOnly("IsValid", s.IsValid());
    }
};

// ---------------------------------------------------------------- "SettingData"

class SettingSaveData : public ISaveData {
public:
    bool enableSound = true;
    bool enableMusic = true;
    bool enableVibrate = true;
    int32_t selectedLanguage = 0;  // SystemLanguage number

    void InitData() override;
    void AfterLoadData() override;
    // Applies the sound switches and saves the document at once (settings are
    // saved when they change).
    void SaveData();

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("enableSound", s.enableSound);
        v.Field("enableMusic", s.enableMusic);
        v.Field("enableVibrate", s.enableVibrate);
        v.Field("selectedLanguage", s.selectedLanguage);
    }

private:
    void Apply() const;
};

// ---------------------------------------------------------------- "TeachData"

// The tutorial progress: one state per tutorial id, kept ordered by id (the
// stored text lists the ids in ascending order).
class TeachSaveData : public ISaveData {
public:
    // The first state of a finished tutorial; below it (from 1) a tutorial
    // is in progress, 0 is never started.
    static constexpr int32_t kFinished = 100;

    // Tutorial id -> state (0 not started, 1-99 running, 100+ finished).
    std::map<int32_t, int32_t> states;

    // 0 for an id never stored; reading adds nothing.
    int32_t GetState(int32_t id) const {
        auto it = states.find(id);
        return it == states.end() ? 0 : it->second;
    }
    void SetState(int32_t id, int32_t value) { states[id] = value; }
    bool IsFinished(int32_t id) const { return GetState(id) >= kFinished; }

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("states", s.states);
    }
};

// ---------------------------------------------------------------- "LevelData"

enum class E_LvRewardType : int32_t { None = 0, CanReward = 1, Rewarded = 2 };

struct LvRewardData {
    int32_t RewardId = 0;
    E_LvRewardType RewardType = E_LvRewardType::None;
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("RewardId", s.RewardId);
        v.Field("RewardType", s.RewardType);
    }
    bool operator==(const LvRewardData&) const = default;
};

// The chapter reward boxes: level L owns boxes 3L-2, 3L-1 and 3L.
class LevelSaveData : public ISaveData {
public:
    std::vector<LvRewardData> lvRewardDatas;

    // The record of the box, searching from the end; null when none.
    LvRewardData* GetRewardData(int32_t rewardId);
    // The first record of the box, created when absent; Rewarded never changes.
    LvRewardData& SetRewardData(int32_t rewardId, E_LvRewardType rewardType);
    bool HasLeftReward(int32_t curRewardId) const;
    bool HasRightReward(int32_t curRewardId) const;
    // A won level with `stars` stars (clamped to 0..3): box i of the level
    // (id 3L-2+i) becomes CanReward for every i < stars; a claimable or
    // claimed box keeps its state, a box without a record gets a None record.
    void UnlockChapterBoxes(int32_t level, int32_t stars);

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("lvRewardDatas", s.lvRewardDatas);
    }
};

// ---------------------------------------------------------------- "AccountData"

struct AccountItemData {
    std::string ResID;
    int32_t ItemCount = 0;
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("ResID", s.ResID);
        v.Field("ItemCount", s.ItemCount);
    }
    bool operator==(const AccountItemData&) const = default;
};

// The item ledger.
class AccountSaveData : public ISaveData {
public:
    static constexpr int32_t kFirstRunCoin = 100;

    std::vector<AccountItemData> accountItemDatas;

    // First run: 100 of the Coin item. The document is created before the
    // item table is loaded, so the entry is filed under the empty id until
    // AssignFirstRunCoin learns the Coin item's id.
    void InitData() override;
    // Moves the count of the entry with the empty id onto `coinId` (adding to
    // an entry of that id when there is one). Returns whether anything moved.
    bool AssignFirstRunCoin(const std::string& coinId);

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("accountItemDatas", s.accountItemDatas);
    }
};

// ---------------------------------------------------------------- "TowerData"

enum class E_TowerLockType : int32_t { Unlock = 0, Lock = 1 };

// One tower card of the collection (a value record).
struct TowerData {
    int32_t TowerId = 0;
    int32_t TowerLevel = 0;
    cfg::E_UnlockType UnlockType = cfg::E_UnlockType::None;
    int32_t FourthMergeIndex = 0;
    bool IsCarryed = false;
    bool IsBagDisplay = false;
    bool IsGainTower = false;

    E_TowerLockType TowerType() const { return m_towerType; }
    // Stores a different value and broadcasts TowerLockTypeChanged (new
    // value, TowerId); an equal value does nothing.
    void SetTowerType(E_TowerLockType value);

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("TowerId", s.TowerId);
        v.Field("TowerLevel", s.TowerLevel);
        v.Field("UnlockType", s.UnlockType);
        v.Field("FourthMergeIndex", s.FourthMergeIndex);
        v.Field("IsCarryed", s.IsCarryed);
        v.Field("IsBagDisplay", s.IsBagDisplay);
        v.Field("IsGainTower", s.IsGainTower);
        v.Property("TowerType", s.m_towerType, s, &TowerData::SetTowerType);
    }
    bool operator==(const TowerData&) const = default;

private:
    E_TowerLockType m_towerType = E_TowerLockType::Unlock;
};

enum class ETowerArchiveMode : int32_t { All = 0, Carry = 1, GainTower = 2, NotDisplay = 3, Bag = 4 };

// The tower collection.
class TowerSaveData : public ISaveData {
public:
    int32_t CurHeroTowerId = 0;
    std::vector<TowerData> CarryTowerDatas;
    std::vector<TowerData> BagTowerDatas;
    std::vector<TowerData> GainTower;
    std::vector<TowerData> NotDisplay;
    std::vector<TowerData> HeroTowerDatas;
    int32_t CarryTowerCount = 4;

    // Files a new tower: a gain tower also gets a copy in GainTower; a
    // bag-shown one is carried while a carry slot is free, else goes to the
    // bag; one not shown goes to NotDisplay.
    void AddTowerData(TowerData data);
    void AddHeroTowerData(const TowerData& data);
    // The first entry with the id in the mode's list, else the default record;
    // All: carried, bag, not displayed, then the gain copies.
    TowerData GetTowerDataById(int32_t towerId, ETowerArchiveMode mode) const;
    void ChangeSaveTowerData(const TowerData& data);
    void ModifyBagTowerDatas(const TowerData& oldData, const TowerData& target);
    void ChangeHeroTowerData(const TowerData& data);
    // Carried then bag towers, in a list that the next call refills.
    const std::vector<TowerData>& GetAllTowerData();
    TowerData GetCarryTowerDataByIndex(int32_t index) const;

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("CurHeroTowerId", s.CurHeroTowerId);
        v.Field("CarryTowerDatas", s.CarryTowerDatas);
        v.Field("BagTowerDatas", s.BagTowerDatas);
        v.Field("GainTower", s.GainTower);
        v.Field("NotDisplay", s.NotDisplay);
        v.Field("HeroTowerDatas", s.HeroTowerDatas);
        v.Field("CarryTowerCount", s.CarryTowerCount);
    }

private:
    std::vector<TowerData> m_allTowers;  // scratch, not stored
};

// ---------------------------------------------------------------- "ChannelData"

class ChannelSaveData : public ISaveData {
public:
    std::string guid;
    bool alreadyAddShortCut = false;
    bool alreadyAddCommonUse = false;
    bool alreadyGetShortCutReward = false;
    bool alreadyGetCommonUseReward = false;
    NullableString gmCode;

    int32_t userGroup() const { return m_userGroup; }
    void SetUserGroup(int32_t value) { m_userGroup = value; }

    // First run: a new random device id, logged.
    void InitData() override;

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("guid", s.guid);
        v.Field("alreadyAddShortCut", s.alreadyAddShortCut);
        v.Field("alreadyAddCommonUse", s.alreadyAddCommonUse);
        v.Field("alreadyGetShortCutReward", s.alreadyGetShortCutReward);
        v.Field("alreadyGetCommonUseReward", s.alreadyGetCommonUseReward);
        v.Field("gmCode", s.gmCode);
        v.Property("userGroup", s.m_userGroup, s, &ChannelSaveData::SetUserGroup);
    }

private:
    int32_t m_userGroup = -1;
};

// A new random GUID: 32 lower-case hexadecimal digits, 8-4-4-4-12 with hyphens.
std::string NewGuidText();

// ---------------------------------------------------------------- "TalentSave"

template <>
struct SaveEnumNames<cfg::E_TalentType> {
    static constexpr std::pair<cfg::E_TalentType, const char*> kNames[] = {
        {cfg::E_TalentType::AddWeaponAtk, "AddWeaponAtk"},
        {cfg::E_TalentType::AddFreezeTime, "AddFreezeTime"},
        {cfg::E_TalentType::AddHp, "AddHp"},
    };
};

// The talent tree: rows bought and the summed value per talent type.
class TalentData : public ISaveData {
public:
    int32_t unLockNum = 0;
    SaveDict<cfg::E_TalentType, int32_t> taleantDic;

    void InitData() override;
    int32_t GetTalentNum(cfg::E_TalentType type) const {
        const int32_t* v = taleantDic.Find(type);
        return v ? *v : 0;
    }

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("unLockNum", s.unLockNum);
        v.Field("taleantDic", s.taleantDic);
    }
};

// ---------------------------------------------------------------- "ShopData"

struct ShopRecordData {
    std::string Id;
    int32_t IntValue = 0;
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("Id", s.Id);
        v.Field("IntValue", s.IntValue);
    }
    bool operator==(const ShopRecordData&) const = default;
};

// One generated row of the daily shop or of the gold shop.
class ShopItemData {
public:
    std::string configId;
    int32_t index = 0;
    bool isSelled = false;
    bool isAds = false;
    std::string currencyId;
    int32_t currencyCount = 0;
    std::string rewardId;
    int32_t rewardCount = 0;
    bool hasDiscount = false;
    float discountFactor = 0.0f;
    int32_t lockedId = 0;
    std::string nextShopId;
    bool isGolden = false;
    bool isAvailable = false;
    std::string ShopBg;
    NullableString productId;  // the daily and gold rows leave it unset
    cfg::E_ItemType ShopdailyGenre = cfg::E_ItemType::None;

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("configId", s.configId);
        v.Field("index", s.index);
        v.Field("isSelled", s.isSelled);
        v.Field("isAds", s.isAds);
        v.Field("currencyId", s.currencyId);
        v.Field("currencyCount", s.currencyCount);
        v.Field("rewardId", s.rewardId);
        v.Field("rewardCount", s.rewardCount);
        v.Field("hasDiscount", s.hasDiscount);
        v.Field("discountFactor", s.discountFactor);
        v.Field("lockedId", s.lockedId);
        v.Field("nextShopId", s.nextShopId);
        v.Field("isGolden", s.isGolden);
        v.Field("isAvailable", s.isAvailable);
        v.Field("ShopBg", s.ShopBg);
        v.Field("productId", s.productId);
        v.Field("ShopdailyGenre", s.ShopdailyGenre);
    }
    bool operator==(const ShopItemData&) const = default;
};

class ShopSaveData : public ISaveData {
public:
    std::vector<ShopRecordData> BoxOpenCount;
    std::vector<ShopRecordData> FreeOpenCount;
    std::vector<ShopRecordData> AdsOpenCount;
    int32_t totalLotteryEquipTimes = 0;
    int32_t totalLotteryRoleTimes = 0;
    int32_t AdsAcquireCoinRemainCount = 0;
    int32_t AdsAcquireDiamondRemainCount = 0;
    int32_t SeeAdsUpdateShopRemainCount = 0;
    std::vector<int32_t> SeeAdsDungeonRemainCount;
    std::vector<ShopItemData> ShopDailyItemList;
    std::vector<ShopItemData> ShopGoldenItemList;
    std::vector<IntInit> ResGetDirectBuyRecord;
    std::vector<int32_t> ChapterBoxRecords;

    int32_t GetShopOpenCount(const std::string& id) const;
    void SetShopOpenCount(const std::string& id, int32_t openCount);
    int32_t GetFreeOpenCount(const std::string& id) const;
    void SetFreeOpenCount(const std::string& id, int32_t openCount);
    int32_t GetAdsOpenCount(const std::string& id) const;
    void SetAdsOpenCount(const std::string& id, int32_t openCount);
    void SetResGetDirectBuyOnce(int32_t id);
    int32_t GetResGetDirectBuyCount(int32_t id) const;
    // The first-run values, also the shop's daily reset.
    void InitData() override;

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("BoxOpenCount", s.BoxOpenCount);
        v.Field("FreeOpenCount", s.FreeOpenCount);
        v.Field("AdsOpenCount", s.AdsOpenCount);
        v.Field("totalLotteryEquipTimes", s.totalLotteryEquipTimes);
        v.Field("totalLotteryRoleTimes", s.totalLotteryRoleTimes);
        v.Field("AdsAcquireCoinRemainCount", s.AdsAcquireCoinRemainCount);
        v.Field("AdsAcquireDiamondRemainCount", s.AdsAcquireDiamondRemainCount);
        v.Field("SeeAdsUpdateShopRemainCount", s.SeeAdsUpdateShopRemainCount);
        v.Field("SeeAdsDungeonRemainCount", s.SeeAdsDungeonRemainCount);
        v.Field("ShopDailyItemList", s.ShopDailyItemList);
        v.Field("ShopGoldenItemList", s.ShopGoldenItemList);
        v.Field("ResGetDirectBuyRecord", s.ResGetDirectBuyRecord);
        v.Field("ChapterBoxRecords", s.ChapterBoxRecords);
    }
};

// ---------------------------------------------------------------- "TaskData"

struct TaskRecordData {
    NullableString TaskId;
    int32_t TaskType = 0;  // E_AllTaskType value
    int32_t CurrentProgress = 0;
    bool rewarded = false;
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("TaskId", s.TaskId);
        v.Field("TaskType", s.TaskType);
        v.Field("CurrentProgress", s.CurrentProgress);
        v.Field("rewarded", s.rewarded);
    }
    bool operator==(const TaskRecordData&) const = default;
};

class TaskSaveData : public ISaveData {
public:
    std::optional<TaskRecordData> mainTaskRecord;  // never set
    int32_t taskStartDay = -1;
    SaveDict<std::string, TaskRecordData> taskRecordDataDic;
    std::vector<TaskRecordData> taskRecordDatas;
    SaveDict<int32_t, TaskRecordData> carnivalTaskRecordDataDic;
    std::vector<TaskRecordData> carnivalTaskRecordDatas;

    // The maps are rebuilt from the lists; a second record with the same key
    // is logged and dropped (the first is kept).
    void AfterLoadData() override;
    // The lists are refilled from the maps, in the maps' order.
    void BeforeSave() override;

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("mainTaskRecord", s.mainTaskRecord);
        v.Field("taskStartDay", s.taskStartDay);
        v.Field("taskRecordDataDic", s.taskRecordDataDic);
        v.Field("taskRecordDatas", s.taskRecordDatas);
        v.Field("carnivalTaskRecordDataDic", s.carnivalTaskRecordDataDic);
        v.Field("carnivalTaskRecordDatas", s.carnivalTaskRecordDatas);
    }
};

// ---------------------------------------------------------------- "SignInSaveData"

class SignInSaveData : public ISaveData {
public:
    static constexpr int32_t MAX_SIGNIN_DAYS = 5;

    int32_t signInDays = 0;
    int32_t lastSgnInDay = 0;

    // Static operations on the loaded record (false / nothing while it is not loaded).
    static bool CheckCompleteSignIn();
    static void SignIn();
    static void SaveData();

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("signInDays", s.signInDays);
        v.Field("lastSgnInDay", s.lastSgnInDay);
    }
};

// ---------------------------------------------------------------- "RewardWallSaveData"

class RewardWallSaveData : public ISaveData {
public:
    static constexpr int32_t DISPLAY_NUMBER = 6;

    std::vector<int32_t> displayQueue;
    SaveDict<int32_t, int32_t> claimRecord;
    int64_t NextRefreshTime = 0;  // ms since 1970 on the UTC+8 wall clock

    // Static operations on the loaded record of the save module; each does
    // nothing while the record or the tables are missing.
    static void Init();
    static void UpdateNextRefreshTime();
    static bool CheckRefresh();
    static void Reset();
    static void Fill();
    static bool HaveReward();
    static bool HaveReceived(int32_t id);
    static void SaveData();

    // Fill on this record with the table rows in order. With fewer than 6
    // rows the wall shows every row and still rotates.
    void FillData(const std::vector<int32_t>& tableIds);

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("displayQueue", s.displayQueue);
        v.Field("claimRecord", s.claimRecord);
        v.Field("NextRefreshTime", s.NextRefreshTime);
    }
};
