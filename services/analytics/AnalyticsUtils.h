// The channel layer's analytics entry: initialises both adapters and sends its
// fixed events (loading steps, level completion rate, guide steps, ratings
// guide) to the analytics service and then the publisher's tracking, without
// the common parameters.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/AnalyticsDoor.h"
#include "services/analytics/AnalyticsRecord.h"

namespace Quarn::Channel::Analytics {

using Quarn::Analytics::ParamMap;

// No member for 10003.
enum class GuideStep : int32_t {
    None = 0,
    Step1 = 10001,
    Step2 = 10002,
    Step4 = 10004,
    Step5 = 10005,
    Step6 = 10006,
    Step7 = 10007,
    Step8 = 10008,
    Step9 = 10009,
};

enum class TelvaneGuideStep : int32_t {
    None = 0,
    guide1 = 10000,
    guide2 = 10001,
    guide3 = 10002,
    guide4 = 10003,
    guide5 = 10004,
    guide6 = 10005,
    guide7 = 10014,
    guide8 = 10006,
    guide9 = 10007,
    guide10 = 10016,
    guide11 = 10015,
    guide12 = 10008,
    guide13 = 10009,
    guide14 = 10011,
    guide15 = 10012,
    guide16 = 10013,
};


// The member name of a value, or the empty text when it has no member.
std::string GuideStepName(int32_t step);
std::string TelvaneGuideStepName(int32_t step);
std::string RatingsModeName(int32_t mode);

class AnalyticsUtils {
public:
    // ThinkingDataAdapter, then OsprindleDataAdapter.
    static void Init();
    // To the analytics service first, then the publisher's tracking.
    static void SendCustomEvent(const std::string& eventName, const ParamMap& params);
    // "loading_step" with "step" = "loading_page_show".
    static void SendLoadingHomeEvent();
    // "loading_step" with "step" = "see_gamescreen_succ".
    static void SendLoadedGameEvent();
    // "levelcompleterate": "levelcompsteps" text (the mode's number),
    // "levelcompchapter" int (pass id), "levelcompnm" int (wave index + 1).
    static void SendLevelEvent(PassLevelMode mode, int32_t passID, int32_t waveIndex);
    // "newbee_guide" with "step" = the member name; nothing for 0 or an id without a member.
    static void SendGuideEvent(int32_t step);
    // "ratings_guide": mode 0 {"show_ratingsguide": "show_ratingsguide_succ"},
    // modes 1 .. 3 {"action": the member name}; any other mode sends nothing.
    static void SendRatingsGuide(int32_t mode);
};

}  // namespace Quarn::Channel::Analytics
