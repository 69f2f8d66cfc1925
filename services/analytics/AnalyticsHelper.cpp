/*
 * Keeps property maps in static storage and sends them, along with events, through the
 * ThinkingDataAdapter singleton. Setting a property changes only the local map; nothing leaves
 * until the matching upload call, which sends the whole map again. Events go out at once, and like
 * the uploads they are lost if the adapter has not been initialised.
 */
#include "services/analytics/AnalyticsHelper.h"

#include "foundation/TimeUtil.h"
#include "framework/ui/E_UIPageType.h"
#include "services/analytics/AnalyticsAdapters.h"

namespace Quarn::Analytics {

void AnalyticsHelper::UploadPublicParam() { ThinkingDataAdapter::Instance().SetSuperProperties(publicParams); }
void AnalyticsHelper::UploadUserProperty() { ThinkingDataAdapter::Instance().SetUserProperties(userProperties); }

void AnalyticsHelper::SendCustomEvent(const std::string& eventName, const ParamMap& params) {
    ThinkingDataAdapter::Instance().SendCustomEvent(eventName, params);
}

void AnalyticsHelper::SendRegister() {
    ParamMap once;
    once.Set("register_time", Quarn::DataTimeUtil::Utc8Now());
    ThinkingDataAdapter::Instance().SetUserOnceProperties(once);
    SendCustomEvent("ta_register");
}

void AnalyticsHelper::SendLogin() {
    // Set before the upload so that the upload carries the new time, together with whatever user
    // properties were stored earlier.
    SetUserProperty("last_login_time", Quarn::DataTimeUtil::Utc8Now());
    UploadUserProperty();
    SendCustomEvent("ta_login");
}

// The returned reference points to shared storage in both branches. Fill it and send it before
// asking for another, because the next call empties the same map under the earlier caller.
ParamMap& AnalyticsHelper::NewEventParamsDictionary() {
    if (ThinkingDataAdapter::Instance().trackingEnabled) {
        cacheParams.Clear();
        return cacheParams;
    }
    // Static so that the reference stays valid after the return; the assignment below discards
    // what the previous caller left in it.
    static ParamMap fresh;
    fresh = ParamMap{};
    return fresh;
}

void AnalyticsHelper::SendStage(const char* eventName, const std::string& levelName) {
    ParamMap& params = NewEventParamsDictionary();
    params.Set("stage_id", levelName);
    SendCustomEvent(eventName, params);
}

void AnalyticsHelper::SendStageStart(const std::string& levelName) { SendStage("ta_stage_start", levelName); }
void AnalyticsHelper::SendStageFinish(const std::string& levelName) { SendStage("ta_stage_finish", levelName); }
void AnalyticsHelper::SendStageFail(const std::string& levelName) { SendStage("ta_stage_fail", levelName); }

void AnalyticsHelper::SendShowView(const std::string& viewName) { SendCustomEvent("Show_" + viewName); }
// Resolves the page type to its name and then follows the string overload, so both forms produce
// the same event.
void AnalyticsHelper::SendShowView(E_UIPageType pageEnum) { SendShowView(UIPageTypes::Name(pageEnum)); }

// Clears only this helper's maps; the adapter's own state is reset separately.
void AnalyticsHelper::ResetForTests() {
    publicParams.Clear();
    userProperties.Clear();
    cacheParams.Clear();
}

}  // namespace Quarn::Analytics
