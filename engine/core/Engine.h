// The frame. Engine::Tick(delta) runs one frame in this order:
//
//   1. clock: Time advances by `delta` (clamped to maximumDeltaTime) x timeScale
//   2. input queued by the driver becomes this frame's input (Input::BeginFrame);
//      Input phase systems (UI events, HTTP polling, asset completions at order 100);
//      then main-thread posts (Scheduler::Post), scene loads and unloads
//   3. fixed steps, as many as the accumulator holds (at most maximumDeltaTime's worth):
//        pending Starts, FixedStep systems (physics), components' FixedUpdate,
//        AfterFixedStep systems (trigger enter/exit)
//   4. pending Starts, then components' Update
//   5. routines, tasks and delayed calls (Scheduler::Delay)
//   6. AfterUpdate systems (tweens)
//   7. pending Starts, then components' LateUpdate
//   8. Render systems
//   9. EndOfFrame systems, then deferred destroys (Destroy)
//
// Other engine services plug in with AddSystem(phase, ...) so this library
// depends on none of them. Systems of one phase run by ascending order, then
// registration order; a system added or removed during its phase takes effect
// in the next frame's phase (a removed one is not called again). Systems are
// wiring, not state: they survive ResetForTests, so a test removes the ones it adds.
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class FramePhase { Input, FixedStep, AfterFixedStep, AfterUpdate, Render, EndOfFrame };

class Engine {
public:
    using SystemFn = std::function<void()>;  // read Time for the deltas
    using SystemId = int;                    // 0 is "none"

    static SystemId AddSystem(FramePhase phase, std::string name, SystemFn fn, int order = 0);
    static bool RemoveSystem(SystemId id);
    static bool HasSystem(const std::string& name);

    // Runs one frame of `unscaledDelta` seconds. `realtime` is the driver's clock
    // (seconds since start); negative means "previous realtime + unscaledDelta".
    static void Tick(float unscaledDelta, double realtime = -1.0);
    // Inside Tick?
    static bool InFrame();

    // Registers a reset run by engine::ResetForTests (services outside this
    // library register theirs here). Survives resets.
    static void AddResetHook(std::string name, std::function<void()> fn);
};

// Application notifications and quit.
class Application {
public:
    using Listener = std::function<void()>;
    static void Quit();                      // the driver ends after the current frame
    static bool isQuitRequested();
    static int targetFrameRate();            // default 60
    static void SetTargetFrameRate(int fps);  // <= 0: as fast as possible
    // 0: no vertical sync (default; the driver paces to targetFrameRate), 1: sync to the display.
    static int vSyncCount();
    static void SetVSyncCount(int count);
    static bool isFocused();
    static bool isPaused();

    // Drivers: delivered to every active and enabled component and to listeners.
    static void NotifyFocus(bool focused);
    static void NotifyPause(bool paused);
    static void NotifyQuit();  // before teardown; once

    static int AddFocusListener(std::function<void(bool)> fn);
    static int AddPauseListener(std::function<void(bool)> fn);
    static int AddQuitListener(Listener fn);
    static void RemoveListener(int id);
    static void ResetForTests();
};

// Destroys every scene object, stops routines and tasks, clears the clock,
// input, scheduler, scenes, random source, log sink, settings and application state, and
// runs every registered reset hook: each test starts from a clean engine.
void ResetForTests();

}  // namespace engine
