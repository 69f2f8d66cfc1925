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

// The scheduler behind SetTimeOut: runs once per frame on unscaled time.
// STAND-IN for the engine's delayed-call scheduler: the frame loop (or a
// test) calls Update with the unscaled frame time.
class MotionScheduler {
public:
    static MotionScheduler& Instance();
    MotionHandle Schedule(float delay, std::function<void()> onComplete);
    // Cancels a pending call; its callback does not run. False when the
    // handle is not pending.
    bool Cancel(const MotionHandle& handle);
    bool IsPending(const MotionHandle& handle) const;
    // Advances by unscaled seconds and completes every call that is due,
    // in the order they were scheduled. Calls scheduled during an update wait
    // for the next one.
    void Update(float unscaledDelta);
    float Now() const { return now_; }
    int PendingCount() const;
    void ResetForTests();

private:
    struct Entry {
        float due = 0.0f;
        int32_t version = 0;
        bool pending = false;
        std::function<void()> onComplete;
    };
    float now_ = 0.0f;
    int32_t nextVersion_ = 1;
    std::vector<Entry> entries_;
    std::vector<int> order_;  // indexes into entries_, in scheduling order
    std::vector<int> free_;
};

class MotionUtil {
public:
    // Runs `action` once, `delay` unscaled seconds from now.
    static MotionHandle SetTimeOut(std::function<void()> action, float delay);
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
