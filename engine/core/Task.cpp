// Resumption queues of awaiting tasks and the unobserved-exception handler.
#include "engine/core/Task.h"

#include <algorithm>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Holds suspended coroutines with the condition that wakes them: a later frame, or a deadline on
// the scaled or unscaled clock. Awaiters add entries, and Step takes out the ready ones, orders
// them and resumes them. A task's failure that nobody took goes to the installed handler, or to
// the log when there is none.
struct Waiting {
    std::coroutine_handle<> h;
    int64_t frame;      // scheduled in this frame: resumed in a later one
    double when;        // < 0: next frame
    bool realtime;
    uint64_t seq;
};
struct TaskSchedState {
    std::vector<Waiting> waiting;
    uint64_t seq = 0;
    TaskScheduler::Handler handler;
    bool stepping = false;
};
TaskSchedState& T() {
    static TaskSchedState s;
    return s;
}

std::string Describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace

void TaskScheduler::SetUnobservedExceptionHandler(Handler handler) { T().handler = std::move(handler); }

void TaskScheduler::ReportUnobserved(std::exception_ptr e) {
    if (!e) return;
    if (T().handler) {
        // An exception from the handler itself stops here and is only logged.
        try {
            T().handler(e);
        } catch (...) {
            Log::Error("The unobserved-exception handler threw");
        }
        return;
    }
    Log::Error("Unobserved exception in a task: " + Describe(e));
}

void TaskScheduler::ScheduleNextFrame(std::coroutine_handle<> h) {
    T().waiting.push_back({h, Time::frameCount(), -1.0, false, T().seq++});
}

void TaskScheduler::ScheduleAt(double when, bool realtime, std::coroutine_handle<> h) {
    T().waiting.push_back({h, Time::frameCount(), when, realtime, T().seq++});
}

void DelayAwaiter::await_suspend(std::coroutine_handle<> h) {
    // Negative and NaN delays become 0, which keeps the deadline from going below zero, the mark
    // for a next-frame wait.
    double s = seconds > 0.0 ? seconds : 0.0;
    double now = realtime ? Time::unscaledTimeAsDouble() : Time::timeAsDouble();
    TaskScheduler::ScheduleAt(now + s, realtime, h);
}

void TaskScheduler::Step() {
    auto& s = T();
    if (s.waiting.empty()) return;
    int64_t frame = Time::frameCount();
    double scaled = Time::timeAsDouble();
    double real = Time::unscaledTimeAsDouble();
    std::vector<Waiting> due;
    for (auto& w : s.waiting) {
        // The frame test makes a coroutine that awaits again during this step wait for a later
        // frame.
        if (!w.h || w.frame >= frame) continue;
        bool ready = w.when < 0.0 || (w.realtime ? real >= w.when : scaled >= w.when);
        if (ready) {
            due.push_back(w);
            w.h = {};
        }
    }
    if (due.empty()) return;
    s.waiting.erase(std::remove_if(s.waiting.begin(), s.waiting.end(), [](const Waiting& w) { return !w.h; }),
                    s.waiting.end());
    // Next-frame waits go first, then deadlines in ascending order, with seq settling ties: next
    // frame, 1.5, 2.0.
    std::stable_sort(due.begin(), due.end(), [](const Waiting& a, const Waiting& b) {
        double ka = a.when < 0.0 ? -1.0 : a.when, kb = b.when < 0.0 ? -1.0 : b.when;
        if (ka != kb) return ka < kb;
        return a.seq < b.seq;
    });
    // Resumed code may queue new waits, so this loop walks the separate list, never s.waiting.
    for (auto& w : due) {
        ++ObjectRegistry::dispatchDepth();
        w.h.resume();
        --ObjectRegistry::dispatchDepth();
    }
}

int TaskScheduler::PendingCount() { return static_cast<int>(T().waiting.size()); }

void TaskScheduler::ResetForTests() {
    auto& s = T();
    // Destroying a suspended task frame also ends whatever awaits it.
    while (!s.waiting.empty()) {
        // Destroying a frame runs destructors that could queue more waits, so each batch is moved
        // out first and the loop repeats until nothing is left.
        auto batch = std::move(s.waiting);
        s.waiting.clear();
        for (auto& w : batch)
            if (w.h) w.h.destroy();
    }
    s.handler = nullptr;
}

Task<void> DelayFrames(int frames) {
    // A count of 0 or less still waits one frame; 3 suspends three times.
    for (int i = 0; i < (frames < 1 ? 1 : frames); ++i) co_await NextFrame();
}

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    std::exception_ptr first;
    // The tasks are already running, so awaiting them in turn takes as long as the slowest, not
    // the sum. Catching each failure lets the later tasks still be awaited.
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace engine
