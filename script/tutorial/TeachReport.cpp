#include "player/ledger/AnalyticsStandIn.h"
#include "script/tutorial/TeachHandlers.h"

namespace {
std::string& LastTelvane() {
    static std::string last;
    return last;
}
}  // namespace

std::string TeachReport::TelvaneGuideStep(int32_t guideId) {
    if (guideId >= 10000 && guideId <= 10010) return "guide" + std::to_string(guideId - 10000 + 1);
    return std::to_string(guideId);
}

void TeachReport::Send(int32_t guideId) {
    AnalyticsManager::AddCommonParams();
    AnalyticsManager::AddParam("guide_step", guideId);
    AnalyticsManager::SendCustomEvent("newbie_guide_start");
    // The named steps also go out as "newbee_guide" with their name.
    if (guideId >= 10000 && guideId <= 10010) {
        AnalyticsManager::AddCommonParams();
        AnalyticsManager::AddParam("guide_step", TelvaneGuideStep(guideId));
        AnalyticsManager::SendCustomEvent("newbee_guide");
    }
    // The publisher's tracking point (TelvaneEvent.Guide) sends nothing in
    // this game; the value it would carry is kept for the console and tests.
    LastTelvane() = guideId == 10010 ? std::string() : TelvaneGuideStep(guideId);
}

const std::string& TeachReport::LastTelvaneValue() { return LastTelvane(); }
