/*
 * Splits a rewarded show into two steps: the show call fixes the outcome, and a later Deliver
 * turns it into base-class callbacks.
 */
#include "services/ads/ScriptedAdAdapters.h"

namespace Quarn {

void ScriptedRewardAdAdapter::ShowRewardAd(const std::string& adId) {
    shownIds.push_back(adId);
    if (!script.empty()) {
        m_outcome = script.front();
        script.pop_front();
    } else {
        m_outcome = fallback;
    }
    m_pending = true;
}

bool ScriptedRewardAdAdapter::Deliver() {
    // NoAnswer leaves m_pending set, so HasPendingShow keeps returning true until a later show
    // brings another outcome and is delivered.
    if (!m_pending || m_outcome == ScriptedAdOutcome::NoAnswer) return false;
    // Cleared before the callbacks run, so a show started inside one of them stays pending for the
    // next Deliver.
    m_pending = false;
    switch (m_outcome) {
        case ScriptedAdOutcome::Reward:
            OnReward();
            ShowRewardAdFinish();
            break;
        case ScriptedAdOutcome::ShowFail:
            ShowRewardAdFail();
            ShowRewardAdFinish();
            break;
        case ScriptedAdOutcome::LoadFail: LoadRewardAdFail(); break;
        case ScriptedAdOutcome::NoAnswer: break;
    }
    return true;
}

}  // namespace Quarn
