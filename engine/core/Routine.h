// Resumable routines run by a component, stepped once per frame after the
// per-frame hooks. A routine is a C++20 coroutine returning `Routine` that
// yields waits:
//
//   Routine Blink() {
//       co_yield nullptr;                      // one frame
//       co_yield WaitForSeconds(0.5f);         // scaled seconds (time scale 0 holds it)
//       co_yield WaitForSecondsRealtime(1.0f); // real (unscaled) seconds
//       co_yield WaitForFrames(3);
//       co_yield WaitUntil([&] { return ready; });
//       co_yield Other();                      // a nested routine; resumes when it ends
//   }
//   StartCoroutine(Blink());
//
// Starting runs the routine at once up to its first wait. Deactivating or
// destroying the owner's scene object stops its routines; disabling the
// component does not. An exception escaping a routine ends it and is logged.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Component;

struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
};
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
};
struct WaitForFrames {
    explicit WaitForFrames(int n) : frames(n) {}
    int frames;
};
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};

class Routine {
public:
    enum class WaitKind : uint8_t { None, Frames, ScaledTime, RealTime, Until, While, Nested };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        int frames = 0;          // frames to wait
        int64_t yieldFrame = 0;  // frame of the yield: never resumed in that frame
        double resumeAt = 0.0;
        std::function<bool()> predicate;
        std::coroutine_handle<promise_type> child;  // owned nested routine
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t);
        std::suspend_always yield_value(WaitForFrames w);
        std::suspend_always yield_value(WaitForSeconds w);
        std::suspend_always yield_value(WaitForSecondsRealtime w);
        std::suspend_always yield_value(WaitUntil w);
        std::suspend_always yield_value(WaitWhile w);
        std::suspend_always yield_value(Routine&& nested);
        // Passes on the wait another routine has just yielded (see Step).
        struct Forward {
            promise_type* from;
        };
        std::suspend_always yield_value(Forward f);
        ~promise_type();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ~Routine() { Destroy(); }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    bool valid() const { return static_cast<bool>(m_handle); }
    Handle Release() { return std::exchange(m_handle, {}); }

    // Stepping a routine by hand, for combinators that pass on another
    // routine's waits as their own. MoveNext runs the routine to its next
    // wait: true when it yielded one (left as its current wait), false when
    // it has ended (an exception it raised is thrown here). `co_yield
    // r.Current()` then hands that wait, nested routine included, to the
    // runner unchanged. A routine stepped this way is not started as well.
    bool MoveNext();
    promise_type::Forward Current() { return {m_handle ? &m_handle.promise() : nullptr}; }
    // The current wait is a nested routine (tests, diagnostics).
    bool CurrentIsNested() const { return m_handle && m_handle.promise().wait == WaitKind::Nested; }

private:
    explicit Routine(Handle h) : m_handle(h) {}
    void Destroy() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// Identifies one started routine; empty when the start failed.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : m_id(id) {}
    uint64_t id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    // Still running (not finished, stopped or failed)?
    bool IsRunning() const;
    bool operator==(const RoutineHandle&) const = default;

private:
    uint64_t m_id = 0;
};

// The per-frame stepper of all routines (engine-internal; the frame loop calls Step).
class RoutineRunner {
public:
    static RoutineHandle Start(Component* owner, Routine routine);
    static void Stop(RoutineHandle handle);
    static void StopAll(const Component* owner);
    static bool IsRunning(RoutineHandle handle);
    static int RunningCount();
    // Resumes every routine whose wait is over. Routines started during the step
    // are first resumed next frame (their first part already ran when started).
    static void Step();
    static void ResetForTests();
    // Engine-internal: one routine of `owner` ended.
    static void NoteEnded(Component* owner);
};

}  // namespace engine
