/*
 * Loads and saves the player's documents, each held by a strategy, and hands out their records
 * through static getters. Initialisation installs the switches and listeners first and then loads;
 * from then on the update writes a group of documents at a fixed period, and quitting writes once
 * more. A write failure reported by the store raises one shared flag, which makes the update retry
 * a wider set of documents until a round succeeds. The day reset and the first-run coin change the
 * loaded records in place.
 */
#include "player/save/SaveDataModule.h"

#include <optional>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "foundation/FoundationServices.h"
#include "foundation/LogSystem.h"
#include "framework/assets/SoundModule.h"
#include "framework/core/GameInstance.h"
#include "framework/events/EventModule.h"
#include "framework/core/DataTableModule.h"
#include "player/save/PlayerHooks.h"

void SaveDataModule::Install() {
    GameInstance::SetStartupModule<SaveDataModule>(kStartupSlot, "SaveDataModule");
    engine::RegisterComponentType<SaveDataModule>("SaveDataModule");
}

namespace {
// One body serves all the getters: the pointer to member names the strategy, and T follows from
// its type. The result is null without a running module, so callers have to test it.
template <class T>
T* DataOf(DataStrategy<T> SaveDataModule::*field) {
    SaveDataModule* m = SaveDataModule::Instance();
    return m ? (m->*field).Data() : nullptr;
}
}  // namespace

GameSaveData* SaveDataModule::GameSave() { return DataOf(&SaveDataModule::gameStrategy); }
TempSaveData* SaveDataModule::TempSave() { return DataOf(&SaveDataModule::tempStrategy); }
SettingSaveData* SaveDataModule::SettingSave() { return DataOf(&SaveDataModule::settingStrategy); }
TeachSaveData* SaveDataModule::TeachSave() { return DataOf(&SaveDataModule::teachStrategy); }
LevelSaveData* SaveDataModule::LevelSave() { return DataOf(&SaveDataModule::levelStrategy); }
AccountSaveData* SaveDataModule::AccountSave() { return DataOf(&SaveDataModule::accountStrategy); }
TowerSaveData* SaveDataModule::TowerSave() { return DataOf(&SaveDataModule::towerStrategy); }
ShopSaveData* SaveDataModule::ShopSave() { return DataOf(&SaveDataModule::shopStrategy); }
TaskSaveData* SaveDataModule::TaskSave() { return DataOf(&SaveDataModule::taskStrategy); }
ChannelSaveData* SaveDataModule::ChannelSave() { return DataOf(&SaveDataModule::channelStrategy); }
TalentData* SaveDataModule::TalentSave() { return DataOf(&SaveDataModule::talentSaveStrategy); }

void SaveDataModule::InitGameModule() {
    // The module may be initialised before its Awake ran (created and listed
    // in one step): publish it now.
    if (Instance() == nullptr) Awake();
    IPlayerRecords::Set(this);
    // One-shot sounds follow the saved switch also where the sound module
    // starts after the settings have loaded.
    SoundModule::SettingsAllowSound() = [] {
        // Sound is allowed until a settings record exists to say otherwise.
        const SettingSaveData* s = SaveDataModule::SettingSave();
        return s == nullptr || s->enableSound;
    };
    // Vibration follows the saved switch the moment it changes.
    Quarn::FoundationServices::Instance().enableVibrate = []() -> std::optional<bool> {
        const SettingSaveData* s = SaveDataModule::SettingSave();
        // No value means the switch is not known yet, which differs from a saved false.
        if (s == nullptr) return std::nullopt;
        return s->enableVibrate;
    };
    // Keeps a second initialisation from adding the listener twice; PreReleaseGameModule clears
    // the flag so that it can be added again.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::DataTableLoaded, &SaveDataModule::OnDataTableLoaded>(this);
        m_listening = true;
    }
    // Installed before the loads, so a write that fails during them is noted too. The lambda holds
    // this module's pointer, so the listener must be removed before the module goes away.
    savestore::SetWriteFailureListener([this](const std::string&) { NoteSaveFailed(); });
    // Nine documents are loaded here. The game, progress, sign-in, reward wall and talent
    // documents are not among them; LoadAllData covers those as well.
    settingStrategy.LoadData();
    teachStrategy.LoadData();
    tempStrategy.LoadData();
    levelStrategy.LoadData();
    accountStrategy.LoadData();
    towerStrategy.LoadData();
    shopStrategy.LoadData();
    taskStrategy.LoadData();
    channelStrategy.LoadData();
    // Tables already built (a module added late): the first-run entry now.
    if (DataTableModule::Tables()) OnDataTableLoaded();
}

