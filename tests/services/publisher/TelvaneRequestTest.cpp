// The publisher's test-mode and user-group requests against an https server
// on 127.0.0.1 that the test starts, counting the attempts.
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/platform/PlatformServices.h"
#include "framework/events/EventModule.h"
#include "framework/platform/AdAdapters.h"
#include "framework/platform/ChannelConfig.h"
#include "services/publisher/TelvaneUtil.h"
#include "tests/engine/platform/LoopbackHttpServer.h"
#include "tests/engine/platform/LoopbackTls.h"

using Quarn::Channel::ChannelConfig;
using Quarn::Telvane::E_UserGroupMode;
using Quarn::Telvane::TelvaneLoading;
using Quarn::Telvane::TelvaneUtil;
using engine::test::LoopbackHttpServer;
using engine::test::ServerReply;
using engine::test::ServerRequest;

namespace {

// Runs the publisher's requests through the engine's real http path against a local TLS server and
// checks the parsed answer, the number of attempts and the exact request target. The state under
// test is static (test mode, user group, settings, channel config), so SetUp and TearDown reset it
// around each test. A test starts a server, points the config at it with UseServer, starts a
// request and then ticks the engine with RunUntil until the answer is in. The user-group request
// also depends on the test-mode answer, which has to come first.
class TelvaneRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server answers a client that gave up (a time-out) on a closed socket.
        std::signal(SIGPIPE, SIG_IGN);
        engine::ResetForTests();
        EventModule::Reset();
        TelvaneUtil::ResetForTests();
        // Set after the reset, and again wherever a test case resets; the short interval keeps the
        // retries quick.
        TelvaneUtil::Settings().interval = 0.05f;
        tls = std::make_shared<engine::test::TlsIdentity>();
    }
    void TearDown() override {
        ChannelConfig::ResetForTests();
        TelvaneUtil::ResetForTests();
        engine::ResetForTests();
    }
    // The editor channel on the server's port, trusting its certificate.
    void UseServer(const LoopbackHttpServer& server, bool trust = true, int version = 10203) {
        auto c = std::make_shared<ChannelConfig>();
        c->channel = "editor";
        c->version = version;
        c->telvane.host = "127.0.0.1";
        c->telvane.port = server.port();
        // The server's own certificate serves as the authority. Without it the client has no
        // ground to accept the server, which the untrusted-certificate test uses.
        if (trust) c->telvane.caFile = tls->certFile();
        ChannelConfig::SetInstanceForTests(c);
    }
    // Each round gives the engine 0.02 s and sleeps 2 ms of real time, so the default 600 rounds
    // last at least 1.2 s. That covers the slowest case here, three time-outs of 300 ms (0.9 s); a
    // longer time-out needs more frames.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine::Engine::Tick(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more, so a condition met by the last tick still counts.
        return done();
    }
    std::shared_ptr<engine::test::TlsIdentity> tls;
};

// A server reply (status, body, delay) with the test-mode answer and the number of requests
// expected from it.
struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    int delayMs;
    bool isTest;
    int attempts;
};

// Just the number 1 in a successful reply turns test mode on. A reply that arrives but cannot be
// read is final after one attempt, while an error status or a time-out is tried three times. The
// 500 case carries data 1 to show that its body is not used.
TEST_F(TelvaneRequestTest, TestModeRequestOutcomes) {
    const ReplyCase cases[] = {
        {"data 1 is test mode", 200, R"({"data":1})", 0, true, 1},
        {"data 0 is not", 200, R"({"data":0,"msg":"ok"})", 0, false, 1},
        {"data 2 is not", 200, R"({"data":2})", 0, false, 1},
        {"a text is unreadable", 200, R"({"data":"1"})", 0, false, 1},
        {"garbage is unreadable", 200, "<html>oops", 0, false, 1},
        {"a 500 is retried three times", 500, R"({"data":1})", 0, false, 3},
        {"a slow reply times out three times", 200, R"({"data":1})", 1500, false, 3},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is kept in static state, so without this reset the next case would see the
        // one before it. The settings are then put in again.
        TelvaneUtil::ResetForTests();
        TelvaneUtil::Settings().interval = 0.05f;
        TelvaneUtil::Settings().timeoutMs = 300;
        // Atomic because the handler counts while the test thread waits, and declared before the
        // server so that it outlives it.
        std::atomic<int> attempts{0};
        LoopbackHttpServer server(
            [&](const ServerRequest&) {
                ++attempts;
                return ServerReply{c.status, {}, c.body, c.delayMs};
            },
            tls);
        UseServer(server);
        TelvaneUtil::InitIsTest();
        // Starting the request does not block: the answer comes in with later ticks.
        EXPECT_FALSE(TelvaneUtil::TestInited());
        ASSERT_TRUE(RunUntil([] { return TelvaneUtil::TestInited(); }));
        EXPECT_EQ(TelvaneUtil::IsTest(), c.isTest);
        // The publisher platform answers what the server said.
        EXPECT_EQ(Quarn::Channel::OsprindleSdkBridge::Shared().testMode, c.isTest);
        EXPECT_EQ(attempts.load(), c.attempts);
    }
}

