// Awaitable tasks on the main thread (C++20 coroutines). A function returning
// Task<T> starts at once and runs until its first co_await that is not ready;
// it continues on the main thread when what it awaits completes:
//
//   Task<int> LoadCount() {
//       co_await NextFrame();            // the next frame's routine phase
//       co_await Delay(0.5f);            // scaled seconds (time scale 0 holds it)
//       co_await DelayRealtime(0.5f);    // unscaled seconds
//       int n = co_await other;          // another Task<int>
//       co_return n + 1;
//   }
//
// TaskCompletionSource<T> makes a task that external code completes (callbacks,
// loaders). WhenAll waits for several tasks. A task whose exception nobody
// observes (fire and forget with Forget(), or dropped before it failed) reaches
// the one unobserved-exception handler, which by default logs an error.
// Main thread only: complete sources from other threads through Scheduler::Post.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Thrown into awaiters of a TaskCompletionSource destroyed without a result.
class BrokenPromiseError : public std::runtime_error {
public:
    BrokenPromiseError() : std::runtime_error("task source destroyed without a result") {}
};

class TaskScheduler {
public:
    using Handler = std::function<void(std::exception_ptr)>;
    // Replaces the unobserved-exception handler; empty restores the default (logs).
    static void SetUnobservedExceptionHandler(Handler handler);
    static void ReportUnobserved(std::exception_ptr e);

    // Engine-internal: resumption queues stepped in the routine phase.
    static void ScheduleNextFrame(std::coroutine_handle<> h);
    static void ScheduleAt(double when, bool realtime, std::coroutine_handle<> h);
    static void Step();
    static int PendingCount();
    // Destroys every suspended coroutine still queued (their awaiting callers too).
    static void ResetForTests();
};

namespace detail {

struct TaskStateBase {
    bool done = false;
    bool observed = false;  // result or exception taken by someone
    bool detached = false;  // nobody will ever look (Forget, or task dropped)
    std::exception_ptr exception;
    std::coroutine_handle<> continuation;
    std::vector<std::function<void()>> callbacks;

    virtual ~TaskStateBase() = default;
    void Finish() {
        done = true;
        if (exception && detached && !observed && !continuation) {
            observed = true;
            TaskScheduler::ReportUnobserved(exception);
        }
        auto cbs = std::move(callbacks);
        for (auto& cb : cbs) cb();
        if (continuation) std::exchange(continuation, {}).resume();
    }
    void Detach() {
        detached = true;
        if (done && exception && !observed && !continuation) {
            observed = true;
            TaskScheduler::ReportUnobserved(exception);
        }
    }
};

template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
    T TakeResult() {
        if (!done) throw std::logic_error("task result read before it completed");
        observed = true;
        if (exception) std::rethrow_exception(exception);
        return std::move(*value);
    }
    const T& PeekResult() {
        if (!done) throw std::logic_error("task result read before it completed");
        observed = true;
        if (exception) std::rethrow_exception(exception);
        return *value;
    }
};
template <>
struct TaskState<void> : TaskStateBase {
    void TakeResult() {
        if (!done) throw std::logic_error("task result read before it completed");
        observed = true;
        if (exception) std::rethrow_exception(exception);
    }
    void PeekResult() { TakeResult(); }
};

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    bool completed = false;
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        TaskPromiseBase* promise;
        bool await_ready() noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept {
            // Keep the state alive past the frame, free the frame, then finish.
            std::shared_ptr<TaskState<T>> keep = promise->state;
            promise->completed = true;
            h.destroy();
            keep->Finish();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return FinalAwaiter{this}; }
    void unhandled_exception() { state->exception = std::current_exception(); }
    ~TaskPromiseBase() {
        // Torn down while suspended (engine reset): whoever awaits it can never
        // continue, so end that coroutine too instead of leaking it.
        if (!completed && state && !state->done && state->continuation)
            std::exchange(state->continuation, {}).destroy();
    }
};

// What Task<T> and Task<void> share: ownership of the state (a dropped task
// detaches from it) and everything that does not touch the result.
template <class T>
class TaskBase {
public:
    bool valid() const { return m_state != nullptr; }
    bool IsCompleted() const { return m_state && m_state->done; }
    bool IsFaulted() const { return m_state && m_state->done && m_state->exception; }
    std::exception_ptr Exception() const { return m_state ? m_state->exception : nullptr; }
    // Runs `fn` when the task completes (at once when it already has). The task
    // counts as observed: an exception is left to `fn` to inspect.
    void OnCompleted(std::function<void()> fn) {
        m_state->observed = true;
        if (m_state->done) fn();
        else m_state->callbacks.push_back(std::move(fn));
    }
    // Fire and forget: an exception goes to the unobserved-exception handler.
    void Forget() { Drop(); }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> h) { m_state->continuation = h; }

