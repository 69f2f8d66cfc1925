/*
 * Implements the rules of the saved records: what a first run starts with, what is rebuilt after
 * loading and before saving, and how each record may change. The savestore helpers log store
 * failures and move unreadable text to a backup key. Most methods work on plain members in memory,
 * and a change reaches the store only through a save call. The sign-in and reward wall operations
 * are static: they fetch their record through SaveDataModule and give up when it is not there. The
 * reward wall also needs the config tables, and its refresh, refill and save steps call one
 * another in a fixed order.
 */
#include "player/save/SaveRecords.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "foundation/LogSystem.h"
#include "foundation/TimeUtil.h"
#include "framework/assets/SoundModule.h"
#include "framework/events/EventModule.h"
#include "player/save/DataStrategy.h"
#include "player/save/GameSaveData.h"
#include "framework/core/DataTableModule.h"
#include "player/save/PlayerHooks.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/SaveDataModule.h"

// ---------------------------------------------------------------- store helpers

namespace savestore {

void LogAbsent(const std::string& key) { LOGUTIL_DEBUG("LoadLocalDataStrategy: Data Is Null. Key is " + key); }

void LogStoreError(const std::string& key, const std::string& what, const std::string& message) {
    LogUtil::Error("save document \"" + key + "\" not loaded: the store failed at " + what + ": " + message);
}

// Builds the key from the UTC time down to the millisecond. If that key is taken, a counter
// starting at 2 is added: "X.unreadable-<time>Z", then "X.unreadable-<time>Z-2", then "-3", until
// HasKey finds none, so an earlier backup is never the target.
std::string BackupKey(PlayerPrefsSystem& store, const std::string& key) {
    Quarn::DateTime now = Quarn::DateClock::UtcNow();
    std::string base = key + ".unreadable-" + now.ToString("yyyyMMdd'T'HHmmssfff") + "Z";
    std::string candidate = base;
    for (int n = 2; store.HasKey(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

// True means the old text now sits under the backup key and the original key is free for a new
// record. False means the text may still be under its own key, so a write of the document would
// destroy it; the caller has to hold back writes in that case.
bool KeepUnreadable(PlayerPrefsSystem& store, const std::string& key, const std::string& reason) {
    LogUtil::Error("数据转换失败: " + reason);
    // The key search and the move both talk to the store, so both stay inside the try: an
    // exception from either ends as a logged false instead of reaching the loader.
    try {
        std::string backup = BackupKey(store, key);
        store.MoveString(key, backup);
        LogUtil::Error("save document \"" + key + "\" could not be read; its stored text is kept under \"" +
                       backup + "\" and a new record replaces it");
        return true;
    } catch (const std::exception& e) {
        LogUtil::Error("save document \"" + key + "\" could not be read and its text could not be kept aside (" +
                       e.what() + "); the document will not be written in this run");
        return false;
    }
}

void LogSaveError(const std::string& key, const std::string& message) {
    LogUtil::Error("save of document \"" + key + "\" failed: " + message);
}

namespace {
// The listener lives in a function-local static, so it is constructed on first use and can be set
// from other static initialisers without depending on their order.
std::function<void(const std::string&)>& WriteFailureListener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}
}  // namespace

// Does nothing while no listener is set; setting an empty function turns the reports off again.
void ReportWriteFailure(const std::string& key) {
    if (auto& listener = WriteFailureListener()) listener(key);
}

void SetWriteFailureListener(std::function<void(const std::string& key)> listener) {
    WriteFailureListener() = std::move(listener);
}

void LogCallbackError(const std::string& key, const std::string& message) {
    LogUtil::Error("after loading document \"" + key + "\": " + message);
}

}  // namespace savestore

// ---------------------------------------------------------------- device language

int DeviceLanguageFromLocale() {
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string loc;
    // The first variable that is set and not empty wins, in the usual POSIX order of precedence.
    // An empty LC_ALL therefore does not hide a usable LANG.
    for (const char* v : vars)
        if (const char* s = std::getenv(v); s && *s) {
            loc = s;
            break;
        }
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test;
    // "zh_CN.UTF-8" passes for "zh_CN".
    auto starts = [&](const char* p) { return loc.rfind(p, 0) == 0; };
    if (starts("zh_CN") || starts("zh_SG") || starts("zh-Hans")) return 40;
    if (starts("zh_TW") || starts("zh_HK") || starts("zh_MO") || starts("zh-Hant")) return 41;
    // Must stay after the regional checks, since "zh" is also a prefix of all of those. Only a
    // Chinese locale without a listed region or script gets here.
    if (starts("zh")) return 6;
    struct Entry {
        const char* prefix;
        int number;
    };
    static const Entry kTable[] = {{"en", 10}, {"fr", 14}, {"de", 15}, {"it", 21}, {"ja", 22}, {"ko", 23},
                                   {"pt", 28}, {"ru", 30}, {"es", 34}, {"th", 36}, {"tr", 37}, {"vi", 39}};
    for (const Entry& e : kTable)
        if (starts(e.prefix)) return e.number;
    // Also the result when no variable was set or the locale is one like "C" or "POSIX"; it is the
    // same number as the "en" row.
    return 10;
}

// ---------------------------------------------------------------- TempSaveData

bool TempSaveData::IsValid() const {
    bool raceOk = race == 32 || race == 64 || race == 128 || race == 224;
    return level >= 0 && wave >= 0 && raceOk && playerHp > 0 && playerHpMax > 0;
}

// Level -1, race 0 and zero lives each make IsValid false, so a cleared record cannot pass for a
// run. staminaPaid is left alone here, which is why StartLevel resets it itself.
void TempSaveData::Clear() {
    level = -1;
    race = 0;
    wave = -1;
    totalFriendlyDeadNum = playerHp = playerHpMax = 0;
    totalCardNum = unitCardNum = spellCardNum = buildingCardNum = 0;
    expReward = coinReward = 0;
    field.clear();
    hand.clear();
    buff.Clear();
    relic.clear();
    var.Clear();
}

// The second IsValid call runs on the cleared record when the first one failed, so the result
// tells whether a run was there and a false result also means the record is now empty.
bool TempSaveData::CheckValid() {
    if (!IsValid()) Clear();
    return IsValid();
}

// Clear comes first so that cards, relics and rewards of the last run do not leak into this one.
// The lives are still 0 afterwards, so IsValid stays false until playerHp and playerHpMax are set;
// a CheckValid call before that wipes the new run.
void TempSaveData::StartLevel(int32_t lv, cfg::E_TagType r) {
    Clear();
    level = lv;
    race = static_cast<int32_t>(r);
    wave = 1;
    staminaPaid = 0;  // the start page sets it when it took stamina
    if (IProgressBattle* battle = ProgressNeighbours::Get().battle) battle->SetPassID(lv);
}

// ---------------------------------------------------------------- SettingSaveData

void SettingSaveData::InitData() {
    // An installed hook takes precedence over the environment variables.
    auto& hook = PlayerHooks::Get().deviceLanguage;
    selectedLanguage = hook ? hook() : DeviceLanguageFromLocale();
}

void SettingSaveData::Apply() const {
    if (SoundModule* sound = SoundModule::Instance()) {
        sound->SetBGMEnable(enableMusic);
        sound->SetEnableSound(enableSound);
    }
}

void SettingSaveData::AfterLoadData() { Apply(); }

void SettingSaveData::SaveData() {
    Apply();
    // Only the record that the strategy holds is written. A copy still applies its sound switches
    // but must not trigger a save, because the strategy would store its own record and not the
    // copy.
    if (SaveDataModule* m = SaveDataModule::Instance())
        if (m->settingStrategy.Data() == this) m->settingStrategy.SaveData();
}

// ---------------------------------------------------------------- LevelSaveData

LvRewardData* LevelSaveData::GetRewardData(int32_t rewardId) {
    // The pointer aims into the vector, so it is good only until the next SetRewardData call that
    // adds a record.
    for (auto it = lvRewardDatas.rbegin(); it != lvRewardDatas.rend(); ++it)
        if (it->RewardId == rewardId) return &*it;
    return nullptr;
}

LvRewardData& LevelSaveData::SetRewardData(int32_t rewardId, E_LvRewardType rewardType) {
    for (LvRewardData& d : lvRewardDatas)
        if (d.RewardId == rewardId) {
            // Rewarded is final, so a box cannot be claimed twice by unlocking it again. Other
            // states are overwritten, even CanReward by None, so callers that must not take a
            // claimable box back have to check first, as UnlockChapterBoxes does.
            if (d.RewardType != E_LvRewardType::Rewarded) d.RewardType = rewardType;
            return d;
        }
    lvRewardDatas.push_back(LvRewardData{rewardId, rewardType});
    return lvRewardDatas.back();
}

bool LevelSaveData::HasLeftReward(int32_t curRewardId) const {
    // Box ids start at 1 (level 1 owns 1 to 3), so nothing can lie to the left of it.
    if (curRewardId == 1) return false;
    for (const LvRewardData& d : lvRewardDatas)
        if (d.RewardId < curRewardId && d.RewardType == E_LvRewardType::CanReward) return true;
    return false;
}

bool LevelSaveData::HasRightReward(int32_t curRewardId) const {
    for (const LvRewardData& d : lvRewardDatas)
        if (d.RewardId > curRewardId && d.RewardType == E_LvRewardType::CanReward) return true;
    return false;
}

void LevelSaveData::UnlockChapterBoxes(int32_t level, int32_t stars) {
    stars = std::clamp(stars, 0, 3);
    for (int32_t i = 0; i < 3; ++i) {
        // For level 4 the ids are 10, 11 and 12. With 2 stars, 10 and 11 become CanReward and 12
        // gets a None record if it has none.
        const int32_t id = 3 * level - 2 + i;
        if (i < stars) {
            // SetRewardData leaves a claimed box as it is, so winning the level again is harmless.
            SetRewardData(id, E_LvRewardType::CanReward);
        } else if (GetRewardData(id) == nullptr) {
            SetRewardData(id, E_LvRewardType::None);
        }
    }
}

// ---------------------------------------------------------------- AccountSaveData

void AccountSaveData::InitData() {
    // An entry already waiting under the empty id is topped up, which keeps a single pending entry
    // for AssignFirstRunCoin to find.
    for (AccountItemData& d : accountItemDatas)
        if (d.ResID.empty()) {
            d.ItemCount += kFirstRunCoin;
            return;
        }
    accountItemDatas.push_back(AccountItemData{std::string(), kFirstRunCoin});
}

bool AccountSaveData::AssignFirstRunCoin(const std::string& coinId) {
    // An empty id would match the pending entry itself, so it is refused before the searches.
    if (coinId.empty()) return false;
    auto pending = std::find_if(accountItemDatas.begin(), accountItemDatas.end(),
                                [](const AccountItemData& d) { return d.ResID.empty(); });
    if (pending == accountItemDatas.end()) return false;
    auto coin = std::find_if(accountItemDatas.begin(), accountItemDatas.end(),
                             [&](const AccountItemData& d) { return d.ResID == coinId; });
    // Without an entry for the coin, the pending one is simply renamed. Otherwise the counts are
    // merged: 100 pending and 250 present give one entry of 350. The addition has to come before
    // the erase, which invalidates the iterators.
    if (coin == accountItemDatas.end()) {
        pending->ResID = coinId;
    } else {
        coin->ItemCount += pending->ItemCount;
        accountItemDatas.erase(pending);
    }
    return true;
}

// ---------------------------------------------------------------- TowerData

void TowerData::SetTowerType(E_TowerLockType value) {
    if (value == m_towerType) return;
    // Stored before the broadcast, so a listener that reads this record already sees the new
    // value.
    m_towerType = value;
    EventModule::BroadCast<E_GameEvent::TowerLockTypeChanged>(value, TowerId);
}

void TowerSaveData::AddTowerData(TowerData data) {
    // The copy is taken before IsCarryed is set below, so it keeps the flag as passed in. `data`
    // is a by-value parameter, and the caller's record does not change.
    if (data.IsGainTower) GainTower.push_back(data);
    if (data.IsBagDisplay) {
        // With CarryTowerCount 4 and three towers carried, the next one takes the last slot and
        // the one after it goes to the bag.
        if (static_cast<int32_t>(CarryTowerDatas.size()) < CarryTowerCount) {
            data.IsCarryed = true;
            CarryTowerDatas.push_back(data);
        } else {
            BagTowerDatas.push_back(data);
        }
    } else {
        NotDisplay.push_back(data);
    }
}

void TowerSaveData::AddHeroTowerData(const TowerData& data) {
    // CurHeroTowerId 0 stands for no hero chosen, so the first unlocked hero added becomes the
    // current one and later ones do not replace it.
    if (data.TowerType() == E_TowerLockType::Unlock && CurHeroTowerId == 0) CurHeroTowerId = data.TowerId;
    HeroTowerDatas.push_back(data);
}

namespace {
// Returns a copy; a default record with TowerId 0 means not found. Changes to the copy have to be
// written back through one of the Change or Modify methods.
TowerData FirstWithId(const std::vector<TowerData>& list, int32_t id) {
    for (const TowerData& t : list)
        if (t.TowerId == id) return t;
    return TowerData{};
}
// Overwrites the whole first match in place, keeping its position. Without a match nothing is
// added.
void ReplaceWithId(std::vector<TowerData>& list, int32_t id, const TowerData& with) {
    for (TowerData& t : list)
        if (t.TowerId == id) {
            t = with;
            return;
        }
}
}  // namespace

TowerData TowerSaveData::GetTowerDataById(int32_t towerId, ETowerArchiveMode mode) const {
    switch (mode) {
        case ETowerArchiveMode::Carry: return FirstWithId(CarryTowerDatas, towerId);
        case ETowerArchiveMode::GainTower: return FirstWithId(GainTower, towerId);
        case ETowerArchiveMode::NotDisplay: return FirstWithId(NotDisplay, towerId);
        case ETowerArchiveMode::Bag: return FirstWithId(BagTowerDatas, towerId);
        default: break;
    }
    for (const std::vector<TowerData>* list : {&CarryTowerDatas, &BagTowerDatas, &NotDisplay}) {
        TowerData t = FirstWithId(*list, towerId);
        // TowerId 0 is the not-found mark of FirstWithId, so the search moves on to the next list.
        // GainTower comes last because its entries are copies of towers filed in the other lists.
        if (t.TowerId != 0) return t;
    }
    return FirstWithId(GainTower, towerId);
}

// The flag in `data` picks the list to search, and the record is not moved between lists. A tower
// whose flag no longer matches the list it sits in is not found there, and nothing is written.
void TowerSaveData::ChangeSaveTowerData(const TowerData& data) {
    ReplaceWithId(data.IsCarryed ? CarryTowerDatas : BagTowerDatas, data.TowerId, data);
}

// Looks for the old id but stores `target`, which may carry another id, so one tower can take
// another's place in the bag.
void TowerSaveData::ModifyBagTowerDatas(const TowerData& oldData, const TowerData& target) {
    ReplaceWithId(BagTowerDatas, oldData.TowerId, target);
}

void TowerSaveData::ChangeHeroTowerData(const TowerData& data) { ReplaceWithId(HeroTowerDatas, data.TowerId, data); }

// Rebuilt on each call, so a returned reference shows the new content after the next call, and
// iterators into it may no longer be valid. The entries are copies of the stored towers.
const std::vector<TowerData>& TowerSaveData::GetAllTowerData() {
    m_allTowers.clear();
    m_allTowers.insert(m_allTowers.end(), CarryTowerDatas.begin(), CarryTowerDatas.end());
    m_allTowers.insert(m_allTowers.end(), BagTowerDatas.begin(), BagTowerDatas.end());
    return m_allTowers;
}

TowerData TowerSaveData::GetCarryTowerDataByIndex(int32_t index) const {
    if (index >= 0 && index < static_cast<int32_t>(CarryTowerDatas.size()))
        return CarryTowerDatas[static_cast<size_t>(index)];
    return TowerData{};
}

// ---------------------------------------------------------------- ChannelSaveData

std::string NewGuidText() {
    // One generator per thread, seeded on that thread's first call, so concurrent callers need no
    // lock.
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    uint64_t hi = gen(), lo = gen();
    // Version 4, variant 1, like a platform GUID.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char buf[40];
    // The first three groups come from `hi` (32, 16 and 16 bits), the last two from `lo` (16 and
    // 48 bits). The text is 36 characters plus the terminator, which fits the 40-byte buffer.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

void ChannelSaveData::InitData() {
    guid = NewGuidText();
    LogUtil::Info("init guid:" + guid);
}

// ---------------------------------------------------------------- TalentData

void TalentData::InitData() {
    LOGUTIL_DEBUG("初始化玩家天赋！");
    unLockNum = 0;
}

// ---------------------------------------------------------------- ShopSaveData

namespace {
// Null for a missing id lets each getter choose its own default: 0 for BoxOpenCount, 1 for the
// free and ads counts.
const ShopRecordData* FindRecord(const std::vector<ShopRecordData>& list, const std::string& id) {
    for (const ShopRecordData& r : list)
        if (r.Id == id) return &r;
    return nullptr;
}
void SetRecord(std::vector<ShopRecordData>& list, const std::string& id, int32_t value) {
    for (ShopRecordData& r : list)
        if (r.Id == id) {
            r.IntValue = value;
            return;
        }
    list.push_back(ShopRecordData{id, value});
}
}  // namespace

int32_t ShopSaveData::GetShopOpenCount(const std::string& id) const {
    const ShopRecordData* r = FindRecord(BoxOpenCount, id);
    return r ? r->IntValue : 0;
}
void ShopSaveData::SetShopOpenCount(const std::string& id, int32_t n) { SetRecord(BoxOpenCount, id, n); }
int32_t ShopSaveData::GetFreeOpenCount(const std::string& id) const {
    const ShopRecordData* r = FindRecord(FreeOpenCount, id);
    // An id without a record counts as 1, so clearing the list in InitData puts every id back to 1
    // without writing any records. A stored 0 is kept apart from a missing record.
    return r ? r->IntValue : 1;
}
void ShopSaveData::SetFreeOpenCount(const std::string& id, int32_t n) { SetRecord(FreeOpenCount, id, n); }
int32_t ShopSaveData::GetAdsOpenCount(const std::string& id) const {
    const ShopRecordData* r = FindRecord(AdsOpenCount, id);
    return r ? r->IntValue : 1;
}
void ShopSaveData::SetAdsOpenCount(const std::string& id, int32_t n) { SetRecord(AdsOpenCount, id, n); }

void ShopSaveData::SetResGetDirectBuyOnce(int32_t id) {
    for (IntInit& r : ResGetDirectBuyRecord)
        if (r.Id == id) {
            ++r.Amount;
            return;
        }
    ResGetDirectBuyRecord.push_back(IntInit{id, 1});
}

int32_t ShopSaveData::GetResGetDirectBuyCount(int32_t id) const {
    for (const IntInit& r : ResGetDirectBuyRecord)
        if (r.Id == id) return r.Amount;
    return 0;
}

// As this is also the daily reset, what it leaves out matters: the two lottery totals,
// SeeAdsDungeonRemainCount and ChapterBoxRecords carry over from day to day. A member that must
// survive the reset does not belong here.
void ShopSaveData::InitData() {
    BoxOpenCount.clear();
    FreeOpenCount.clear();
    AdsOpenCount.clear();
    ResGetDirectBuyRecord.clear();
    ShopDailyItemList.clear();
    ShopGoldenItemList.clear();
    AdsAcquireCoinRemainCount = 5;
    AdsAcquireDiamondRemainCount = 5;
    SeeAdsUpdateShopRemainCount = 20;
}

// ---------------------------------------------------------------- TaskSaveData

void TaskSaveData::AfterLoadData() {
    // The map is a stored member as well, so it can hold entries after loading. It is emptied
    // first, or TryAdd would keep those and reject the records from the list.
    taskRecordDataDic.Clear();
    for (const TaskRecordData& r : taskRecordDatas) {
        // TaskId may be null, and the map needs a real string as its key.
        if (!r.TaskId) {
            LogUtil::Error("TaskData: a task record without TaskId is dropped");
            continue;
        }
        if (!taskRecordDataDic.TryAdd(*r.TaskId, r))
            LogUtil::Error("TaskData: a second record of task \"" + *r.TaskId + "\" is dropped");
    }
    carnivalTaskRecordDataDic.Clear();
    // Keyed by task type and not by TaskId, so there is one record per type and a null TaskId does
    // no harm.
    for (const TaskRecordData& r : carnivalTaskRecordDatas)
        if (!carnivalTaskRecordDataDic.TryAdd(r.TaskType, r))
            LogUtil::Error("TaskData: a second seven-day record of task type " + std::to_string(r.TaskType) +
                           " is dropped");
}

// The maps are the working copy during play. Whatever is put straight into the lists is lost here,
// so changes have to go into the maps.
void TaskSaveData::BeforeSave() {
    taskRecordDatas.clear();
    for (const auto& [k, v] : taskRecordDataDic) taskRecordDatas.push_back(v);
    carnivalTaskRecordDatas.clear();
    for (const auto& [k, v] : carnivalTaskRecordDataDic) carnivalTaskRecordDatas.push_back(v);
}

// ---------------------------------------------------------------- SignInSaveData

namespace {
SignInSaveData* SignInRecord() {
    SaveDataModule* m = SaveDataModule::Instance();
    return m ? m->signInStrategy.Data() : nullptr;
}
RewardWallSaveData* WallRecord() {
    SaveDataModule* m = SaveDataModule::Instance();
    return m ? m->rewardWallStrategy.Data() : nullptr;
}
}  // namespace

bool SignInSaveData::CheckCompleteSignIn() {
    SignInSaveData* s = SignInRecord();
    GameSaveData* game = SaveDataModule::GameSave();
    if (s == nullptr || game == nullptr) return false;
    // Complete means that all 5 days are used up or that the current login day is already signed.
    // With lastSgnInDay 3, login day 3 gives true and login day 4 gives false.
    return s->signInDays >= MAX_SIGNIN_DAYS || s->lastSgnInDay >= game->totalLoginDay;
}

// Counts a day without asking CheckCompleteSignIn and without saving, so the caller has to check
// first and call SaveData afterwards; two calls on one day count twice.
void SignInSaveData::SignIn() {
    SignInSaveData* s = SignInRecord();
    GameSaveData* game = SaveDataModule::GameSave();
    if (s == nullptr || game == nullptr) return;
    ++s->signInDays;
    s->lastSgnInDay = game->totalLoginDay;
}

void SignInSaveData::SaveData() {
    if (SaveDataModule* m = SaveDataModule::Instance()) m->signInStrategy.SaveData();
}

// ---------------------------------------------------------------- RewardWallSaveData

namespace {
// The ids keep the table's row order, which FillData relies on for its rotation. Missing tables
// give an empty list.
std::vector<int32_t> WallTableIds() {
    std::vector<int32_t> ids;
    if (const cfg::Tables* t = DataTableModule::Tables())
        for (const cfg::RewardWallConfig& row : t->TblRewardWallConfig.DataList()) ids.push_back(row.ID);
    return ids;
}
// Milliseconds since 1970-01-01 00:00 of the UTC+8 clock's reading.
int64_t Utc8NowMs() { return Quarn::DataTimeUtil::GetTimeStamp(Quarn::DataTimeUtil::Utc8Now()); }
}  // namespace

void RewardWallSaveData::UpdateNextRefreshTime() {
    RewardWallSaveData* w = WallRecord();
    const cfg::Tables* t = DataTableModule::Tables();
    if (w == nullptr || t == nullptr) return;
    const cfg::GlobalConfig& g = t->TblGlobal.Data();
    Quarn::DateTime day = Quarn::DataTimeUtil::Utc8Now().Date();
    // A missing hour or minute in the config counts as 0, which means midnight or the full hour.
    int hours = g.RewardWallRefreshTime.size() > 0 ? g.RewardWallRefreshTime[0] : 0;
    int minutes = g.RewardWallRefreshTime.size() > 1 ? g.RewardWallRefreshTime[1] : 0;
    // Counted from today's UTC+8 midnight and not from the current time, so the refresh stays at a
    // fixed time of day. With interval 1 and time {5, 30}, a call at 14:00 sets tomorrow 05:30.
    Quarn::DateTime next = day.Add({g.RewardWallRefreshInterval * Quarn::TimeSpan::TicksPerDay +
                                    hours * Quarn::TimeSpan::TicksPerHour + minutes * Quarn::TimeSpan::TicksPerMinute});
    w->NextRefreshTime = Quarn::DataTimeUtil::GetTimeStamp(next);
    SaveData();
}

bool RewardWallSaveData::CheckRefresh() {
    RewardWallSaveData* w = WallRecord();
    if (w == nullptr) return false;
    const int64_t now = Utc8NowMs();
    // A refresh time further ahead than one period and a day was not set by
    // this clock (an old record counted from year 1): it is due now.
    int64_t days = 1;
    if (const cfg::Tables* t = DataTableModule::Tables()) days += std::max(t->TblGlobal.Data().RewardWallRefreshInterval, 0);
    // With interval 1 the limit is 2 days, 172800000 ms: a time three days ahead is due at once,
    // one 15 hours ahead is not. The LL suffix keeps the arithmetic in 64 bits.
    return now >= w->NextRefreshTime || w->NextRefreshTime - now > days * 86400000LL;
}

void RewardWallSaveData::Init() {
    RewardWallSaveData* w = WallRecord();
    if (w == nullptr || DataTableModule::Tables() == nullptr) return;
    // An empty queue means a new record or one that Reset has just emptied. Both start a new
    // period: claims are cleared and the first 6 table rows are shown.
    if (w->displayQueue.empty()) {
        w->claimRecord.Clear();
        std::vector<int32_t> ids = WallTableIds();
        for (size_t i = 0; i < ids.size() && i < static_cast<size_t>(DISPLAY_NUMBER); ++i)
            w->displayQueue.push_back(ids[i]);
        // Comes last because it also saves, so the stored document holds the new queue, the
        // cleared claims and the new time together.
        UpdateNextRefreshTime();
    } else if (CheckRefresh()) {
        // Reset empties the queue and calls Init again, which then takes the branch above; that
        // branch does not call Reset, so the recursion ends after one round.
        Reset();
    }
}

void RewardWallSaveData::Reset() {
    RewardWallSaveData* w = WallRecord();
    if (w == nullptr) return;
    w->displayQueue.clear();
    Init();
}

void RewardWallSaveData::FillData(const std::vector<int32_t>& ids) {
    size_t shown = std::min(ids.size(), static_cast<size_t>(DISPLAY_NUMBER));
    // Only a full wall is rotated. After the early return below, the queue is one short, so later
    // calls stop here until a reset.
    if (shown == 0 || displayQueue.size() != shown) return;
    int32_t first = displayQueue.front();
    displayQueue.erase(displayQueue.begin());
    ++claimRecord[first];
    // With a single row the queue is empty now, so the removed id serves as the last one and is
    // appended again.
    int32_t last = displayQueue.empty() ? first : displayQueue.back();
    auto it = std::find(ids.begin(), ids.end(), last);
    if (it == ids.end()) return;  // no longer in the table: nothing appended until the next reset
    ++it;
    // After the last row the wall starts over. With rows 1 to 8, a queue of 1 to 6 becomes 2 to 7,
    // and a queue ending in 8 gets 1 next. With only 4 rows, 1 2 3 4 becomes 2 3 4 1.
    if (it == ids.end()) it = ids.begin();
    displayQueue.push_back(*it);
}

// Changes the record in memory only; SaveData has to follow for the claim to be kept.
void RewardWallSaveData::Fill() {
    if (RewardWallSaveData* w = WallRecord()) w->FillData(WallTableIds());
}

bool RewardWallSaveData::HaveReward() {
    RewardWallSaveData* w = WallRecord();
    if (w == nullptr) return false;
    for (int32_t id : WallTableIds()) {
        const int32_t* n = w->claimRecord.Find(id);
        // A row counts as open until it has been claimed once in this period, since Init clears
        // claimRecord when a new one starts. An empty table gives false.
        if (n == nullptr || *n <= 0) return true;
    }
    return false;
}

bool RewardWallSaveData::HaveReceived(int32_t id) {
    RewardWallSaveData* w = WallRecord();
    if (w == nullptr) return false;
    const int32_t* n = w->claimRecord.Find(id);
    return n && *n > 0;
}

void RewardWallSaveData::SaveData() {
    if (SaveDataModule* m = SaveDataModule::Instance()) m->rewardWallStrategy.SaveData();
}
