// The screen's safe area and the rectangle of a system menu button, in
// screen units normalised to 0..1 (x from the left, y from the bottom).
// Desktop windows have no notch or system buttons, so the backend holds
// fixed rectangles: by default the whole screen and no menu button.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class SafeArea {
public:
    static constexpr Rect kFullScreen{0.0f, 0.0f, 1.0f, 1.0f};
    // An empty rectangle at the top-right corner: no menu button.
    static constexpr Rect kNoMenuButton{1.0f, 1.0f, 0.0f, 0.0f};

    SafeArea() = default;
    constexpr SafeArea(Rect safeArea, Rect menuButton) : safeArea_(safeArea), menuButton_(menuButton) {}

    constexpr Rect GetSafeArea() const { return safeArea_; }
    constexpr Rect GetMenuButtonRect() const { return menuButton_; }
    // Fixed rectangles for a device profile or a test.
    void SetSafeArea(Rect r) { safeArea_ = r; }
    void SetMenuButtonRect(Rect r) { menuButton_ = r; }

private:
    Rect safeArea_ = kFullScreen;
    Rect menuButton_ = kNoMenuButton;
};

}  // namespace engine
