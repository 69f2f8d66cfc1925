// Delayed calls on unscaled time and the main-thread queue.
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Keeps callbacks in two lists: delayed calls, used without a lock, and posted calls, guarded by a
// mutex. RunPosted and RunDue move their work out of the shared list before calling it, so a
// callback may schedule, cancel or post more without upsetting the loop that runs it. An empty
// function marks a delayed entry as cancelled or already taken.
struct Delayed {
    Scheduler::Handle id;
    double due;
    int64_t frame;  // frame it was scheduled in: runs in a later one
    Scheduler::Callback fn;
};
struct SchedState {
    std::vector<Delayed> delayed;
    Scheduler::Handle nextId = 1;
    std::mutex postLock;
    std::vector<Scheduler::Callback> posted;
    // Until MarkMainThread is called, this is the thread that first reached St().
    std::thread::id mainThread = std::this_thread::get_id();
};
SchedState& St() {
    static SchedState s;
    return s;
}

// Catching here lets the rest of a batch run after one callback throws.
void RunGuarded(const Scheduler::Callback& fn, const char* what) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + what + ": " + e.what());
    } catch (...) {
        Log::Error(std::string("Unknown exception in ") + what);
    }
}
}  // namespace

Scheduler::Handle Scheduler::Delay(float seconds, Callback fn) {
    auto& s = St();
    Handle id = s.nextId++;
    double d = seconds > 0.0f ? static_cast<double>(seconds) : 0.0;
    s.delayed.push_back({id, Time::unscaledTimeAsDouble() + d, Time::frameCount(), std::move(fn)});
    return id;
}

bool Scheduler::Cancel(Handle handle) {
    auto& d = St().delayed;
    // A cancelled entry stays in the list without its function until RunDue erases it.
    for (auto& e : d)
        if (e.id == handle && e.fn) {
            e.fn = nullptr;
            return true;
        }
    return false;
}

bool Scheduler::IsPending(Handle handle) {
    for (auto& e : St().delayed)
        if (e.id == handle && e.fn) return true;
    return false;
}

void Scheduler::Post(Callback fn) {
    auto& s = St();
    std::lock_guard<std::mutex> lock(s.postLock);
    s.posted.push_back(std::move(fn));
}

void Scheduler::RunPosted() {
    auto& s = St();
    std::vector<Callback> batch;
    {
        std::lock_guard<std::mutex> lock(s.postLock);
        // The swap keeps the lock short. Callbacks run unlocked, so one that posts again does not
        // deadlock, and its call waits for the next RunPosted.
        batch.swap(s.posted);
    }
    for (auto& fn : batch)
        if (fn) RunGuarded(fn, "a posted call");
}

void Scheduler::RunDue() {
    auto& s = St();
    if (s.delayed.empty()) return;
    double now = Time::unscaledTimeAsDouble();
    int64_t frame = Time::frameCount();
    std::vector<Delayed> due;
    // A call scheduled in frame 10 with zero delay is first eligible in frame 11.
    for (auto& e : s.delayed)
        if (e.fn && e.frame < frame && e.due <= now) {
            due.push_back(std::move(e));
            e.fn = nullptr;
        }
    s.delayed.erase(std::remove_if(s.delayed.begin(), s.delayed.end(), [](const Delayed& e) { return !e.fn; }),
                    s.delayed.end());
    // Earliest due time first; the stable sort keeps scheduling order for equal times.
    std::stable_sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
    for (auto& e : due) RunGuarded(e.fn, "a delayed call");
}

void Scheduler::ResetForTests() {
    auto& s = St();
    s.delayed.clear();
    s.nextId = 1;
    std::lock_guard<std::mutex> lock(s.postLock);
    s.posted.clear();
}

bool Scheduler::IsMainThread() { return std::this_thread::get_id() == St().mainThread; }
void Scheduler::MarkMainThread() { St().mainThread = std::this_thread::get_id(); }

}  // namespace engine
