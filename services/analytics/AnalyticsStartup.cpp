/*
 * Connects the analytics code to the rest of the program. Calls made through AnalyticsDoor land on
 * one stateless facade object, which forwards them to the static functions of Manager,
 * AnalyticsUtils or AnalyticsHelper. Install picks the sink, opens the door and registers the
 * scene components; ResetForTests closes the door and drops the sink before it clears the state
 * behind them.
 */
#include "services/analytics/AnalyticsStartup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/platform/UserPaths.h"
#include "framework/core/AnalyticsDoor.h"
#include "services/analytics/AnalyticsAdapters.h"
#include "services/analytics/AnalyticsHelper.h"
#include "services/analytics/AnalyticsUtils.h"
#include "services/analytics/Manager.h"

namespace {

using namespace Quarn::Analytics;
using Quarn::Channel::Analytics::AnalyticsUtils;
using Quarn::Channel::Analytics::PassLevelMode;

// What the libraries below reach through the door: the facade itself.
class AnalyticsFacade final : public IAnalyticsService {
public:
    // The value is taken by copy and moved on, so a text parameter is not copied a second time
    // here.
    void AddParam(const std::string& key, ParamValue value) override { Manager::AddParam(key, std::move(value)); }
    void AddCommonParams() override { Manager::AddCommonParams(); }
    void SendCustomEvent(const std::string& eventName) override { Manager::SendCustomEvent(eventName); }
    void UpdatePlayerProerty() override { Manager::UpdatePlayerProerty(); }
    void ShowViewEvent(const std::string& viewName) override { Manager::ShowViewEvent(viewName); }
    void ShowTeachEvent(int32_t guideId) override { Manager::ShowTeachEvent(guideId); }
    void SendSwitchEvent(const std::string& eventName, bool on) override { Manager::SendSwitchEvent(eventName, on); }
    void SendLevelStartEvent() override { Manager::SendLevelStartEvent(); }
    void SendGameFinishEvent(bool success) override { Manager::SendGameFinishEvent(success); }
    void SendPlayerHurtEvent() override { Manager::SendPlayerHurtEvent(); }
    void SendGamePlayGetTower(int32_t towerId, const std::string& getType, int32_t hierarchy, int32_t price) override {
        Manager::SendGamePlayGetTower(towerId, getType, hierarchy, price);
    }
    void SendGamePlayMergeTower(int32_t towerId, const std::string& getType, int32_t hierarchy) override {
        Manager::SendGamePlayMergeTower(towerId, getType, hierarchy);
    }
    void SendGamePlayRecycle(int32_t towerId, int32_t hierarchy, int32_t count) override {
        Manager::SendGamePlayRecycle(towerId, hierarchy, count);
    }
    void SendGamePlayRevive(int32_t reviveCount) override { Manager::SendGamePlayRevive(reviveCount); }
    void SendGamePlayGetCrystal(int32_t count, const std::string& getType) override {
        Manager::SendGamePlayGetCrystal(count, getType);
    }
    void SendTelvaneEvent(const std::string& eventKey, const std::string& eventValue) override {
        Manager::SendTelvaneEvent(eventKey, eventValue);
    }
    void SendTelvaneVideoEvent(const std::string& eventValue) override { Manager::SendTelvaneVideoEvent(eventValue); }
    // The door's interface returns nothing, so the result of the Manager call is dropped on
    // purpose; the same holds for GameDayChange.
    void GameTimeChange(float gameTime) override { (void)Manager::GameTimeChange(gameTime); }
    void GameDayChange(int32_t gameDay) override { (void)Manager::GameDayChange(gameDay); }

    // From here the calls go to AnalyticsUtils instead of Manager, so its events reach both
    // services and do not pick up the common parameters.
    void Init() override { AnalyticsUtils::Init(); }
    void SendLoadingHomeEvent() override { AnalyticsUtils::SendLoadingHomeEvent(); }
    void SendLoadedGameEvent() override { AnalyticsUtils::SendLoadedGameEvent(); }
    // The door passes the mode as a plain integer, and the cast does not check it. An unlisted
    // number is still sent, because SendLevelEvent only writes it out as text.
    void SendLevelEvent(int32_t mode, int32_t passID, int32_t waveIndex) override {
        AnalyticsUtils::SendLevelEvent(static_cast<PassLevelMode>(mode), passID, waveIndex);
    }
    void SendGuideEvent(int32_t step) override { AnalyticsUtils::SendGuideEvent(step); }
    void SendRatingsGuide(int32_t mode) override { AnalyticsUtils::SendRatingsGuide(mode); }

    // Bypasses both Manager and AnalyticsUtils, so registration is recorded for the analytics
    // service alone.
    void SendRegister() override { AnalyticsHelper::SendRegister(); }
};

// The function-local static outlives Install, which matters because the door is given only a raw
// pointer to it.
AnalyticsFacade& Facade() {
    static AnalyticsFacade f;
    return f;
}

}  // namespace

namespace AnalyticsStartup {

void Install(std::shared_ptr<IAnalyticsSink> sink) {
    // Only a null sink gets the default file. No file is touched yet: JsonLinesSink opens it at
    // the first record, so an unwritable folder shows up then and not here.
    if (!sink)
        sink = std::make_shared<JsonLinesSink>(engine::UserPaths::FromEnvironment().StateDir() + "/" +
                                               JsonLinesSink::kFileName);
    // The sink is in place before the door opens, so a call arriving through the door already has
    // somewhere to write. Installing again replaces the sink and keeps the same facade.
    AnalyticsSinks::Use(std::move(sink));
    AnalyticsDoor::Open(&Facade());
    // Registered under their class names, so a component can be looked up by that text; renaming a
    // class must not change the string if existing data refers to it.
    engine::RegisterComponentType<FPSAnalytics>("FPSAnalytics");
    engine::RegisterComponentType<GlimmerlyManager>("GlimmerlyManager");
}

void ResetForTests() {
    // The door is closed first, so nothing can enter through it while the state behind it is being
    // cleared.
    AnalyticsDoor::Open(nullptr);
    AnalyticsSinks::Use(nullptr);
    Manager::ResetForTests();
    AnalyticsHelper::ResetForTests();
    // A newly built adapter starts with needInit set, so a test that expects records must run Init
    // again after this.
    ThinkingDataAdapter::ResetInstance();
    OsprindleDataAdapter::ResetInstance();
    TelvaneAdapter::ResetInstance();
    // This flag is a static member of a component, not part of a singleton instance, so it has to
    // be restored by hand.
    GlimmerlyManager::needInit = true;
}

}  // namespace AnalyticsStartup
