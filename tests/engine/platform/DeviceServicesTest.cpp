/*
 * Exercises the desktop side of the platform services: vibration, safe area, store, address
 * opener, device facts and HTTP delivery. Vibration and SafeArea are tested as plain objects, the
 * rest through the PlatformServices singleton. Because that singleton is shared state, its fixture
 * resets the engine before and after each test. LogCapture stands in for observable effects where
 * the desktop backend only logs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/SafeArea.h"
#include "engine/platform/Vibration.h"

namespace engine {
namespace {

TEST(Vibration, DesktopBackendLogsEachStyleAndHonoursDisable) {
    LogCapture log;
    LogVibration vibration;
    vibration.Vibrate(VibrationStyle::Standard);
    vibration.Vibrate(VibrationStyle::Short);
    // Disabling must suppress both the log line and the count: three calls are made, but two lines
    // and a count of 2 are expected.
    vibration.SetEnabled(false);
    vibration.Vibrate(VibrationStyle::Standard);
    std::vector<std::string> lines;
    for (const auto& e : log.entries()) {
        EXPECT_EQ(e.level, LogLevel::Info);
        lines.push_back(e.text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"vibrate: standard", "vibrate: short (40 ms)"}));
    EXPECT_EQ(vibration.playedCount(), 2u);
}

TEST(SafeArea, FixedRectangles) {
    SafeArea area;
    EXPECT_EQ(area.GetSafeArea(), (Rect{0, 0, 1, 1}));
    // The default menu button rectangle has no area, so it covers nothing until one is set.
    EXPECT_EQ(area.GetMenuButtonRect(), (Rect{1, 1, 0, 0}));
    // The negative y must come back unchanged, so values outside 0 to 1 are not clamped.
    area.SetSafeArea({0.0f, -0.05f, 1.0f, 1.0f});
    area.SetMenuButtonRect({0.9f, 0.9f, 0.1f, 0.1f});
    EXPECT_EQ(area.GetSafeArea(), (Rect{0.0f, -0.05f, 1.0f, 1.0f}));
    EXPECT_EQ(area.GetMenuButtonRect(), (Rect{0.9f, 0.9f, 0.1f, 0.1f}));
}

class PlatformServicesTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ResetForTests(); }
    void TearDown() override { engine::ResetForTests(); }
};

TEST_F(PlatformServicesTest, StoreOpensFromSettingsAndResetCloses) {
    test::TempDir dir;
    auto& services = PlatformServices::Instance();
    EXPECT_EQ(services.store(), nullptr);
    ASSERT_TRUE(services.OpenStore({.path = dir / "save.db"}).ok());
    ASSERT_NE(services.store(), nullptr);
    ASSERT_TRUE(services.store()->Set("SettingData", "{}").ok());

    // A failed open leaves no store behind.
    const Status bad = services.OpenStore({.path = dir.path()});
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(services.store(), nullptr);

    ASSERT_TRUE(services.OpenStore({.path = dir / "save.db"}).ok());
    // The value written before the failed open is read from disk again, which shows that closing
    // the store did not lose it.
    EXPECT_EQ(*services.store()->Get("SettingData"), std::optional<std::string>("{}"));

    // The engine's reset takes the platform services with it.
    engine::ResetForTests();
    // Current() has to be checked before Instance(): the former may return null, while the latter
    // returns a reference and so must provide a new object.
    EXPECT_EQ(PlatformServices::Current(), nullptr);
    EXPECT_EQ(PlatformServices::Instance().store(), nullptr);
}

TEST_F(PlatformServicesTest, HeadlessOpenerLogsInsteadOfLaunching) {
    LogCapture log;
    auto& services = PlatformServices::Instance();
    services.SetHeadless(true);
    EXPECT_TRUE(services.urlOpener().Open("https://example.invalid/page").ok());
    EXPECT_FALSE(services.urlOpener().Open("file:///etc/passwd").ok());
    // The refused file address leaves no log entry, so the single entry belongs to the http
    // address.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "open address (not launched): https://example.invalid/page");
}

TEST_F(PlatformServicesTest, DeviceFactsAreReadOnce) {
    auto& services = PlatformServices::Instance();
    const DeviceInfo* first = &services.device();
    // Comparing addresses rather than values shows that the second call returns the same stored
    // object.
    EXPECT_EQ(first, &services.device());
    EXPECT_GE(first->processorCount, 1);
}

TEST_F(PlatformServicesTest, FrameLoopDeliversHttpCompletionsInsideAFrame) {
    test::LoopbackHttpServer server([](const test::ServerRequest&) { return test::ServerReply{200, {}, "pong", 0}; });
    auto& services = PlatformServices::Instance();
    // The HTTP client is registered as an engine system, so the loop below needs only Engine::Tick
    // and never polls the client itself.
    EXPECT_TRUE(Engine::HasSystem(PlatformServices::kHttpSystemName));
    int calls = 0;
    bool inFrame = false;
    std::string body;
    services.http().Get({.url = server.Url("/ping")}, [&](const HttpResponse& r) {
        ++calls;
        inFrame = Engine::InFrame();
        body = r.body;
    });
    // The deadline turns a lost completion into a failed check on calls instead of an endless
    // loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
        Engine::Tick(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the server is a real socket
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(inFrame);
    EXPECT_EQ(body, "pong");
}

}  // namespace
}  // namespace engine
