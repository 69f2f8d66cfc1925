// The save module: the 14 documents of the player's progress, each held by a
// DataStrategy, reached through static accessors.
//
// Initialisation loads nine documents (setting, teach, temp, level, account,
// tower, shop, task, channel); the loading steps load the other five. Once a
// frame, when 5 seconds of scaled game time have passed since the last
// periodic save, eight documents (game, teach, account, tower, shop, task,
// level, setting) are written in one transaction; on quit eight documents
// (game, teach, level, account, tower, shop, task, channel), also in one
// transaction.
//
// A save the store refuses (a full disk, a failing device) loses nothing: the
// documents keep their changes, every loaded document is written again in one
// transaction each kRetryPeriod seconds of real time until that succeeds, and
// the player is told by a floating tip while progress cannot be saved (and
// once when it is saved again). A failed save returns at once: the store holds
// its file, so no write waits for a lock.
//
// Install() puts the module in the game instance's sixth start-up slot and
// registers its component type; the game calls it once before start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/BaseGameModule.h"
#include "foundation/LogSystem.h"
#include "framework/core/PlayerRecords.h"
#include "player/save/DataStrategy.h"
#include "player/save/GameSaveData.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveRecords.h"

class SaveDataModule : public BaseGameModule<SaveDataModule>, public IUpdate, public IPlayerRecords {
public:
    static constexpr float kSavePeriod = 5.0f;
    static constexpr size_t kStartupSlot = 5;
    // Real seconds between retries of a failed save, and between two tips
    // telling the player that progress cannot be saved.
    static constexpr float kRetryPeriod = 2.0f;
    static constexpr float kFailureTipPeriod = 10.0f;
    static constexpr float kTipSeconds = 3.0f;
    static constexpr const char* kSaveFailedTip = "Save_Failed";      // language keys of the two tips
    static constexpr const char* kSaveRecoveredTip = "Save_Recovered";

    SaveDataModule() = default;
    // A copy (template instance) starts with its own unloaded documents.
    SaveDataModule(const SaveDataModule& o) : BaseGameModule<SaveDataModule>(o) {}

    static void Install();

    DataStrategy<GameSaveData> gameStrategy{"GameData"};
    DataStrategy<TempSaveData> tempStrategy{"TempData"};
    DataStrategy<ProgressSaveData> progressStrategy{"ProgressData"};
    DataStrategy<SettingSaveData> settingStrategy{"SettingData"};
    DataStrategy<TeachSaveData> teachStrategy{"TeachData"};
    DataStrategy<LevelSaveData> levelStrategy{"LevelData"};
    DataStrategy<AccountSaveData> accountStrategy{"AccountData"};
    DataStrategy<TowerSaveData> towerStrategy{"TowerData"};
    DataStrategy<ShopSaveData> shopStrategy{"ShopData"};
    DataStrategy<TaskSaveData> taskStrategy{"TaskData"};
    DataStrategy<ChannelSaveData> channelStrategy{"ChannelData"};
    DataStrategy<SignInSaveData> signInStrategy{"SignInSaveData"};
    DataStrategy<RewardWallSaveData> rewardWallStrategy{"RewardWallSaveData"};
    DataStrategy<TalentData> talentSaveStrategy{"TalentSave"};

    // The scaled game time at which the next periodic save is due.
    float saveTimePoint = 0.0f;

    // Null until the document has loaded (or without a module).
    static GameSaveData* GameSave();
    static TempSaveData* TempSave();
    static SettingSaveData* SettingSave();
    static TeachSaveData* TeachSave();
    static LevelSaveData* LevelSave();
    static AccountSaveData* AccountSave();
    static TowerSaveData* TowerSave();
    static ShopSaveData* ShopSave();
    static TaskSaveData* TaskSave();
    static ChannelSaveData* ChannelSave();
    static TalentData* TalentSave();

    void InitGameModule() override;
    void OnGameQuit() override;
    void PreReleaseGameModule() override;
    void ReleaseGameModule() override {}
    void OnDestroy() override;
    bool Enabled() const override { return true; }
    void OnUpdate(float delta) override;

    // Every strategy's LoadData: game, temp, setting, teach, level, account,
    // tower, shop, task, channel, progress, sign-in, rewards wall, talent.
    void LoadAllData();
    // Saves game, temp, setting, teach, level, account, tower, shop, task and
    // channel in one transaction.
    void SaveAllData();
    // The periodic save's eight documents, in one transaction.
    void SavePeriodic();
    // The quit save's eight documents, in one transaction; false when the
    // store refused them (logged).
    bool SaveOnQuit();
    // The last quit of this process left progress unsaved: the save at quit
    // failed (a full disk, the save file gone). The game reports it when it
    // ends, so a lost session does not pass for a clean one.
    static bool QuitSaveFailed() { return s_quitSaveFailed; }
    static void ResetQuitSaveForTests() { s_quitSaveFailed = false; }

    // Completed multi-document writes (SaveTogether and the saves above) since creation.
    int64_t CompletedBatchSaves() const { return m_batchSaves; }
    // A save failed and its retry has not succeeded yet.
    bool SaveFailing() const { return m_saveFailing; }
    // Every loaded document in one transaction: the retry of a failed save.
    bool SaveEveryLoadedDocument();

    // IPlayerRecords: what the framework reads and writes of the documents.
    std::optional<int64_t> LastRefreshDay() const override;
    void NewDayReset(int64_t day) override;
    std::optional<int32_t> SelectedLanguage() const override;

    // Writes the documents in one transaction, each after its BeforeSave (one
    // not loaded is left out): for a change that spans documents, such as a
    // claimed flag and the reward it grants. `what` names the save in the log.
    // False when something was to be written and nothing was (logged).
    template <class... S>
    bool SaveTogether(const char* what, S&... strategies);

private:
    void OnDataTableLoaded();
    // A save failed: retry soon and tell the player (at most once per
    // kFailureTipPeriod).
    void NoteSaveFailed();
    void RetryFailedSave();

    static inline bool s_quitSaveFailed = false;
    int64_t m_batchSaves = 0;
    bool m_listening = false;
    bool m_saveFailing = false;
    float m_retryAt = 0.0f;        // unscaled time of the next retry
    float m_nextFailureTip = 0.0f;  // unscaled time before which no new failure tip shows
};

template <class... S>
bool SaveDataModule::SaveTogether(const char* what, S&... strategies) {
    PlayerPrefsSystem::Pairs pairs;
    pairs.reserve(sizeof...(S));
    // Each document's BeforeSave and text, in the list's order.
    auto add = [&pairs](auto& strategy) {
        if (std::optional<std::string> text = strategy.PrepareSave())
            pairs.emplace_back(strategy.key(), std::move(*text));
    };
    (add(strategies), ...);
    if (pairs.empty()) return true;
    PlayerPrefsSystem* store = PlayerPrefsDoor::SaveSystem();
    if (store == nullptr) {
        LogUtil::Error(std::string(what) + " failed: no key-value store");
        NoteSaveFailed();
        return false;
    }
    try {
        store->SetStrings(pairs);
        ++m_batchSaves;
        return true;
    } catch (const std::exception& e) {
        LogUtil::Error(std::string(what) + " failed, nothing written: " + e.what());
        NoteSaveFailed();
        return false;
    }
}
