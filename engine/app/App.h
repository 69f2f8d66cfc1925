// The frame driver: runs Engine::Tick at the target frame rate (60 by
// default) with an SDL2 window, or headless with a fixed delta and no window.
// With a window: mouse and touch events become Input pointers (logical pixels,
// origin bottom-left), closing the window quits, Escape after the frame goes
// to the escape handler (by default it quits) unless the frame took it
// (Input::UseKeyDown: a focused text field), the
// platform's text input follows Input::textInputActive, focus and
// minimise/restore become Application focus and pause notifications.
// Headless is chosen when asked, when there is no DISPLAY / WAYLAND_DISPLAY,
// or when SDL's video cannot start; with `windowOrStop` a run that cannot
// open its window ends at once instead (Run returns kNoWindowExitCode).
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
    // A run that was not asked to be headless and has no frame limit needs
    // its window: without one Run says so in one line on stderr and returns
    // kNoWindowExitCode before starting anything.
    bool windowOrStop = false;
};

// Run's exit code when `windowOrStop` was set and no window could be opened.
inline constexpr int kNoWindowExitCode = 6;

class App {
public:
    // Opens the window (or goes headless), then calls `onStarted` once (load the
    // first scene there), then runs frames until Application::Quit, window close,
    // an Escape press nothing took when no escape handler is installed
    // (headless too, from queued input) or the frame limit. Sends the quit notification, destroys every object and
    // closes the window. Returns the process exit code (0 on a clean end).
    static int Run(const AppOptions& options, const std::function<void()>& onStarted = {});
    static bool IsHeadless();
    // Whether a display is named (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER).
    static bool HasDisplay();
    // The line Run writes when it stops for want of a window.
    static const char* NoWindowMessage();
    // What a free Escape press does (one the frame did not take): by default
    // it quits; a handler installed here decides instead (a back key: close
    // the topmost page, ask before quitting). An empty handler restores quitting.
    static void SetEscapeHandler(std::function<void()> handler);
    // Runs the Escape rule once: called by Run after every frame.
    static void HandleEscape();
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
