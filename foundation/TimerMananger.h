// Keyed timers on a manager with its own clock. Timers are queued by due
// time in a PriorityQueue and fire when the owner advances the clock. A timer
// with an interval of zero or less fires at most once per advance.
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Action.h"
#include "foundation/PriorityQueue.h"

namespace Quarn {

template <class T, class Hash = std::hash<T>>
class TimerMananger {
public:
    struct TimerParam {
        TimerParam() = default;
        TimerParam(T key_, Action action_, float interval_, int loop_)
            : key(std::move(key_)), action(std::move(action_)), interval(interval_), loop(loop_) {}
        T key{};
        Action action;
        float interval = 0.0f;  // seconds of the manager's clock
        int loop = 1;           // 1 once, n > 1 n times, 0 or less until stopped
    };

    TimerMananger() = default;
    virtual ~TimerMananger() = default;

    float Time() const { return time; }
    // Sets the clock and fires every due timer.
    void Time(float value) {
        time = value;
        Fire();
    }
    // Moves the clock on by a delta and fires every due timer.
    void RunTime(float delta) {
        time += delta;
        Fire();
    }

    // Queues the timer, due at Time + interval; false when its key is queued.
    bool AddTimer(const TimerParam& timer) {
        if (IsQueued(timer.key)) return false;
        return m_quene.TryAdd(time + timer.interval, timer.key, timer);
    }
    bool AddTimer(T key, Action action, float interval, int loop) {
        return AddTimer(TimerParam(std::move(key), std::move(action), interval, loop));
    }

    void StopTimer(const T& key) {
        m_quene.Remove(key);
        m_deferred.erase(key);
    }

    bool IsQueued(const T& key) const { return m_quene.Contains(key) || m_deferred.count(key) != 0; }
    int Count() const { return m_quene.Count() + static_cast<int>(m_deferred.size()); }

private:
    // A live timer has an action bound to an object.
    static bool IsLive(const Action& a) { return static_cast<bool>(a) && a.Target() != nullptr; }

    void Fire() {
        // Repeats of non-positive intervals wait here until the advance ends,
        // so they fire once per advance however small the interval.
        struct Flush {
            TimerMananger* self;
            ~Flush() { self->FlushDeferred(); }
        } flush{this};
        while (m_quene.Count() > 0) {
            auto* top = m_quene.Peek();
            if (top->priority > time) break;
            auto item = m_quene.Pop();
            TimerParam param = std::move(item->value);
            const bool live = IsLive(param.action);
            if (live && param.loop != 1) {
                TimerParam repeat = param;
                if (repeat.loop > 0) --repeat.loop;
                if (repeat.interval > 0.0f) {
                    m_quene.TryAdd(repeat.interval + time, repeat.key, repeat);
                } else {
                    m_deferred.emplace(repeat.key, repeat);
                    m_deferredOrder.push_back(repeat.key);
                }
            }
            if (live) param.action();
        }
    }

    void FlushDeferred() {
        std::vector<T> order;
        order.swap(m_deferredOrder);
        for (const T& key : order) {
            auto it = m_deferred.find(key);
            if (it == m_deferred.end()) continue;  // stopped meanwhile
            TimerParam p = std::move(it->second);
            m_deferred.erase(it);
            m_quene.TryAdd(time + p.interval, p.key, p);
        }
    }

    float time = 0.0f;
    PriorityQueue<T, TimerParam, Hash> m_quene{0};
    std::unordered_map<T, TimerParam, Hash> m_deferred;
    std::vector<T> m_deferredOrder;
};

// Timers keyed by their own callback.
class ActionTimerMananger : public TimerMananger<Action> {
public:
    using TimerMananger<Action>::AddTimer;
    bool AddTimer(const Action& action, float interval, int loop) { return AddTimer(action, action, interval, loop); }
};

}  // namespace Quarn
