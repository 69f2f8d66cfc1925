// The publisher's configuration requests over HTTPS: whether the build runs
// in the publisher's test mode (TelvaneUtil) and the player's test group
// (TelvaneLoading). Host, port and paths come from the channel configuration;
// an empty host sends nothing and ends the test-mode request at once as "not
// test". Query values are URL-escaped and certificates verified. Every outcome
// ends the request (TestInited); nothing here stops the game. Main thread.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "framework/events/E_GameEvent.h"
#include "framework/platform/PublisherTestMode.h"

namespace Quarn::Telvane {

enum class E_UserGroupMode : int {
    NotInit = 0,
    Only0 = 1,
    Only1 = 2,
    Random01 = 3,
    Only2 = 4,
    Only3 = 8,
    Random03 = 9,
    Random13 = 10,
    Random013 = 11,
};

class TelvaneUtil {
public:
    static bool TestInited() { return PublisherTestMode::Known(); }
    static bool IsTest() { return PublisherTestMode::IsTest(); }

    // "h5_bytedance" (editor and ByteDance), "h5_wechat", "h5_kuaikan", else empty.
    static std::string PlatformKey();
    // The channel's app id for the test-mode request; empty for a channel not in the table.
    static std::string IsTestAppId();
    // The channel's app id for the user-group request: the first of its pair
    // while in test mode, the second otherwise; empty for an unknown channel.
    static std::string UserGroupAppId();

    // Sends the test-mode request and records its outcome.
    static void InitIsTest();

    // "https://host:port/path?query" of the configured server; empty without a host.
    static std::string ServerUrl(const std::string& path, const std::string& query);
    // The int member "data" of a JSON object reply; throws std::runtime_error otherwise.
    static int ReadData(const std::string& reply);

    // Attempts, pause between them (unscaled seconds) and each attempt's time-out.
    struct RequestSettings {
        int maxCount = 3;
        float interval = 3.0f;
        int timeoutMs = 10000;
    };
    static RequestSettings& Settings();
    static void ResetForTests();

private:
    friend class TelvaneLoading;
};

// The scene component that starts the test-mode request and carries the
// user-group request.
class TelvaneLoading : public engine::Component {
public:
    TelvaneLoading() = default;
    TelvaneLoading(const TelvaneLoading& o) : engine::Component(o) {}

    static inline E_UserGroupMode UserGroupMode = E_UserGroupMode::NotInit;

    void Start() override { TelvaneUtil::InitIsTest(); }
    // Waits for the test-mode request to end, then asks for the user group.
    static engine::Task<void> RequestTelvaneUserGroupConfig();
    // The reply's number: 1 .. 7 are Random013, Only0, Only1, Only3, Random01,
    // Random03, Random13; any other number Only2.
    static E_UserGroupMode UserGroupFromData(int data);
    void Init_Byte() {}
    void Init_KuaiShou() {}
};

// Listens to opened pages while it exists; the handler does nothing.
class TelvaneStart : public engine::Component {
public:
    TelvaneStart() = default;
    TelvaneStart(const TelvaneStart& o) : engine::Component(o) {}
    static inline bool first = true;
    void Start() override;
    void OnDestroy() override;
    void OnStartPageOpen(E_UIPageType pageType);

private:
    bool m_listening = false;
};

namespace TelvaneStartup {
void RegisterComponents();
}

}  // namespace Quarn::Telvane
