// Two minimal tweens whose time only moves forward and is clamped to
// 0..maxTime. Both constructors apply their start time once more through
// OnUpdate, so a start time t > 0 ends at min(2t, maxTime) and is reported.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace Quarn {

struct SimpleTween {
    float maxTime = 0.0f;
    std::function<void(float)> setter;
    float time = 0.0f;

    SimpleTween(float maxTime_, std::function<void(float)> setter_, float time_)
        : maxTime(maxTime_), setter(std::move(setter_)), time(time_) {
        OnUpdate(time_);
    }

    float Time() const { return time; }

    void OnUpdate(float delta) {
        const float next = std::clamp(time + delta, 0.0f, std::max(maxTime, 0.0f));
        if (next > time) {
            time = next;
            if (setter) setter(time / maxTime);
        }
    }
};

// A tween between two values of a target. A C++ base cannot reach the
// derived OnValueChange while it is being built, so instances are made with
// Make, which applies the start time right after construction.
template <class T1, class T2>
class SimpleTweenT {
public:
    virtual ~SimpleTweenT() = default;

    template <class D, class... A>
    static std::unique_ptr<D> Make(A&&... args) {
        auto d = std::make_unique<D>(std::forward<A>(args)...);
        d->OnUpdate(d->time);
        return d;
    }

    void OnUpdate(float delta) {
        const float next = std::clamp(time + delta, 0.0f, std::max(maxTime, 0.0f));
        if (next > time) {
            time = next;
            OnValueChange(time / maxTime);
        }
    }

    float maxTime = 0.0f;
    std::function<void(float)> setter;
    float time = 0.0f;
    T1 target{};
    T2 start{};
    T2 end{};

protected:
    // Does not store the target, as the library.
    SimpleTweenT(T1 /*target*/, float maxTime_, float time_) : maxTime(maxTime_), time(time_) {}
    virtual void OnValueChange(float t) = 0;
};

}  // namespace Quarn
