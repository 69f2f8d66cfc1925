// The clock. The frame loop advances it once per frame; inside fixed steps
// deltaTime() reads the fixed step length. Scaled values follow timeScale
// (0 stops them); unscaled ones do not. Every wait "in real seconds" (routines,
// tasks, delayed calls) counts unscaled time, so headless runs are deterministic.
#pragma once

#include <cstdint>

namespace engine {

namespace detail {
struct TimeState {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    double realtime = 0.0;
    double accumulator = 0.0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};
inline TimeState g_time{};
}  // namespace detail

class Time {
public:
    static float deltaTime() { return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime; }
    static float unscaledDeltaTime() { return s.unscaledDeltaTime; }
    static float time() { return static_cast<float>(s.inFixedStep ? s.fixedTime : s.time); }
    static double timeAsDouble() { return s.inFixedStep ? s.fixedTime : s.time; }
    static float unscaledTime() { return static_cast<float>(s.unscaledTime); }
    static double unscaledTimeAsDouble() { return s.unscaledTime; }
    static float fixedTime() { return static_cast<float>(s.fixedTime); }
    static float fixedDeltaTime() { return s.fixedDeltaTime; }
    static void SetFixedDeltaTime(float seconds);
    static float timeScale() { return s.timeScale; }
    // Negative and non-finite values are refused (logged) and leave the scale unchanged.
    static void SetTimeScale(float scale);
    // Largest frame delta the clock accepts; longer frames are clamped (default 1/3 s).
    static float maximumDeltaTime() { return s.maximumDeltaTime; }
    static void SetMaximumDeltaTime(float seconds);
    static int64_t frameCount() { return s.frameCount; }
    // Real seconds since start: from the frame driver's clock (wall clock with a
    // window, the sum of stepped deltas headless).
    static float realtimeSinceStartup() { return static_cast<float>(s.realtime); }
    static double realtimeSinceStartupAsDouble() { return s.realtime; }
    static bool inFixedTimeStep() { return s.inFixedStep; }

    // Frame loop only.
    static void BeginFrame(float unscaledDelta, double realtime);
    static void BeginFixedStep();
    static void EndFixedStep();
    static double& fixedAccumulator() { return s.accumulator; }
    static void ResetForTests();

private:
    static inline detail::TimeState& s = detail::g_time;
};

}  // namespace engine
