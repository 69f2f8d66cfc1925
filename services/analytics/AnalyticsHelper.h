// The static helper over the analytics service's adapter: super and user
// properties, custom events, registration, login, stages and page views.
// Everything here goes to the analytics service only.
#pragma once

#include <string>

#include "framework/events/E_GameEvent.h"
#include "services/analytics/AnalyticsRecord.h"

namespace Quarn::Analytics {

class AnalyticsHelper {
public:
    static void SetPublicParam(const std::string& key, ParamValue value) { publicParams.Set(key, std::move(value)); }
    static void UploadPublicParam();
    // Entries are overwritten, never removed.
    static void SetUserProperty(const std::string& key, ParamValue value) { userProperties.Set(key, std::move(value)); }
    static void UploadUserProperty();
    static void SendCustomEvent(const std::string& eventName, const ParamMap& params = {});

    // Once-only "register_time" (the UTC+8 clock's now), then "ta_register".
    static void SendRegister();
    // User property "last_login_time" (UTC+8 now), uploaded, then "ta_login".
    static void SendLogin();
    // "ta_stage_start", "ta_stage_finish", "ta_stage_fail" with {"stage_id": levelName}.
    static void SendStageStart(const std::string& levelName);
    static void SendStageFinish(const std::string& levelName);
    static void SendStageFail(const std::string& levelName);
    // "Show_" + the view's name, without parameters.
    static void SendShowView(const std::string& viewName);
    static void SendShowView(E_UIPageType pageEnum);

    // The scratch map (emptied) while the SDK tracks, else a new map.
    static ParamMap& NewEventParamsDictionary();

    static inline ParamMap publicParams;
    static inline ParamMap userProperties;
    static inline ParamMap cacheParams;

    static void ResetForTests();

private:
    static void SendStage(const char* eventName, const std::string& levelName);
};

}  // namespace Quarn::Analytics
