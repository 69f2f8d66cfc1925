// The frame driver: runs Engine::Tick at the target frame rate (60 by
// default) with an SDL2 window, or headless with a fixed delta and no window.
// With a window: mouse and touch events become Input pointers (logical pixels,
// origin bottom-left), closing the window quits, Escape quits after the frame
// unless the frame took it (Input::UseKeyDown: a focused text field), the
// platform's text input follows Input::textInputActive, focus and
// minimise/restore become Application focus and pause notifications.
// Headless is chosen when asked, when there is no DISPLAY / WAYLAND_DISPLAY,
// or when SDL's video cannot start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

struct AppOptions {
    std::string title = "Gear Defence";
    int logicalWidth = 540;   // portrait 9:16
    int logicalHeight = 960;
    bool headless = false;
    int64_t frames = -1;          // stop after this many frames; -1 runs until quit
    float headlessDelta = 1.0f / 60.0f;
    // In a window too, each frame advances the game by headlessDelta and does
    // not wait for the clock: a scripted run plays frame for frame as headless.
    bool fixedStep = false;
    // With fixedStep in a window: called before each frame with whether that
    // frame is shown (at most ten a second of real time, so slow drawing does
    // not hold a scripted run back); the drawing side skips the others.
    std::function<void(bool shown)> onFramePacing;
};

class App {
public:
    // Opens the window (or goes headless), then calls `onStarted` once (load the
    // first scene there), then runs frames until Application::Quit, window close,
    // an Escape press nothing took (headless too, from queued input) or the
    // frame limit. Sends the quit notification, destroys every object and
    // closes the window. Returns the process exit code (0 on a clean end).
    static int Run(const AppOptions& options, const std::function<void()>& onStarted = {});
    static bool IsHeadless();
    static bool IsRunning();
    static int64_t framesRun();
};

// Steps frames with a given delta, no window and no waiting (tests, benchmarks, --headless).
class HeadlessDriver {
public:
    explicit HeadlessDriver(float delta = 1.0f / 60.0f) : m_delta(delta) {}
    void Step(int frames = 1);
    // Steps whole frames until at least `seconds` of unscaled time have passed.
    void StepSeconds(float seconds);
    float delta() const { return m_delta; }
    void SetDelta(float delta) { m_delta = delta; }
    int64_t framesRun() const { return m_frames; }
    double realtime() const { return m_realtime; }

private:
    float m_delta;
    int64_t m_frames = 0;
    double m_realtime = 0.0;
};

}  // namespace engine
