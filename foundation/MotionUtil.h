// One-shot delayed calls on unscaled time: MotionUtil::SetTimeOut and the
// cancellable, re-armable MotionTimer behind Quarn::ITimer, and the
// SimpleMotionSettings<T> record of value-animation settings.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Quarn {

// Handle of a pending delayed call; storageId -1 means nothing is pending.
struct MotionHandle {
    int32_t storageId = -1;
    int32_t index = 0;
    int32_t version = 0;
    bool operator==(const MotionHandle&) const = default;
};

// Delayed calls on the engine's scheduler: they run in the routine phase of a
// frame, on unscaled time, ignoring the time scale.
class MotionUtil {
public:
    // Runs `action` once, `delay` unscaled seconds from now.
    static MotionHandle SetTimeOut(std::function<void()> action, float delay);
    // Cancels a pending call (its action does not run); false when none is pending.
    static bool Cancel(const MotionHandle& handle);
    static bool IsPending(const MotionHandle& handle);
};

class ITimer {
public:
    virtual ~ITimer() = default;
    virtual void TimeOut(float timeOut, std::function<void()> callback) = 0;
    virtual void Stop() = 0;
};

// A one-shot timer: while one call is pending a further TimeOut is ignored.
class MotionTimer : public ITimer {
public:
    MotionTimer() = default;
    ~MotionTimer() override { Stop(); }
    MotionTimer(const MotionTimer&) = delete;
    MotionTimer& operator=(const MotionTimer&) = delete;

    void TimeOut(float timeOut, std::function<void()> callback) override;
    void Stop() override;
    bool IsPending() const { return handler.storageId >= 0; }

private:
    void Complete();
    MotionHandle handler;
    std::function<void()> callback;
};

enum class MotionEase : int32_t { Linear = 0, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, CustomCurve };
enum class MotionDelayType : int32_t { FirstLoop = 0, EveryLoop = 1 };
enum class MotionLoopType : int32_t { Restart = 0, Flip = 1, Incremental = 2, Yoyo = 3 };
enum class MotionSchedulerKind : int32_t { Update = 0, LateUpdate, FixedUpdate, Initialization, TimeUpdate, Manual };

// One key of a custom ease curve.
struct MotionCurveKey {
    float time = 0.0f;
    float value = 0.0f;
    bool operator==(const MotionCurveKey&) const = default;
};

// The settings of one value animation as designer assets store them.
template <class T>
struct SimpleMotionSettings {
    T startValue{};
    T endValue{};
    float duration = 0.0f;
    MotionEase ease = MotionEase::Linear;
    std::vector<MotionCurveKey> customEaseCurve;
    float delay = 0.0f;
    MotionDelayType delayType = MotionDelayType::FirstLoop;
    int loops = 1;
    MotionLoopType loopType = MotionLoopType::Restart;
    bool cancelOnError = false;
    bool skipValuesDuringDelay = true;
    bool immediateBind = true;
    MotionSchedulerKind scheduler = MotionSchedulerKind::Update;

    bool operator==(const SimpleMotionSettings&) const = default;
    SimpleMotionSettings Clone() const { return *this; }
};

}  // namespace Quarn
