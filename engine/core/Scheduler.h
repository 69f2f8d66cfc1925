// Delayed calls on unscaled time and the main-thread queue.
//  - Delay(seconds, fn): runs fn once on the main thread after that many seconds
//    of unscaled time, in the routine phase of the frame loop. A non-positive
//    delay runs it next frame. Cancel with the returned handle.
//  - Post(fn): callable from any thread; fn runs on the main thread at the start
//    of the next frame (after input). Workers (HTTP, loaders) complete through it.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void()>;
    using Handle = uint64_t;  // 0 is "none"

    static Handle Delay(float seconds, Callback fn);
    static bool Cancel(Handle handle);  // true when it was pending
    static bool IsPending(Handle handle);
    static void Post(Callback fn);  // thread-safe

    // Frame loop only.
    static void RunPosted();   // everything posted before this call
    static void RunDue();      // delayed calls that are due
    static void ResetForTests();
    static bool IsMainThread();
    static void MarkMainThread();  // the thread calling this becomes the main thread
};

}  // namespace engine
