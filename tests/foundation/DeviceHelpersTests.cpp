// Web request with retries (against a loopback server), the graphics class,
// the throttled sounds, vibration and the delayed-call host.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FoundationTestSupport.h"
#include "engine/core/Time.h"
#include "foundation/AudioUtil.h"
#include "foundation/FoundationServices.h"
#include "foundation/WebRequestUtil.h"
#include "tests/engine/platform/LoopbackHttpServer.h"

using namespace foundation_test;
using Quarn::FoundationServices;
using Quarn::Engine::WebRequestUtil;

namespace {

// Runs the device helpers frame by frame and watches them through replaced service hooks, the
// captured console and counters in callbacks. A test fills the hooks of FoundationServices with
// lambdas over its own locals, calls a helper, then advances engine time with Frame or Frames. The
// web tests use RunUntil instead, which also lets real time pass for the network. Helper state is
// shared between tests, so SetUp resets it and TearDown drops the hooks again.
class DeviceHelpersTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        FoundationServices::ResetForTests();
        AudioUtil::ResetForTests();
        VibrationUtil::ResetForTests();
        Quarn::GPUInfo::ResetForTests();
    }
    void TearDown() override {
        // The hooks refer to locals of the finished test, so they go before the base tears the
        // engine down, when a late call would reach dead variables.
        FoundationServices::ResetForTests();
        EngineFixture::TearDown();
    }
    // Frames of `dt` (with a little wall time for the network) until done.
    bool RunUntil(const std::function<bool()>& done, float dt = 0.05f, int maxFrames = 400) {
        // The condition is tested before each frame and once more on return, so success on the
        // last frame still counts. The defaults allow 400 * 0.05 = 20 s of engine time.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            Frame(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

TEST_F(DeviceHelpersTest, GetRetriesUntilItsAttemptsAreUsed) {
    int successes = 0, fails = 0;
    // Nothing is expected to listen on port 1, so the attempts fail without a server.
    WebRequestUtil::RequestGet("http://127.0.0.1:1/nothing", [&](const std::string&) { ++successes; }, [&] { ++fails; }, 3,
                               0.5f);
    ASSERT_TRUE(RunUntil([&] { return fails > 0; }));
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(fails, 1);
    // Three attempts log three lines: the last failure writes one too, though no request follows
    // it.
    EXPECT_EQ(console.CountContaining("try request get again. url is ::: http://127.0.0.1:1/nothing"), 3u);
    // The failure comes one interval after the third failed attempt: at least 3 intervals in.
    EXPECT_GE(engine::Time::unscaledTime(), 1.5f - 1e-3f);

    int immediate = 0;
    // With no attempts to spend, failure is reported without a Frame having run.
    WebRequestUtil::RequestGet("http://127.0.0.1:1/", nullptr, [&] { ++immediate; }, 0, 1);
    EXPECT_EQ(immediate, 1);  // before the call returns
}

// The retry line shows the address as the HTTP client's messages do: the
// query (which may carry a token) is cut; the request itself keeps it.
TEST_F(DeviceHelpersTest, RetryLineHidesTheQuery) {
    std::atomic<int> calls{0};
    std::string target;
    engine::test::LoopbackHttpServer server([&](const engine::test::ServerRequest& r) {
        target = r.target;
        // The 503 counts as a failed attempt although the server answered, which brings out the
        // one retry line checked below.
        return engine::test::ServerReply{++calls == 1 ? 503 : 200, {}, "ok", 0};
    });
    int successes = 0;
    WebRequestUtil::RequestGet(server.Url("/getPlatformInfo?appId=a1&token=s3cret"),
                               [&](const std::string&) { ++successes; }, nullptr, 3, 0.2f);
    ASSERT_TRUE(RunUntil([&] { return successes > 0; }));
    EXPECT_EQ(target, "/getPlatformInfo?appId=a1&token=s3cret");
    EXPECT_EQ(console.CountContaining("try request get again. url is ::: " + server.Url("/getPlatformInfo?...")), 1u);
    EXPECT_EQ(console.CountContaining("s3cret"), 0u);
}

TEST_F(DeviceHelpersTest, GetSucceedsOnALaterAttempt) {
    std::atomic<int> calls{0};
    engine::test::LoopbackHttpServer server([&](const engine::test::ServerRequest& r) {
        engine::test::ServerReply reply;
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
        reply.status = ++calls == 1 ? 503 : 200;
        reply.body = "{\"data\":1}";
        return reply;
    });
    std::string body;
    int successes = 0, fails = 0;
    WebRequestUtil::RequestGet(server.Url("/getPlatformInfo"), [&](const std::string& b) {
        body = b;
        ++successes;
    }, [&] { ++fails; }, 3, 0.2f);
    // Waits for either outcome, so an unexpected failure ends the wait at once and shows up in the
    // counts.
    ASSERT_TRUE(RunUntil([&] { return successes + fails > 0; }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(fails, 0);
    EXPECT_EQ(body, "{\"data\":1}");
    EXPECT_EQ(calls.load(), 2);
    // Further frames would reveal a retry left running after the success.
    Frames(20);
    EXPECT_EQ(successes, 1);
}

TEST_F(DeviceHelpersTest, QueryTextEscapesItsValues) {
    EXPECT_EQ(WebRequestUtil::DictToQuery(std::vector<std::pair<std::string, std::string>>{}), "");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(WebRequestUtil::DictToQuery(Pairs{{"version", "1.0.3"}, {"appId", "a1"}, {"platform", "2"}}),
              "version=1.0.3&appId=a1&platform=2");  // the given order
    // A std::map iterates by key, so this order is alphabetical and not the one written here.
    EXPECT_EQ(WebRequestUtil::DictToQuery(std::map<std::string, std::string>{{"platform", "2"}, {"appId", "a1"}, {"version", "1.0.3"}}),
              "appId=a1&platform=2&version=1.0.3");
    // Escaping works on UTF-8 bytes, so é becomes two escapes; a space becomes %20, not a plus
    // sign.
    EXPECT_EQ(WebRequestUtil::DictToQuery(Pairs{{"q", "a b&c=d/é"}}), "q=a%20b%26c%3Dd%2F%C3%A9");
}

TEST_F(DeviceHelpersTest, GraphicsClassFromTheTable) {
    auto& s = FoundationServices::Instance();
    // The key is built from both numbers in upper-case hex without padding: 4318 is 10DE and 7
    // stays 7, giving "10DE:7".
    s.gpuIds = [] { return std::pair<int32_t, int32_t>{4318, 7}; };
    std::string asked;
    s.gpuTableHasKey = [&](const std::string& key) {
        asked = key;
        return key == "10DE:7";
    };
    Quarn::GPUInfo::Refresh();
    EXPECT_EQ(asked, "10DE:7");
    EXPECT_EQ(Quarn::GPUInfo::performance(), Quarn::GPUInfo::Performance::High);
    auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "gpu vendor id ::: 10DE");
    EXPECT_EQ(lines[1].text, "gpu device id ::: 7");
    EXPECT_EQ(lines[2].text, "gpu info id ::: 10DE:7");
    EXPECT_EQ(lines[3].text, "enable high quality ::: True");
    console.Clear();
    // A negative id is printed as its unsigned 32-bit pattern, so -1 becomes FFFFFFFF. The table
    // hook does not know that key, which gives Low.
    s.gpuIds = [] { return std::pair<int32_t, int32_t>{-1, 0x1B80}; };
    Quarn::GPUInfo::Refresh();
    EXPECT_EQ(asked, "FFFFFFFF:1B80");
    EXPECT_EQ(Quarn::GPUInfo::performance(), Quarn::GPUInfo::Performance::Low);
    EXPECT_EQ(console.Lines().back().text, "enable high quality ::: False");
}

TEST_F(DeviceHelpersTest, OneShotsAreThrottledPerPathOnRealTime) {
    std::vector<std::string> played;
    FoundationServices::Instance().playOneShot = [&](const std::string& c) { played.push_back(c); };
    Frames(10, 0.05f);  // half a second since start
    AudioUtil::PlayOneShot("ui/click", 0.15f);
    Frame(0.05f);
    AudioUtil::PlayOneShot("ui/click", 0.15f);  // 0.05 s later: dropped
    AudioUtil::PlayOneShot("ui/open", 0.15f);   // another path plays
    Frame(0.1f);
    AudioUtil::PlayOneShot("ui/click", 0.15f);  // exactly 0.15 s after: accepted
    // An empty path plays nothing, even with no interval to hold it back.
    AudioUtil::PlayOneShot("", 0);
    engine::Time::SetTimeScale(0.0f);  // the throttle ignores the time scale
    Frame(0.2f);
    AudioUtil::PlayOneShot("ui/click", 0.15f);
    AudioUtil::PlayOneShot("ui/click", 0.0f);  // no interval: always plays
    // In order: the first click, the other path, the click at 0.15 s, the one under time scale 0
    // and the one without an interval. The click at 0.05 s and the empty path are missing.
    EXPECT_EQ(played, (std::vector<std::string>{"ui/click", "ui/open", "ui/click", "ui/click", "ui/click"}));
}

TEST_F(DeviceHelpersTest, SoundsById) {
    auto& s = FoundationServices::Instance();
    std::vector<std::string> played, stopped, music;
    s.playOneShot = [&](const std::string& c) { played.push_back(c); };
    s.stopSound = [&](const std::string& c) { stopped.push_back(c); };
    // std::to_string gives six decimals, so 0.7 arrives as "0.700000" and is cut to "0.7".
    s.changeBgm = [&](const std::string& c, float v) { music.push_back(c + "@" + std::to_string(v).substr(0, 3)); };
    s.audioResPath = [](const std::string& id) -> std::optional<std::string> {
        if (id == "20004") return "sfx/hit";
        if (id == "bgm") return "music/battle";
        return std::nullopt;
    };
    bool ready = false;
    s.tablesReady = [&] { return ready; };
    AudioUtil::PlaySoundWithId("20004", 0);
    AudioUtil::PlaySoundWithId("404", 0);  // before the tables: dropped silently
    Flush();
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(console.Count(), 0u);
    ready = true;
    AudioUtil::PlaySoundWithId("20004", 0);
    AudioUtil::PlaySoundWithId("", 0);
    AudioUtil::PlaySoundWithId("404", 0);
    AudioUtil::StopSoundWithId("20004");
    // No volume is passed, so the 0.7 expected below is the default.
    AudioUtil::PlayBGMWithId("bgm");
    Flush();
    EXPECT_EQ(played, (std::vector<std::string>{"sfx/hit"}));
    EXPECT_EQ(stopped, (std::vector<std::string>{"sfx/hit"}));
    EXPECT_EQ(music, (std::vector<std::string>{"music/battle@0.7"}));
    // One message for two calls with this id, since the call before the tables were ready stayed
    // silent.
    EXPECT_EQ(console.CountContaining("音效配置不存在：id=404"), 1u);
}

TEST_F(DeviceHelpersTest, VibrationHonoursTheSettingAndItsLimits) {
    auto& s = FoundationServices::Instance();
    std::vector<bool> pulses;
    s.vibrate = [&](bool isLong) { pulses.push_back(isLong); };
    // The hook reads this variable at each call, so the assignments below take effect at once. An
    // empty setting lets the pulse through and false blocks it, which leaves the first, long pulse
    // and the last, short one.
    std::optional<bool> setting;  // records not loaded yet
    s.enableVibrate = [&] { return setting; };
    VibrationUtil::Vibrate(true);
    setting = false;
    VibrationUtil::Vibrate(true);
    setting = true;
    VibrationUtil::Vibrate(false);
    EXPECT_EQ(pulses, (std::vector<bool>{true, false}));

    pulses.clear();
    Frames(60, 0.02f);  // 1.2 s of game time
    VibrationUtil::VibrateInterval(true, 1);
    Frames(25, 0.02f);
    VibrationUtil::VibrateInterval(true, 1);  // 0.5 s later: refused
    Frames(25, 0.02f);
    // 1.0 s after the accepted pulse but 0.5 s after the refused one: it passes because a refused
    // call does not restart the interval.
    VibrationUtil::VibrateInterval(true, 1);
    EXPECT_EQ(pulses.size(), 2u);

    pulses.clear();
    VibrationUtil::DoubleVibrate(0.35f);
    EXPECT_EQ(pulses.size(), 1u);
    engine::Time::SetTimeScale(0.0f);  // unscaled time
    Frames(25, 0.02f);
    // The first short pulse came within the call. The second is due 0.35 s later, inside the 25 *
    // 0.02 = 0.5 s run here.
    EXPECT_EQ(pulses, (std::vector<bool>{false, false}));

    s.vibrate = nullptr;  // no service: nothing happens
    VibrationUtil::Vibrate(true);
}

TEST_F(DeviceHelpersTest, DelayedCallsOnRealOrScaledTimeAndDroppedAtLevelEnd) {
    GameCouroutine* host = GameCouroutine::Instance();
    int real = 0, scaled = 0, dropped = 0;
    engine::Time::SetTimeScale(0.0f);
    // The last argument selects real time. 110 frames of 0.02 s make 2.2 s, enough for a delay of
    // 2, but game time stands still at scale 0.
    host->DelayDo(2, [&] { ++real; }, true);
    host->DelayDo(2, [&] { ++scaled; }, false);
    Frames(110, 0.02f);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);  // time scale 0 holds it
    engine::Time::SetTimeScale(1.0f);
    Frames(110, 0.02f);
    EXPECT_EQ(scaled, 1);

    host->DelayDo(1, [&] { ++dropped; }, false);
    // The same kind of delay, started directly as a coroutine on the host, to show that the level
    // end drops it just like the DelayDo call above.
    host->StartCoroutine(GameCouroutine::IEnum_DelayDo(1, [&] { ++dropped; }, true));
    Frames(10);
    Quarn::LevelEndEvent::BroadCast(true);
    Frames(100);
    EXPECT_EQ(dropped, 0);
    host->DelayDo(0.1f, nullptr, false);  // no callback: fine
    Frames(10);
    host->gameObject()->SetActive(false);
    // The host listens for the level end while active; a subscription left behind would keep the
    // count above zero.
    EXPECT_EQ(Quarn::LevelEndEvent::ListenerCount(), 0u);  // unsubscribed on disable
}

}  // namespace
