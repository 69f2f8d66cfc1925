/*
 * Puts two questions to a configured HTTPS server, one after the other: whether the build is in
 * test mode, then which user group applies. InitIsTest asks the first and stores the answer in
 * PublisherTestMode and the SDK bridge. RequestTelvaneUserGroupConfig waits frame by frame for
 * that answer, because the test flag decides which app id it sends. Both build their address with
 * ServerUrl, read the reply with ReadData and take attempts and time-outs from the shared
 * Settings. A missing host, a failed request or an unusable reply still leaves a value behind, so
 * the waiting side goes on.
 */
#include "services/publisher/TelvaneUtil.h"
#include "services/publisher/SideBars.h"

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "foundation/EngineBridge.h"
#include "foundation/LogSystem.h"
#include "foundation/WebRequestUtil.h"
#include "framework/events/EventModule.h"
#include "framework/platform/AdAdapters.h"
#include "framework/platform/ChannelConfig.h"

namespace Quarn::Telvane {
namespace {

using Quarn::Channel::ChannelConfig;
using Quarn::Channel::E_PlatformType;

// The publisher's app ids by channel name: the editor channel and one entry
// per mini-game channel build.
const std::map<std::string, std::string>& IsTestAppIds() {
    static const std::map<std::string, std::string> ids = {
        {"editor", "gd_editor"}, {"byte", "gd_bytedance"}, {"wechat", "gd_wechat"}, {"kuaishou", "gd_kuaishou"}};
    return ids;
}

// Two per channel: the first while in test mode, the second otherwise.
const std::map<std::string, std::pair<std::string, std::string>>& UserGroupAppIds() {
    static const std::map<std::string, std::pair<std::string, std::string>> ids = {
        {"editor", {"gd_editor_ug_test", "gd_editor_ug"}},
        {"byte", {"gd_bytedance_ug_test", "gd_bytedance_ug"}},
        {"wechat", {"gd_wechat_ug_test", "gd_wechat_ug"}},
        {"kuaishou", {"gd_kuaishou_ug_test", "gd_kuaishou_ug"}}};
    return ids;
}

// A reply as the log shows it: at most 200 characters.
std::string ReplyForLog(const std::string& reply) { return reply.size() > 200 ? reply.substr(0, 200) + "..." : reply; }

void Console(const std::string& text) { Quarn::Bridge::ConsoleWrite(Quarn::Bridge::ConsoleEntry::Plain, text); }

// Read afresh for each request, so a change to Settings or to the channel configuration applies
// from the next request on.
Quarn::Engine::WebRequestUtil::GetOptions Options() {
    Quarn::Engine::WebRequestUtil::GetOptions o;
    o.timeoutMs = TelvaneUtil::Settings().timeoutMs;
    o.caFile = ChannelConfig::Instance()->telvane.caFile;
    return o;
}

}  // namespace

TelvaneUtil::RequestSettings& TelvaneUtil::Settings() {
    static RequestSettings s;
    return s;
}

// The group is put back to NotInit as well, since it is a static that would otherwise carry one
// test's answer into the next.
void TelvaneUtil::ResetForTests() {
    PublisherTestMode::Reset();
    Settings() = RequestSettings{};
    TelvaneLoading::UserGroupMode = E_UserGroupMode::NotInit;
}

std::string TelvaneUtil::PlatformKey() {
    // Other platforms give an empty key. InitIsTest still sends its request with it, while the
    // user-group request stops there and takes Only0.
    switch (ChannelConfig::Instance()->platformType) {
        case E_PlatformType::Editor:
        case E_PlatformType::Byte: return "h5_bytedance";
        case E_PlatformType::WeChat: return "h5_wechat";
        case E_PlatformType::KuaiShou: return "h5_kuaikan";
        default: return "";
    }
}

std::string TelvaneUtil::IsTestAppId() {
    auto it = IsTestAppIds().find(ChannelConfig::Instance()->channel);
    return it == IsTestAppIds().end() ? std::string() : it->second;
}

std::string TelvaneUtil::UserGroupAppId() {
    auto it = UserGroupAppIds().find(ChannelConfig::Instance()->channel);
    if (it == UserGroupAppIds().end()) return "";
    // The choice is made at the moment of the call, so the test-mode answer must be in before this
    // is asked; earlier, the pair's second id could be sent for a build that turns out to be in
    // test mode.
    return PublisherTestMode::IsTest() ? it->second.first : it->second.second;
}

std::string TelvaneUtil::ServerUrl(const std::string& path, const std::string& query) {
    const auto& server = ChannelConfig::Instance()->telvane;
    if (server.host.empty()) return "";
    return "https://" + server.host + ":" + std::to_string(server.port) + path + (query.empty() ? "" : "?" + query);
}

int TelvaneUtil::ReadData(const std::string& reply) {
    // The false argument turns parse exceptions off; bad text comes back as a discarded value,
    // which the next check turns into this function's own error.
    nlohmann::json j = nlohmann::json::parse(reply, nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("the reply is not JSON");
    if (!j.is_object()) throw std::runtime_error("the reply is not a JSON object");
    auto it = j.find("data");
    if (it == j.end()) throw std::runtime_error("the reply has no member \"data\"");
    // Strict on the type: 1 passes, while "1", 1.0 and true throw.
    if (!it->is_number_integer()) throw std::runtime_error("the member \"data\" is not an int");
    const auto v = it->get<int64_t>();
    // Checked in 64 bits before the narrowing cast, so 2147483648 throws instead of wrapping to a
    // negative int.
    if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("the member \"data\" is out of range");
    return static_cast<int>(v);
}

void TelvaneUtil::InitIsTest() {
    const ChannelConfig* config = ChannelConfig::Instance();
    const std::string query = Quarn::Engine::WebRequestUtil::DictToQuery(
        std::vector<std::pair<std::string, std::string>>{
            {"appId", IsTestAppId()}, {"platform", PlatformKey()}, {"version", std::to_string(config->version)}});
    const std::string url = ServerUrl(config->telvane.isTestPath, query);
    if (url.empty()) {
        // No server configured: nothing is sent and the build is not in test mode.
        PublisherTestMode::Set(false);
        Quarn::Channel::OsprindleSdkBridge::Shared().testMode = false;
        LogUtil::Info("RequestTelvaneIsTestConfig skipped: no configuration server");
        return;
    }
    const RequestSettings& s = Settings();
    Quarn::Engine::WebRequestUtil::RequestGet(
        url,
        [](const std::string& reply) {
            LogUtil::Info("RequestTelvaneIsTestConfig " + ReplyForLog(reply));
            // Starts from the present value, so a reply that cannot be read leaves the mode as it
            // was. A readable one decides it: 1 is test mode, 0 or 2 is not.
            bool isTest = PublisherTestMode::IsTest();
            try {
                isTest = ReadData(reply) == 1;
            } catch (const std::exception& e) {
                LogUtil::Info("RequestTelvaneIsTestConfig result not match");
                Console(std::string("RequestTelvaneIsTestConfig result not match: ") + e.what());
            }
            // Placed after the catch so that a bad reply also marks the mode as known; without
            // this the user-group request would wait without end. The bridge holds its own copy of
            // the flag and has to be set along with it.
            PublisherTestMode::Set(isTest);
            Quarn::Channel::OsprindleSdkBridge::Shared().testMode = isTest;
        },
        [] {
            // Setting the mode to its own value looks idle, but it is what marks the request as
            // ended after the last attempt fails.
            PublisherTestMode::Set(PublisherTestMode::IsTest());
            Quarn::Channel::OsprindleSdkBridge::Shared().testMode = PublisherTestMode::IsTest();
            LogUtil::Info("RequestTelvaneIsTestConfig Fail");
        },
        s.maxCount, s.interval, Options());
}

E_UserGroupMode TelvaneLoading::UserGroupFromData(int data) {
    // Indexed by the reply's number less one, which is not the enum's own value: 4 gives
    // byNumber[3], Only3, whose value is 8. 0 and 8 fall outside and give Only2.
    static const E_UserGroupMode byNumber[] = {E_UserGroupMode::Random013, E_UserGroupMode::Only0,
                                               E_UserGroupMode::Only1,     E_UserGroupMode::Only3,
                                               E_UserGroupMode::Random01,  E_UserGroupMode::Random03,
                                               E_UserGroupMode::Random13};
    return data >= 1 && data <= 7 ? byNumber[data - 1] : E_UserGroupMode::Only2;
}

// Needs InitIsTest to be called at some point, since the loop below has no time limit of its own.
engine::Task<void> TelvaneLoading::RequestTelvaneUserGroupConfig() {
    while (!PublisherTestMode::Known()) co_await engine::NextFrame();
    LogUtil::Info("RequestTelvaneUserGroupConfig start");
    const std::string appId = TelvaneUtil::UserGroupAppId();
    const std::string platform = TelvaneUtil::PlatformKey();
    if (appId.empty() || platform.empty()) {
        // A channel or platform without an id gets Only0, unlike a missing server or a failed
        // request, which give Only2.
        UserGroupMode = E_UserGroupMode::Only0;
        co_return;
    }
    const ChannelConfig* config = ChannelConfig::Instance();
    const std::string url = TelvaneUtil::ServerUrl(
        config->telvane.userGroupPath,
        Quarn::Engine::WebRequestUtil::DictToQuery(
            std::vector<std::pair<std::string, std::string>>{{"appId", appId}, {"platform", platform}}));
    if (url.empty()) {
        // No server configured: the fallback group, nothing sent.
        UserGroupMode = E_UserGroupMode::Only2;
        LogUtil::Info("RequestTelvaneUserGroupConfig skipped: no configuration server");
        co_return;
    }
    // Turns the callbacks into something to await. Each callback holds a copy of it, and a result
    // set on a copy completes the task awaited at the end.
    engine::TaskCompletionSource<bool> done;
    const TelvaneUtil::RequestSettings& s = TelvaneUtil::Settings();
    Quarn::Engine::WebRequestUtil::RequestGet(
        url,
        [done](const std::string& reply) mutable {
            LogUtil::Info("RequestTelvaneUserGroupConfig " + ReplyForLog(reply));
            try {
                UserGroupMode = UserGroupFromData(TelvaneUtil::ReadData(reply));
            } catch (const std::exception& e) {
                UserGroupMode = E_UserGroupMode::Only2;
                LogUtil::Info("RequestTelvaneUserGroupConfig result not match");
                Console(std::string("RequestTelvaneUserGroupConfig result not match: ") + e.what());
            }
            // Set after UserGroupMode is written on either branch, so whoever resumes finds the
            // group in place. The bool itself is not read.
            done.SetResult(true);
        },
        [done]() mutable {
            UserGroupMode = E_UserGroupMode::Only2;
            LogUtil::Info("RequestTelvaneUserGroupConfig Fail");
            done.SetResult(false);
        },
        s.maxCount, s.interval, Options());
    co_await done.task();
}

void TelvaneStart::Start() {
    // Keeps a repeated Start from adding a second listener. The copy constructor does not carry
    // the flag over, so a cloned component registers for itself.
    if (m_listening) return;
    m_listening = true;
    EventModule::AddListener<E_GameEvent::OpenPage, &TelvaneStart::OnStartPageOpen>(this);
}

void TelvaneStart::OnDestroy() {
    if (!m_listening) return;
    m_listening = false;
    // The listener is bound to this object; left in place, the next opened page would call into a
    // destroyed component.
    EventModule::RemoveListener<E_GameEvent::OpenPage, &TelvaneStart::OnStartPageOpen>(this);
}

void TelvaneStart::OnStartPageOpen(E_UIPageType) {}

void TelvaneStartup::RegisterComponents() {
    engine::RegisterComponentType<TelvaneLoading>("TelvaneLoading");
    engine::RegisterComponentType<TelvaneStart>("TelvaneStart");
    SideBarStartup::RegisterComponents();
}

}  // namespace Quarn::Telvane