void SaveDataModule::OnGameQuit() {
    BaseGameModule<SaveDataModule>::OnGameQuit();
    // A failed save still waiting for its retry: the last chance for every
    // document it held back, not only the quit save's eight.
    const bool saved = m_saveFailing ? SaveEveryLoadedDocument() : SaveOnQuit();
    s_quitSaveFailed = !saved;
    if (!saved) LogUtil::Error("the save at quit failed: progress since the last successful save is lost");
}

void SaveDataModule::PreReleaseGameModule() {
    savestore::SetWriteFailureListener(nullptr);
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::DataTableLoaded, &SaveDataModule::OnDataTableLoaded>(this);
        m_listening = false;
    }
}

void SaveDataModule::OnDestroy() {
    PreReleaseGameModule();  // also drops the write-failure listener
    // Cleared only while it still points here, so another object registered since then keeps its
    // place.
    if (IPlayerRecords::Current() == this) IPlayerRecords::Set(nullptr);
    BaseGameModule<SaveDataModule>::OnDestroy();
}

// The retry comes before the early return, so it does not wait for the save period. It also runs
// on the unscaled clock: a pause that stops game time holds back the periodic save but not the
// retry.
void SaveDataModule::OnUpdate(float) {
    if (m_saveFailing && engine::Time::unscaledTime() >= m_retryAt) RetryFailedSave();
    float now = engine::Time::time();
    if (saveTimePoint >= now) return;
    // Counted from now rather than from the missed point, so a long gap leads to one save, not a
    // burst of them.
    saveTimePoint = now + kSavePeriod;
    SavePeriodic();
}

namespace {
void ShowTip(const char* text) {
    if (auto& show = PlayerHooks::Get().showTips) show(text, SaveDataModule::kTipSeconds);
}
}  // namespace

// Several documents can fail in one round: the first failure fixes the retry time and later ones
// do not push it back. The tip has its own, separate time limit.
void SaveDataModule::NoteSaveFailed() {
    const float now = engine::Time::unscaledTime();
    // A failure inside the retry sets the next retry there.
    if (!m_saveFailing) m_retryAt = now + kRetryPeriod;
    m_saveFailing = true;
    if (now >= m_nextFailureTip) {
        m_nextFailureTip = now + kFailureTipPeriod;
        ShowTip(kSaveFailedTip);
    }
}

void SaveDataModule::RetryFailedSave() {
    m_retryAt = engine::Time::unscaledTime() + kRetryPeriod;
    // Cleared before the write, not after it: a failure during the retry raises the flag through
    // NoteSaveFailed, and clearing it afterwards would end the retries.
    m_saveFailing = false;  // a failure of the retry sets it again
    if (!SaveEveryLoadedDocument()) return;
    LogUtil::Info("the failed save is written now");
    // Lets the next failure show its tip at once instead of waiting out the period left from this
    // one.
    m_nextFailureTip = 0.0f;
    ShowTip(kSaveRecoveredTip);
}

