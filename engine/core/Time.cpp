// The clock.
#include "engine/core/Time.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

// Advances one shared clock state and checks the settings that drive it. BeginFrame moves the
// frame clocks and fills the accumulator, which each BeginFixedStep draws down by one step.
void Time::SetTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0.0f) {
        Log::Warning("Time scale " + std::to_string(scale) + " refused; it stays " + std::to_string(s.timeScale));
        return;
    }
    s.timeScale = scale;
}

void Time::SetFixedDeltaTime(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0001f) {
        Log::Warning("Fixed step " + std::to_string(seconds) + " refused");
        return;
    }
    s.fixedDeltaTime = seconds;
}

void Time::SetMaximumDeltaTime(float seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0f) return;
    s.maximumDeltaTime = seconds;
}

void Time::BeginFrame(float unscaledDelta, double realtime) {
    if (!std::isfinite(unscaledDelta) || unscaledDelta < 0.0f) unscaledDelta = 0.0f;
    // Real time is taken before the clamp, so it keeps the full length of a long frame. With a
    // negative realtime, a maximum of 0.25 and a scale of 0.5, a delta of 1.0 adds 1.0 here, 0.25
    // to unscaled time and 0.125 to scaled time.
    s.realtime = realtime >= 0.0 ? realtime : s.realtime + unscaledDelta;
    if (unscaledDelta > s.maximumDeltaTime) unscaledDelta = s.maximumDeltaTime;
    s.unscaledDeltaTime = unscaledDelta;
    s.deltaTime = unscaledDelta * s.timeScale;
    s.unscaledTime += unscaledDelta;
    s.time += static_cast<double>(s.deltaTime);
    s.accumulator += static_cast<double>(s.deltaTime);
    ++s.frameCount;
}

void Time::BeginFixedStep() {
    s.inFixedStep = true;
    s.fixedTime += s.fixedDeltaTime;
    // An accumulator of 0.05 with a step of 0.02 holds 0.01 after two steps.
    s.accumulator -= s.fixedDeltaTime;
}

void Time::EndFixedStep() { s.inFixedStep = false; }

void Time::ResetForTests() { s = detail::TimeState{}; }

}  // namespace engine
