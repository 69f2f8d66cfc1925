// STAND-IN for the foundation library's time utilities and keyed timers, in
// the shape the framework calls them. Replace with TimeUtil and
// ActionTimerMananger once the foundation library is merged.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/events/QVEventDeliver.h"

// The two clocks of the daily reset: whole UTC days since 1970 and the local hour.
class DayClock {
public:
    struct Reading {
        int64_t utcDays;
        int localHour;
    };
    // The system clock, or the one a test installed.
    static int64_t GetCurrentDays();
    static int GetLocalHour();
    // Day count first, then the hour: true when the hour has reached
    // resetDayHour and the stored day is before today.
    static bool IsNewDayAndHour(int resetDayHour, int64_t timeStamp_Day);
    // Tests: a fixed reading; an empty function restores the system clock.
    static void SetForTests(std::function<Reading()> clock);
};

// Timers keyed by their action (compared by identity), on a clock advanced by
// the owner. loop 1 runs once, n > 1 n times, 0 or less forever. A second
// timer for an equal action is refused. An interval of 0 or less runs at most
// once per Advance.
class ActionTimerMananger {
public:
    using Action = QVEventDeliver<>;
    bool AddTimer(const Action& action, float interval, int loop);
    bool StopTimer(const Action& action);
    bool HasTimer(const Action& action) const;
    void Advance(float delta);
    float Now() const { return m_now; }
    size_t Count() const { return m_timers.size(); }

private:
    struct Timer {
        Action action;
        float interval;
        int loopsLeft;  // <= 0: forever
        double due;
    };
    std::vector<Timer> m_timers;
    double m_now = 0.0;
};
