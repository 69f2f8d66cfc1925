// The one door through which the game shows advertisements: rewarded
// advertisements (OpenAds), whose outcome decides a reward, and interstitials
// (ShowInsertAD) under a 60-second cool-down, over the platform's two
// adapters and the channel's advertisement units.
//
// While a rewarded advertisement runs the world is paused by the facade's own
// pause (released exactly once, when the adapter finishes the show), music is
// off and input is blocked under "ShowRewardAd"; afterwards music comes back
// when the settings had it on. Only one rewarded advertisement runs at a time:
// a second OpenAds meanwhile is refused (no callback). A show that fails to
// load or ends without an outcome clears its pending name. Every outcome
// counts an impression and is reported as "show_ads_pv". Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "framework/platform/ChannelConfig.h"

class World;

namespace Quarn {

class AdsUtils {
public:
    static constexpr float INSERTAD_PERIOD = 60.0f;
    static constexpr const char* RewardBlock = "ShowRewardAd";
    static constexpr const char* InsertBlock = "ShowInsertAd";

    // Binds the facade to the channel configuration and the platform's adapters.
    static void InitAdsUtil();
    // closeCallback(true) after the reward, (false) after a show failure,
    // always later than this call; not at all when it gives up early (no
    // configuration, no unit id, no adapter, another rewarded advertisement
    // running) or the advertisement fails to load. An empty adsID stands for
    // the channel's first rewarded unit.
    static void OpenAds(const std::string& adsEventName, const std::string& adsID,
                        std::function<void(bool)> closeCallback, const std::string& adsEventValue = "");
    // Shows an interstitial unless the cool-down runs (or a rewarded advertisement does).
    static void ShowInsertAD();
    // Counts and reports the outcome of the rewarded advertisement in progress.
    static void ShowRewardComplete(bool isComplete);

    // State, for the developer console and tests.
    static bool IsInited() { return adConfig.has_value(); }
    static bool IsShowingReward() { return s_showingReward; }
    static const std::string& PendingAdsName() { return s_AdsName; }
    static float LastShowADTime() { return s_lastShowADTime; }
    static bool IsBGMBeforeShowAD() { return isBGMBeforeShowAD; }

    static void ResetForTests();

private:
    static void OnShowRewardFinish();
    static void OnInsertOpen();
    static void OnInsertClose();
    static float Now();

    static inline std::optional<Quarn::Channel::AdConfig> adConfig;
    static inline float s_lastShowADTime = 120.0f;
    static inline std::string s_AdsName;
    static inline std::string s_AdsEventValue;
    static inline bool isBGMBeforeShowAD = false;
    // A rewarded show runs (from OpenAds to its finish), holding one world pause.
    static inline bool s_showingReward = false;
    static inline bool s_holdsPause = false;
    static inline engine::WeakRef<World> s_pausedWorld;  // the world that pause is on
    // Counts shows, so a late outcome of an earlier show is not taken for the current one.
    static inline int s_showSerial = 0;
    // The adapters the callbacks were added to (each once).
    static inline const void* s_boundReward = nullptr;
    static inline const void* s_boundInsert = nullptr;
};

}  // namespace Quarn
