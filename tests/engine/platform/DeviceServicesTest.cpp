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
