#include "framework/core/AnalyticsDoor.h"
#include "script/PageHandlers.h"

namespace {
std::string& LastTelvane() {
    static std::string last;
    return last;
}
}  // namespace

std::string TeachReport::TelvaneGuideStep(int32_t guideId) {
    // The publisher's guide-step enumeration (the analytics service's
    // TelvaneGuideStep): the ids are not in the order of their names.
    static const std::pair<int32_t, const char*> kNames[] = {
        {10000, "guide1"},  {10001, "guide2"},  {10002, "guide3"},  {10003, "guide4"},
        {10004, "guide5"},  {10005, "guide6"},  {10014, "guide7"},  {10006, "guide8"},
        {10007, "guide9"},  {10016, "guide10"}, {10015, "guide11"}, {10008, "guide12"},
        {10009, "guide13"}, {10011, "guide14"}, {10012, "guide15"}, {10013, "guide16"},
    };
    for (const auto& [id, name] : kNames)
        if (id == guideId) return name;
    return std::to_string(guideId);
}

void TeachReport::Send(int32_t guideId) {
    auto& analytics = Quarn::Analytics::AnalyticsDoor::Get();
    analytics.ShowTeachEvent(guideId);  // "newbie_guide_start" with guide_step
    analytics.SendGuideEvent(guideId);  // "newbee_guide" for the steps that have a name
    if (guideId == 10010) {
        LastTelvane().clear();
        return;
    }
    LastTelvane() = TelvaneGuideStep(guideId);
    analytics.SendTelvaneEvent("guide", LastTelvane());
}

const std::string& TeachReport::LastTelvaneValue() { return LastTelvane(); }