protected:
    TaskBase() = default;
    explicit TaskBase(std::shared_ptr<TaskState<T>> st) : m_state(std::move(st)) {}
    TaskBase(TaskBase&&) noexcept = default;
    TaskBase& operator=(TaskBase&& o) noexcept {
        if (this != &o) {
            Drop();
            m_state = std::move(o.m_state);
        }
        return *this;
    }
    ~TaskBase() { Drop(); }
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    // A state that has already failed with `e`.
    static std::shared_ptr<TaskState<T>> FailedState(std::exception_ptr e) {
        auto st = std::make_shared<TaskState<T>>();
        st->exception = e;
        st->done = true;
        return st;
    }

    void Drop() {
        if (m_state) m_state->Detach();
        m_state.reset();
    }
    std::shared_ptr<TaskState<T>> m_state;
};

}  // namespace detail

template <class T = void>
class Task;

template <class T>
class Task : public detail::TaskBase<T> {
public:
    struct promise_type : detail::TaskPromiseBase<T> {
        Task get_return_object() { return Task(this->state); }
        template <class U>
        void return_value(U&& v) { this->state->value.emplace(std::forward<U>(v)); }
    };

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> st) : detail::TaskBase<T>(std::move(st)) {}
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    static Task FromResult(T v) {
        auto st = std::make_shared<detail::TaskState<T>>();
        st->value.emplace(std::move(v));
        st->done = true;
        return Task(st);
    }
    static Task FromException(std::exception_ptr e) { return Task(detail::TaskBase<T>::FailedState(e)); }

    // The result of a completed task (rethrows its exception).
    const T& Result() const { return this->m_state->PeekResult(); }
    T await_resume() { return this->m_state->TakeResult(); }
};

template <>
class Task<void> : public detail::TaskBase<void> {
public:
    struct promise_type : detail::TaskPromiseBase<void> {
        Task get_return_object() { return Task(this->state); }
        void return_void() {}
    };

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<void>> st) : detail::TaskBase<void>(std::move(st)) {}
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    static Task CompletedTask() {
        auto st = std::make_shared<detail::TaskState<void>>();
        st->done = true;
        return Task(st);
    }
    static Task FromException(std::exception_ptr e) { return Task(FailedState(e)); }

    void Result() const { m_state->PeekResult(); }
    void await_resume() { m_state->TakeResult(); }
};

// A task completed from outside. Copies share one task; when the last copy is
// destroyed without a result, awaiters get BrokenPromiseError (never a silent hang).
template <class T = void>
class TaskCompletionSource {
    struct Guard {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        ~Guard() {
            if (!state->done) {
                state->exception = std::make_exception_ptr(BrokenPromiseError());
                state->Finish();
            }
        }
    };

public:
    TaskCompletionSource() : m_guard(std::make_shared<Guard>()) {}

    // The task (may be taken several times; each is an awaitable view of one state).
    Task<T> task() const { return Task<T>(m_guard->state); }
    bool IsCompleted() const { return m_guard->state->done; }

    template <class U = T>
    bool TrySetResult(U&& v) requires(!std::is_void_v<T>) {
        if (m_guard->state->done) return false;
        m_guard->state->value.emplace(std::forward<U>(v));
        m_guard->state->Finish();
        return true;
    }
    bool TrySetResult() requires(std::is_void_v<T>) {
        if (m_guard->state->done) return false;
        m_guard->state->Finish();
        return true;
    }
    template <class U = T>
    void SetResult(U&& v) requires(!std::is_void_v<T>) {
        if (!TrySetResult(std::forward<U>(v))) throw std::logic_error("task already completed");
    }
    void SetResult() requires(std::is_void_v<T>) {
        if (!TrySetResult()) throw std::logic_error("task already completed");
    }
    bool TrySetException(std::exception_ptr e) {
        if (m_guard->state->done) return false;
        m_guard->state->exception = e;
        m_guard->state->Finish();
        return true;
    }
    void SetException(std::exception_ptr e) {
        if (!TrySetException(e)) throw std::logic_error("task already completed");
    }

private:
    std::shared_ptr<Guard> m_guard;
};

// Awaitables.
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { TaskScheduler::ScheduleNextFrame(h); }
    void await_resume() const noexcept {}
};
struct DelayAwaiter {
    double seconds;
    bool realtime;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};
// Resumes in the routine phase of the next frame.
inline NextFrameAwaiter NextFrame() { return {}; }
// Resumes once `seconds` of scaled time have passed (0 or less: next frame).
inline DelayAwaiter Delay(float seconds) { return {seconds, false}; }
// Resumes once `seconds` of unscaled time have passed.
inline DelayAwaiter DelayRealtime(float seconds) { return {seconds, true}; }
// Resumes after `frames` frames.
Task<void> DelayFrames(int frames);

// Completes when every task has; the results in order. The first exception (in
// task order) is rethrown to the awaiter once all have completed.
template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            results.push_back(co_await t);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return results;
}
Task<void> WhenAll(std::vector<Task<void>> tasks);

}  // namespace engine