// Covers all fourteen strategies, because the failure flag does not record which document failed.
bool SaveDataModule::SaveEveryLoadedDocument() {
    return SaveTogether("retry of a failed save", gameStrategy, tempStrategy, progressStrategy, settingStrategy,
                        teachStrategy, levelStrategy, accountStrategy, towerStrategy, shopStrategy, taskStrategy,
                        channelStrategy, signInStrategy, rewardWallStrategy, talentSaveStrategy);
}

void SaveDataModule::SavePeriodic() {
    SaveTogether("periodic save", gameStrategy, teachStrategy, accountStrategy, towerStrategy, shopStrategy,
                 taskStrategy, levelStrategy, settingStrategy);
}

// Writes the channel record where the periodic save writes the settings; the other seven documents
// are in both lists.
bool SaveDataModule::SaveOnQuit() {
    return SaveTogether("save on quit", gameStrategy, teachStrategy, levelStrategy, accountStrategy, towerStrategy,
                 shopStrategy, taskStrategy, channelStrategy);
}

// Ten documents: progress, sign-in, reward wall and talent are not in this list. The result is
// dropped, so a caller learns nothing of a failure from this call.
void SaveDataModule::SaveAllData() {
    SaveTogether("save of all documents", gameStrategy, tempStrategy, settingStrategy, teachStrategy,
                 levelStrategy, accountStrategy, towerStrategy, shopStrategy, taskStrategy, channelStrategy);
}

void SaveDataModule::LoadAllData() {
    gameStrategy.LoadData();
    tempStrategy.LoadData();
    settingStrategy.LoadData();
    teachStrategy.LoadData();
    levelStrategy.LoadData();
    accountStrategy.LoadData();
    towerStrategy.LoadData();
    shopStrategy.LoadData();
    taskStrategy.LoadData();
    channelStrategy.LoadData();
    progressStrategy.LoadData();
    signInStrategy.LoadData();
    rewardWallStrategy.LoadData();
    talentSaveStrategy.LoadData();
}

// Runs from the table event or straight from InitGameModule, so it can run more than once; the
// account document is written only when AssignFirstRunCoin returns true.
void SaveDataModule::OnDataTableLoaded() {
    const cfg::Tables* tables = DataTableModule::Tables();
    AccountSaveData* account = accountStrategy.Data();
    if (tables == nullptr || account == nullptr) return;
    // The Coin item is the last item row of that type.
    const std::string* coinId = nullptr;
    for (const cfg::ItemConfig& row : tables->TblItem.DataList())
        if (row.ItemType == cfg::E_ItemType::Coin) coinId = &row.Id;
    if (coinId == nullptr) return;
    if (account->AssignFirstRunCoin(*coinId)) accountStrategy.SaveData();
}

// No value means the game record is not loaded, which keeps that case apart from a stored day 0.
std::optional<int64_t> SaveDataModule::LastRefreshDay() const {
    if (const GameSaveData* game = gameStrategy.Data()) return game->LastRefreshDay_TimeStap;
    return std::nullopt;
}

// Without a game record nothing is reset, the channel flag included. The game record changes in
// memory only and reaches the store with the next save that includes it.
void SaveDataModule::NewDayReset(int64_t day) {
    GameSaveData* game = gameStrategy.Data();
    if (game == nullptr) return;
    game->LastRefreshDay_TimeStap = day;
    game->ByteRwardRecord = 0;
    game->ByteDailyOnceCdkeyRecord.clear();
    game->LoginRecord = 0;
    // The channel record is written only at quit: a cleared daily flag is
    // saved now, so a run that ends without a quit keeps the new day's reward.
    ChannelSaveData* channel = channelStrategy.Data();
    if (channel != nullptr && channel->alreadyGetCommonUseReward) {
        channel->alreadyGetCommonUseReward = false;
        channelStrategy.SaveData();
    }
}

std::optional<int32_t> SaveDataModule::SelectedLanguage() const {
    if (const SettingSaveData* s = settingStrategy.Data()) return s->selectedLanguage;
    return std::nullopt;
}
