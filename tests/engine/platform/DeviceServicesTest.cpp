#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/PlatformLog.h"
#include "engine/platform/SafeArea.h"
#include "engine/platform/Vibration.h"

namespace engine {
namespace {

TEST(Vibration, DesktopBackendLogsEachStyleAndHonoursDisable) {
    std::vector<std::string> lines;
    SetPlatformLogSink([&](PlatformLogLevel level, std::string_view text) {
        EXPECT_EQ(level, PlatformLogLevel::Info);
        lines.emplace_back(text);
    });
    LogVibration vibration;
    vibration.Vibrate(VibrationStyle::Standard);
    vibration.Vibrate(VibrationStyle::Short);
    vibration.SetEnabled(false);
    vibration.Vibrate(VibrationStyle::Standard);
    SetPlatformLogSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"vibrate: standard", "vibrate: short (40 ms)"}));
    EXPECT_EQ(vibration.playedCount(), 2u);
}

TEST(SafeArea, FixedRectangles) {
    SafeArea area;
    EXPECT_EQ(area.GetSafeArea(), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(area.GetMenuButtonRect(), (Rect{1, 1, 0, 0}));
    area.SetSafeArea({0.0f, -0.05f, 1.0f, 1.0f});
    area.SetMenuButtonRect({0.9f, 0.9f, 0.1f, 0.1f});
    EXPECT_EQ(area.GetSafeArea(), (Rect{0.0f, -0.05f, 1.0f, 1.0f}));
    EXPECT_EQ(area.GetMenuButtonRect(), (Rect{0.9f, 0.9f, 0.1f, 0.1f}));
}

}  // namespace
}  // namespace engine

#include "TempDir.h"
#include "engine/platform/PlatformServices.h"

namespace engine {
namespace {

class PlatformServicesTest : public ::testing::Test {
protected:
    void SetUp() override { PlatformServices::ResetInstance(); }
    void TearDown() override {
        PlatformServices::ResetInstance();
        SetPlatformLogSink({});
    }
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
    EXPECT_EQ(*services.store()->Get("SettingData"), std::optional<std::string>("{}"));
    PlatformServices::ResetInstance();
    EXPECT_EQ(PlatformServices::Instance().store(), nullptr);
}

TEST_F(PlatformServicesTest, HeadlessOpenerLogsInsteadOfLaunching) {
    std::vector<std::string> lines;
    SetPlatformLogSink([&](PlatformLogLevel, std::string_view text) { lines.emplace_back(text); });
    auto& services = PlatformServices::Instance();
    services.SetHeadless(true);
    EXPECT_TRUE(services.urlOpener().Open("https://example.invalid/page").ok());
    EXPECT_FALSE(services.urlOpener().Open("file:///etc/passwd").ok());
    EXPECT_EQ(lines, std::vector<std::string>{"open address (not launched): https://example.invalid/page"});
}

TEST_F(PlatformServicesTest, DeviceFactsAreReadOnce) {
    auto& services = PlatformServices::Instance();
    const DeviceInfo* first = &services.device();
    EXPECT_EQ(first, &services.device());
    EXPECT_GE(first->processorCount, 1);
}

}  // namespace
}  // namespace engine