TEST_F(TelvaneRequestTest, TheRequestCarriesEscapedValuesAndItsHeader) {
    std::string target, contentType;
    LoopbackHttpServer server(
        [&](const ServerRequest& r) {
            target = r.target;
            contentType = r.Header("Content-Type");
            return ServerReply{200, {}, R"({"data":1})", 0};
        },
        tls);
    UseServer(server);
    ChannelConfig::Instance()->channel = "editor";
    TelvaneUtil::InitIsTest();
    ASSERT_TRUE(RunUntil([] { return TelvaneUtil::TestInited(); }));
    // The channel "editor" gives the app id gd_editor, and the version is UseServer's default.
    EXPECT_EQ(target, "/getPlatformInfo?appId=gd_editor&platform=h5_bytedance&version=10203");
    EXPECT_EQ(contentType, "application/json");

    // A channel outside the table still asks, with an empty app id.
    TelvaneUtil::ResetForTests();
    // Changes the live config in place, so the same server is asked again and the handler
    // overwrites target.
    ChannelConfig::Instance()->channel = "my channel&x=1";
    TelvaneUtil::InitIsTest();
    ASSERT_TRUE(RunUntil([] { return TelvaneUtil::TestInited(); }));
    EXPECT_EQ(target, "/getPlatformInfo?appId=&platform=h5_bytedance&version=10203");
    // ServerUrl joins its parts and leaves the query as given, space included, so values have to
    // be escaped before they reach it.
    EXPECT_EQ(TelvaneUtil::ServerUrl("/p", "a=b c"), "https://127.0.0.1:" + std::to_string(server.port()) + "/p?a=b c");
}

// The handler would answer data 1, so a false result together with a zero count shows that the
// connection ended before any request was handled.
TEST_F(TelvaneRequestTest, AnUntrustedCertificateIsAFailedAttempt) {
    std::atomic<int> answered{0};
    LoopbackHttpServer server(
        [&](const ServerRequest&) {
            ++answered;
            return ServerReply{200, {}, R"({"data":1})", 0};
        },
        tls);
    UseServer(server, /*trust=*/false);
    TelvaneUtil::InitIsTest();
    ASSERT_TRUE(RunUntil([] { return TelvaneUtil::TestInited(); }));
    EXPECT_FALSE(TelvaneUtil::IsTest());
    EXPECT_EQ(answered.load(), 0) << "no request is read over an unverified connection";
}

TEST_F(TelvaneRequestTest, AnEmptyHostSendsNothingAndIsNotTest) {
    auto c = std::make_shared<ChannelConfig>();
    ChannelConfig::SetInstanceForTests(c);
    TelvaneUtil::InitIsTest();
    // True without a single tick: with no host the answer is settled inside InitIsTest.
    EXPECT_TRUE(TelvaneUtil::TestInited());
    EXPECT_FALSE(TelvaneUtil::IsTest());
    EXPECT_EQ(engine::PlatformServices::Instance().http().pending(), 0u);
}

// The number sent is not the number in the mode's name: 2 gives Only0 and 4 gives Only3. Values
// outside 1 to 8, here 0 and -1, give Only2, the same as 8.
TEST_F(TelvaneRequestTest, UserGroupAnswerMap) {
    const std::pair<int, E_UserGroupMode> map[] = {
        {1, E_UserGroupMode::Random013}, {2, E_UserGroupMode::Only0},    {3, E_UserGroupMode::Only1},
        {4, E_UserGroupMode::Only3},     {5, E_UserGroupMode::Random01}, {6, E_UserGroupMode::Random03},
        {7, E_UserGroupMode::Random13},  {8, E_UserGroupMode::Only2},    {0, E_UserGroupMode::Only2},
        {-1, E_UserGroupMode::Only2}};
    for (auto [n, mode] : map) EXPECT_EQ(TelvaneLoading::UserGroupFromData(n), mode) << n;
}

TEST_F(TelvaneRequestTest, UserGroupWaitsForTestModeThenAsksWithTheMatchingAppId) {
    std::vector<std::string> targets;
    std::mutex m;
    LoopbackHttpServer server(
        [&](const ServerRequest& r) {
            // The handler and the test thread share the list, so both take the lock.
            std::lock_guard<std::mutex> lock(m);
            targets.push_back(r.target);
            // Matches on the start of the target. The 2 tells the user-group path from the
            // test-mode path, which has a question mark in that place.
            if (r.target.rfind("/getPlatformInfo2", 0) == 0) return ServerReply{200, {}, R"({"data":4})", 0};
            return ServerReply{200, {}, R"({"data":1})", 0};
        },
        tls);
    UseServer(server);
    // Started before InitIsTest on purpose, so the tick below can show that it holds back.
    auto group = TelvaneLoading::RequestTelvaneUserGroupConfig();
    engine::Engine::Tick(0.02f);
    EXPECT_EQ(TelvaneLoading::UserGroupMode, E_UserGroupMode::NotInit) << "waits for the test-mode answer";
    TelvaneUtil::InitIsTest();
    ASSERT_TRUE(RunUntil([&] { return group.IsCompleted(); }));
    EXPECT_EQ(TelvaneLoading::UserGroupMode, E_UserGroupMode::Only3);
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(targets.size(), 2u);
    // The test-mode answer was 1, hence the _test ending of the app id. It is the second request,
    // after the test-mode one, and carries no version.
    EXPECT_EQ(targets[1], "/getPlatformInfo2?appId=gd_editor_ug_test&platform=h5_bytedance");

    // Unreadable and failed answers fall back to group 2.
    for (int status : {200, 500}) {
        // Cleared so that Only2 must come from this round and not from an earlier answer. Test
        // mode is still settled, so the request goes out without another InitIsTest.
        TelvaneLoading::UserGroupMode = E_UserGroupMode::NotInit;
        LoopbackHttpServer bad([status](const ServerRequest&) { return ServerReply{status, {}, "nope", 0}; }, tls);
        UseServer(bad);
        auto again = TelvaneLoading::RequestTelvaneUserGroupConfig();
        ASSERT_TRUE(RunUntil([&] { return again.IsCompleted(); }));
        EXPECT_EQ(TelvaneLoading::UserGroupMode, E_UserGroupMode::Only2) << status;
    }
}

}  // namespace
