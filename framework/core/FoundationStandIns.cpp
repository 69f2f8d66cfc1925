/*
 * Answers the daily-reset questions from the system clock or an installed test reading, and runs
 * keyed timers on a separate clock that moves only in Advance. Adding, stopping and looking up a
 * timer compare actions, so one action has at most one timer.
 */
#include "framework/core/FoundationStandIns.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {
std::function<DayClock::Reading()>& TestClock() {
    static std::function<DayClock::Reading()> c;
    return c;
}
}  // namespace

int64_t DayClock::GetCurrentDays() {
    if (TestClock()) return TestClock()().utcDays;
    auto now = std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::hours>(now.time_since_epoch()).count() / 24;
}

int DayClock::GetLocalHour() {
    if (TestClock()) return TestClock()().localHour;
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour;
}

bool DayClock::IsNewDayAndHour(int resetDayHour, int64_t timeStamp_Day) {
    int64_t day = GetCurrentDays();
    int hour = GetLocalHour();
    // With resetDayHour 5 and stored day 100, day 101 gives false at hour 4 and true at hour 5.
    return hour >= resetDayHour && timeStamp_Day < day;
}

void DayClock::SetForTests(std::function<Reading()> clock) { TestClock() = std::move(clock); }

bool ActionTimerMananger::AddTimer(const Action& action, float interval, int loop) {
    if (!action || HasTimer(action)) return false;
    m_timers.push_back(Timer{action, interval, loop, m_now + std::max(0.0f, interval)});
    return true;
}

bool ActionTimerMananger::StopTimer(const Action& action) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.action == action; });
    if (it == m_timers.end()) return false;
    m_timers.erase(it);
    return true;
}

bool ActionTimerMananger::HasTimer(const Action& action) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.action == action; });
}

void ActionTimerMananger::Advance(float delta) {
    m_now += delta;
    // Each timer fires at most once per advance: a zero interval cannot spin.
    std::vector<Action> due;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->due <= m_now) {
            due.push_back(it->action);
            if (it->loopsLeft == 1) {
                it = m_timers.erase(it);
                continue;
            }
            if (it->loopsLeft > 1) --it->loopsLeft;
            // Stepping from the old due time keeps the rhythm: interval 1, due 1, Advance(3.5)
            // fires once and leaves due 2, so the next Advance fires again.
            it->due = it->interval > 0 ? it->due + it->interval : m_now;
        }
        ++it;
    }
    // Run after the walk, since an action may add or stop timers and so change m_timers.
    for (const Action& a : due) a();
}
