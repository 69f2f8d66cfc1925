/*
 * Runs rewarded and interstitial advertisements over two platform adapters, with all state static.
 * InitAdsUtil must come first, since both show calls give up without a configuration. OpenAds
 * pauses, mutes and blocks, then hands the adapter two outcome callbacks; these report the result,
 * while the adapter's separate finish event undoes the pause, mute and block. Both kinds share the
 * time of the last show, so a rewarded one also delays the next interstitial.
 */
#include "services/ads/AdsUtils.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "foundation/LogSystem.h"
#include "framework/assets/SoundModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/platform/AdAdapters.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UITips.h"
#include "player/save/SaveDataModule.h"
#include "framework/core/BattleFactsDoor.h"
#include "services/analytics/Manager.h"

namespace Quarn {

using Quarn::Analytics::Manager;
using Quarn::Channel::InsertAdAdapter;
using Quarn::Channel::RewardAdAdapter;

namespace {
RewardAdAdapter* RewardAdapter() { return Quarn::InstanceClass<RewardAdAdapter>::Instance(); }
InsertAdAdapter* InsertAdapter() { return Quarn::InstanceClass<InsertAdAdapter>::Instance(); }

void SetMusic(bool on) {
    if (SoundModule* sound = SoundModule::Instance()) sound->SetBGMEnable(on);
}
}  // namespace

float AdsUtils::Now() { return engine::Time::time(); }

void AdsUtils::InitAdsUtil() {
    // Setting this is what makes IsInited true, even when the checks below find no unit or
    // adapter.
    adConfig = Quarn::Channel::ChannelConfig::Instance()->adConfig;
    const auto& reward = adConfig->reward;
    // A missing rewarded unit or adapter is only logged, so the interstitial half is still set up.
    if (reward.empty() || reward.front().empty()) {
        engine::Log::Info("激励视频广告ID为空");
    } else if (RewardAdAdapter* ad = RewardAdapter(); ad == nullptr) {
        engine::Log::Info("激励视频广告模块不存在");
    } else {
        // A repeated call with the same adapter must not add the handlers again, or one finish
        // would run them twice. The unit list is still passed on each time.
        if (s_boundReward != ad) {
            s_boundReward = ad;
            ad->onShowFinish.Add([] { OnShowRewardFinish(); });
            ad->onLoadFail.Add([] { UITipsModule::ShowDictTips("ads_load_fail", 1.0f); });
        }
        ad->InitRewardAd(reward);
    }

    if (adConfig->insert.empty()) {
        engine::Log::Info("插屏广告ID为空");
        return;
    }
    InsertAdAdapter* insert = InsertAdapter();
    if (insert == nullptr) {
        engine::Log::Info("插频广告模块不存在");
        return;
    }
    if (s_boundInsert != insert) {
        s_boundInsert = insert;
        insert->onClose.Add([] { OnInsertClose(); });
        insert->onOpen.Add([] { OnInsertOpen(); });
    }
    insert->InitInsertAd(adConfig->insert);
    // The first interstitial comes only more than 60 seconds after this.
    s_lastShowADTime = Now();
}

void AdsUtils::OpenAds(const std::string& adsEventName, const std::string& adsIDIn,
                       std::function<void(bool)> closeCallback, const std::string& adsEventValue) {
    if (!adConfig) {
        LogUtil::Error("广告配置不存在");
        return;
    }
    std::string adsID = adsIDIn;
    const auto& reward = adConfig->reward;
    if (adsID.empty() && !reward.empty()) adsID = reward.front();
    // An explicit id does not help when the channel lists no rewarded units: the request ends
    // here, before anything is paused or blocked.
    if (reward.empty() || adsID.empty()) return;
    RewardAdAdapter* ad = RewardAdapter();
    if (ad == nullptr) return;
    if (s_showingReward) {
        // Two rewarded advertisements never overlap.
        LogUtil::Info("激励视频广告正在播放, 忽略 " + adsEventName);
        return;
    }

    // Without a world there is nothing to pause, and s_holdsPause stays false so that the finish
    // releases nothing.
    if (World* world = World::Current()) {
        world->SetIsPause(true);
        s_holdsPause = true;
        s_pausedWorld = world;
    }
    const SettingSaveData* settings = SaveDataModule::SettingSave();
    // Read before the music is muted, because the finish restores it from this value; missing
    // settings count as music on.
    isBGMBeforeShowAD = settings ? settings->enableMusic : true;
    SetMusic(false);
    LoadingBlock::AddBlock(RewardBlock);

    // The show's state is set before the adapter is called, so an adapter that
    // answers at once still finds it.
    s_showingReward = true;
    // Both callbacks capture this number. From a fresh start the first show gets 1 and its finish
    // raises the counter to 2, so an outcome arriving after that is dropped; the next show gets 3.
    const int serial = ++s_showSerial;
    s_lastShowADTime = Now();
    s_AdsName = adsEventName;
    s_AdsEventValue = adsEventValue;

    // Shared by both callbacks, so the first outcome wins and a second one, of either kind, does
    // nothing.
    auto answered = std::make_shared<bool>(false);
    auto success = [closeCallback, answered, serial] {
        if (*answered || serial != s_showSerial) return;
        *answered = true;
        ShowRewardComplete(true);
        if (closeCallback) closeCallback(true);
        // Only a completed view counts here, whereas ShowRewardComplete counts failed ones too.
        if (Quarn::IBattleFacts& battle = Quarn::BattleFactsDoor::Get(); battle.HasBattleRecord()) battle.AddADCount();
        // Moves the start of the interstitial cool-down from the opening of the video to its
        // outcome.
        s_lastShowADTime = Now();
        LogUtil::Info("观看视频成功");
        EventModule::BroadCast<E_GameEvent::OnAdShowSuccess>(true);
    };
    auto fail = [closeCallback, answered, serial] {
        if (*answered || serial != s_showSerial) return;
        *answered = true;
        ShowRewardComplete(false);
        if (closeCallback) closeCallback(false);
        LogUtil::Info("展示视频失败");
    };
    ad->ShowRewardAd(adsID, success, fail);
}

void AdsUtils::OnShowRewardFinish() {
    // A finish with no show of ours running (the adapter used directly) releases nothing.
    if (!s_showingReward) return;
    s_showingReward = false;
    ++s_showSerial;  // outcomes arriving after the finish belong to no show
    if (s_holdsPause) {
        s_holdsPause = false;
        // The weak reference gives null if the paused world was destroyed during the show, and a
        // newer world is never unpaused by mistake.
        if (World* world = s_pausedWorld.Get()) world->SetIsPause(false);
        s_pausedWorld = nullptr;
    }
    LogUtil::Info("解除阻断");
    if (isBGMBeforeShowAD) SetMusic(true);
    LoadingBlock::RemoveBlock(RewardBlock);
    s_lastShowADTime = Now();
    // A show that failed to load reported no outcome: its name is no longer pending.
    s_AdsName.clear();
    s_AdsEventValue.clear();
}

void AdsUtils::ShowRewardComplete(bool isComplete) {
    // The pending name doubles as a once-only guard: it is cleared below, so a repeated call
    // counts and reports nothing. A show opened with an empty event name is not counted either.
    if (s_AdsName.empty()) return;
    GameSaveData* game = SaveDataModule::GameSave();
    if (game) game->totalIPU += 1;
    if (Quarn::IBattleFacts& battle = Quarn::BattleFactsDoor::Get(); battle.BattleModeRunning()) battle.AddIpuCount();
    LogUtil::Info("广告" + s_AdsName + " Complete " + (isComplete ? "True" : "False"));
    Manager::AddCommonParams();
    Manager::AddParam("ad_event", s_AdsName);
    Manager::AddParam("is_complete", isComplete);
    Manager::SendCustomEvent(Quarn::Analytics::EventName::Ad_ShowPV);
    s_AdsName.clear();
    if (s_AdsEventValue.empty()) s_AdsEventValue = "notset";
    Manager::SendTelvaneEvent(Quarn::Analytics::TelvaneEvent::Ads, s_AdsEventValue);
    // Joins the value and the selected level: "revive" at level 12 gives "revive_12", and
    // "revive_0" when there is no game save.
    Manager::SendTelvaneEvent(Quarn::Analytics::TelvaneEvent::Pay,
                              s_AdsEventValue + "_" + std::to_string(game ? game->playerSelectedLv : 0));
}

void AdsUtils::ShowInsertAD() {
    if (!adConfig || adConfig->insert.empty()) return;
    InsertAdAdapter* insert = InsertAdapter();
    if (insert == nullptr) return;
    // Never over a rewarded advertisement on screen.
    if (s_showingReward) return;
    // The limit itself still refuses: after a show at 100, a call at 160 is turned away and one at
    // 160.5 goes through.
    if (Now() - s_lastShowADTime <= INSERTAD_PERIOD) {
        LogUtil::Info("插屏广告处于冷却中");
        return;
    }
    s_lastShowADTime = Now();
    if (insert->CheckInsertAd()) {
        insert->ShowInsertAd();
        LogUtil::Info("展示插屏广告");
    }
}

void AdsUtils::OnInsertOpen() {
    if (s_AdsName.empty()) return;
    Manager::AddCommonParams();
    Manager::AddParam("ad_event", std::string("insertAD"));
    Manager::SendCustomEvent(Quarn::Analytics::EventName::Ad_ShowPV);
    s_AdsName.clear();
}

void AdsUtils::OnInsertClose() { TopBlock::RemoveBlock(InsertBlock); }

// Resets only the fields: a pause, mute or input block still in force is not lifted here.
void AdsUtils::ResetForTests() {
    adConfig.reset();
    s_lastShowADTime = 120.0f;
    s_AdsName.clear();
    s_AdsEventValue.clear();
    isBGMBeforeShowAD = false;
    s_showingReward = false;
    s_holdsPause = false;
    s_pausedWorld = nullptr;
    s_showSerial = 0;
    s_boundReward = nullptr;
    s_boundInsert = nullptr;
}

}  // namespace Quarn
