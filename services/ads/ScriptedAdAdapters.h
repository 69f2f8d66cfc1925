// Advertisement adapters with a scripted outcome, for tests and scripted
// headless runs: each rewarded show takes the next outcome of the script (a
// reward, a show failure, a load failure, or no answer at all) and reports it
// when Deliver() is called, as a channel's SDK reports on a later frame, never
// inside the show call. The interstitial is ready while `ready` is set and
// opens and closes on request. Constructing one publishes it as the adapter
// the facade finds.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "framework/platform/AdAdapters.h"

namespace Quarn {

enum class ScriptedAdOutcome { Reward, ShowFail, LoadFail, NoAnswer };

class ScriptedRewardAdAdapter : public Quarn::Channel::RewardAdAdapter {
public:
    void InitRewardAd(const std::vector<std::string>& adIds) override { initCalls.push_back(adIds); }
    using RewardAdAdapter::ShowRewardAd;
    void ShowRewardAd(const std::string& adId) override;

    // Reports the waiting show's outcome (the outcome, then the finish);
    // false when no show waits or its outcome is NoAnswer.
    bool Deliver();
    bool HasPendingShow() const { return m_pending; }

    std::deque<ScriptedAdOutcome> script;             // taken front first
    ScriptedAdOutcome fallback = ScriptedAdOutcome::Reward;  // once the script is used up
    std::vector<std::vector<std::string>> initCalls;
    std::vector<std::string> shownIds;

private:
    bool m_pending = false;
    ScriptedAdOutcome m_outcome = ScriptedAdOutcome::Reward;
};

class ScriptedInsertAdAdapter : public Quarn::Channel::InsertAdAdapter {
public:
    void InitInsertAd(const std::string& adId) override { initIds.push_back(adId); }
    bool CheckInsertAd() override { return ready && !open; }
    void ShowInsertAd() override { ++shows; }
    // The SDK's notifications.
    void Open() {
        open = true;
        onOpen.Invoke();
    }
    void Close() {
        open = false;
        onClose.Invoke();
    }

    bool ready = true;
    bool open = false;
    int shows = 0;
    std::vector<std::string> initIds;
};

}  // namespace Quarn
