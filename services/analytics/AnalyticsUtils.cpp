/*
 * Builds the channel layer's fixed events and sends each to both adapters. The name functions
 * translate numeric ids into the texts used as parameter values and return an empty string for ids
 * they do not know; the guide and ratings senders treat that as a reason to send nothing. Init
 * should run before the events, since ThinkingDataAdapter drops what it gets earlier while the
 * publisher's adapter does not, which would leave the two out of step.
 */
#include "services/analytics/AnalyticsUtils.h"

#include "services/analytics/AnalyticsAdapters.h"

namespace Quarn::Channel::Analytics {

using Quarn::Analytics::OsprindleDataAdapter;
using Quarn::Analytics::ThinkingDataAdapter;

// The enum has a fixed underlying type, so casting any int32_t is well defined. Unlisted ids such
// as 10003 match no case and fall through to the empty string.
std::string GuideStepName(int32_t step) {
    switch (static_cast<GuideStep>(step)) {
        case GuideStep::Step1: return "Step1";
        case GuideStep::Step2: return "Step2";
        case GuideStep::Step4: return "Step4";
        case GuideStep::Step5: return "Step5";
        case GuideStep::Step6: return "Step6";
        case GuideStep::Step7: return "Step7";
        case GuideStep::Step8: return "Step8";
        case GuideStep::Step9: return "Step9";
        case GuideStep::None: break;
    }
    return "";
}

std::string TelvaneGuideStepName(int32_t step) {
    // Listed by guide number, not by id, and the two orders differ: 10014 is guide7 while 10006 is
    // guide8. Look names up here; do not compute them from the id. 10010 has no entry and gives
    // the empty string.
    static const std::pair<int32_t, const char*> kNames[] = {
        {10000, "guide1"},  {10001, "guide2"},  {10002, "guide3"},  {10003, "guide4"},
        {10004, "guide5"},  {10005, "guide6"},  {10014, "guide7"},  {10006, "guide8"},
        {10007, "guide9"},  {10016, "guide10"}, {10015, "guide11"}, {10008, "guide12"},
        {10009, "guide13"}, {10011, "guide14"}, {10012, "guide15"}, {10013, "guide16"},
    };
    for (const auto& [value, name] : kNames)
        if (value == step) return name;
    return "";
}

std::string RatingsModeName(int32_t mode) {
    switch (mode) {
        case 0: return "show_ratingsguide_succ";
        case 1: return "click_submitted";
        case 2: return "close_scoreguide";
        case 3: return "click_later";
        default: return "";
    }
}

void AnalyticsUtils::Init() {
    ThinkingDataAdapter::Instance().Init();
    OsprindleDataAdapter::Instance().Init();
}

void AnalyticsUtils::SendCustomEvent(const std::string& eventName, const ParamMap& params) {
    ThinkingDataAdapter::Instance().SendCustomEvent(eventName, params);
    OsprindleDataAdapter::Instance().SendCustomEvent(eventName, params);
}

namespace {
// Shared by both loading events, which differ only in the step text.
void SendLoadingStep(const char* step) {
    ParamMap params;
    params.Set("step", std::string(step));
    AnalyticsUtils::SendCustomEvent("loading_step", params);
}
}  // namespace

void AnalyticsUtils::SendLoadingHomeEvent() { SendLoadingStep("loading_page_show"); }
void AnalyticsUtils::SendLoadedGameEvent() { SendLoadingStep("see_gamescreen_succ"); }

void AnalyticsUtils::SendLevelEvent(PassLevelMode mode, int32_t passID, int32_t waveIndex) {
    ParamMap params;
    // Sent as text while the two values below stay integers; changing a type here also changes the
    // type name written to the log.
    params.Set("levelcompsteps", std::to_string(static_cast<int32_t>(mode)));
    params.Set("levelcompchapter", passID);
    // Shifts a zero-based wave index to a count from one. A mode numbered 2, pass 5 and wave index
    // 0 give "2", 5 and 1.
    params.Set("levelcompnm", waveIndex + 1);
    SendCustomEvent("levelcompleterate", params);
}

void AnalyticsUtils::SendGuideEvent(int32_t step) {
    const std::string name = GuideStepName(step);
    if (name.empty()) return;
    ParamMap params;
    params.Set("step", name);
    SendCustomEvent("newbee_guide", params);
}

void AnalyticsUtils::SendRatingsGuide(int32_t mode) {
    const std::string name = RatingsModeName(mode);
    if (name.empty()) return;
    ParamMap params;
    // The key depends on the mode: 0 reports that the guide was shown, while 1 to 3 report what
    // the player did under "action". Mode 3, for example, sends action = click_later.
    params.Set(mode == 0 ? "show_ratingsguide" : "action", name);
    SendCustomEvent("ratings_guide", params);
}

}  // namespace Quarn::Channel::Analytics
