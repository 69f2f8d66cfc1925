// The frame loop and its extension seam.
#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/EngineSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/RunStatus.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Must equal the number of FramePhase values: AddSystem and RunPhase index the phases array with
// the enum's value, so a new phase without a larger count would write past the end.
constexpr int kPhaseCount = 6;

struct System {
    Engine::SystemId id;
    std::string name;
    Engine::SystemFn fn;
    int order;
    bool removed = false;
};
// Each system lives at a fixed address: one running may add systems (growing
// the list) and still be called in place, with no copy of its function.
using SystemList = std::vector<std::unique_ptr<System>>;
struct EngineState {
    SystemList phases[kPhaseCount];
    Engine::SystemId nextId = 1;
    bool inFrame = false;
    // A system was added or removed since the lists were last put in order.
    bool unsorted = false;
    std::vector<std::pair<std::string, std::function<void()>>> resetHooks;
};
EngineState& E() {
    static EngineState s;
    return s;
}

// Runs one phase in list order. An exception is logged and ends that system's call only, so the
// later systems and the rest of the frame still run.
void RunPhase(FramePhase phase) {
    auto& list = E().phases[static_cast<int>(phase)];
    const size_t n = list.size();  // systems added meanwhile wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        System& sys = *list[i];
        // Tested just before the call, so a system removed by an earlier one in this same phase is
        // not called again.
        if (sys.removed) continue;
        try {
            sys.fn();
        } catch (const std::exception& e) {
            Log::Error("Exception in engine system \"" + sys.name + "\": " + e.what());
        } catch (...) {
            Log::Error("Unknown exception in engine system \"" + sys.name + "\"");
        }
    }
}

// Drops removed systems and orders each phase; only after a change.
void SortPhases() {
    // Erasing and sorting move entries while RunPhase walks by index, so this runs before the
    // first phase of a frame, or from AddSystem when no frame is running.
    EngineState& es = E();
    if (!es.unsorted) return;
    es.unsorted = false;
    for (auto& list : es.phases) {
        std::erase_if(list, [](const std::unique_ptr<System>& s) { return s->removed; });
        // A stable sort keeps registration order among equals: systems added with orders 100, 0, 0
        // run as second, third, first.
        std::stable_sort(list.begin(), list.end(),
                         [](const std::unique_ptr<System>& a, const std::unique_ptr<System>& b) { return a->order < b->order; });
    }
}

// The hook is a template argument: each pass calls its virtual directly.
template <void (Component::*Hook)()>
void RunPass(HookList& list, const char* name) {
    // The size is taken once, so entries a hook appends to the list are left for the next pass.
    size_t n = list.size();
    int& depth = ObjectRegistry::dispatchDepth();
    ++depth;
    for (size_t i = 0; i < n; ++i) {
        // A hole is never awake: one test passes over holes and sleepers.
        if (!list.awake(i)) continue;
        Component* c = list.at(i);
        try {
            (c->*Hook)();
        } catch (const std::exception& e) {
            Log::Error("Exception in " + c->typeName() + "." + name + " on \"" + ObjectPath(c->gameObject()) + "\": " + e.what());
        } catch (...) {
            Log::Error("Unknown exception in " + c->typeName() + "." + name);
        }
    }
    --depth;
}

// Compaction moves entries to new indexes, so it must not run while a pass is walking a list;
// Frame calls it after its last pass and after the destroys that leave holes.
void CompactLists() {
    EngineLists& L = Lists();
    L.start.Compact();
    L.fixedUpdate.Compact();
    L.update.Compact();
    L.lateUpdate.Compact();
}
}  // namespace

// Friend of Component: runs Start hooks and passes.
class FrameLoop {
public:
    static void Frame(float unscaledDelta, double realtime);
    static void FlushStarts();
};

// Runs pending Start hooks. A component deactivated before its Start has left this list through
// DeactivateComponent and joins again on its next activation, because m_started is still false.
void FrameLoop::FlushStarts() {
    HookList& list = Lists().start;
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.at(i);
        if (!c) continue;
        // Taken off the list and marked started before the call, so a Start that disables and
        // re-enables its own component does not queue a second Start.
        list.Remove(c);
        c->m_started = true;
        CallHook(c, &Component::Start, "Start");
    }
}


void FrameLoop::Frame(float unscaledDelta, double realtime) {
    EngineState& es = E();
    // While this is set, a nested Tick is refused and AddSystem leaves the sorting to the next
    // frame.
    es.inFrame = true;
    // Memory of objects destroyed at once during the frame is released after it,
    // so nothing walking a list in this frame meets freed memory.
    struct DepthGuard {
        DepthGuard() { ++ObjectRegistry::dispatchDepth(); }
        ~DepthGuard() { --ObjectRegistry::dispatchDepth(); }
    };
    // Held in an optional so that it can be let go before the final free check, yet is still let
    // go if something throws out of the frame.
    std::optional<DepthGuard> depth(std::in_place);
    SortPhases();
    Time::BeginFrame(unscaledDelta, realtime);

    Input::BeginFrame();
    RunPhase(FramePhase::Input);
    Scheduler::RunPosted();
    SceneManager::ProcessPending();

    // Fixed steps by accumulator.
    const double fixed = Time::fixedDeltaTime();
    // The cap on steps, at least 1. With a maximum delta of 0.25, a time scale of 2 and a step of
    // 0.125 it is 4; a scale below 1 counts as 1, which gives 2.
    int maxSteps = std::max(1, static_cast<int>(std::ceil(Time::maximumDeltaTime() * std::max(1.0f, Time::timeScale()) / fixed)));
    int steps = 0;
    // The small tolerance lets a step run when rounding leaves the accumulator a hair below a full
    // step.
    while (Time::fixedAccumulator() + 1e-7 >= fixed && steps < maxSteps) {
        Time::BeginFixedStep();
        // Flushed in each step, so objects made by the previous step get their Start before this
        // step's FixedUpdate pass.
        FlushStarts();
        RunPhase(FramePhase::FixedStep);
        RunPass<&Component::FixedUpdate>(Lists().fixedUpdate, "FixedUpdate");
        RunPhase(FramePhase::AfterFixedStep);
        Time::EndFixedStep();
        ++steps;
    }
    // After the cap is hit at most one step carries over: 0.4 left with a step of 0.125 becomes
    // 0.125, so a slow frame builds up no growing backlog.
    if (Time::fixedAccumulator() > fixed) Time::fixedAccumulator() = fixed;  // dropped, not owed

    FlushStarts();
    RunPass<&Component::Update>(Lists().update, "Update");

    RoutineRunner::Step();
    TaskScheduler::Step();
    Scheduler::RunDue();

    RunPhase(FramePhase::AfterUpdate);

    FlushStarts();
    RunPass<&Component::LateUpdate>(Lists().lateUpdate, "LateUpdate");

    RunPhase(FramePhase::Render);
    RunPhase(FramePhase::EndOfFrame);

    // Destroys run once no phase or pass is left, and before compaction, which can then close the
    // holes they made.
    ObjectRegistry::ProcessDestroys();
    CompactLists();
    es.inFrame = false;
    // The frame's own count has to go first, or CanFreeNow could not be true here. If Tick was
    // called from within a hook, the depth stays above zero and the memory waits.
    depth.reset();
    if (ObjectRegistry::CanFreeNow()) ObjectRegistry::FreeGraveyard();
}

Engine::SystemId Engine::AddSystem(FramePhase phase, std::string name, SystemFn fn, int order) {
    auto& s = E();
    SystemId id = s.nextId++;
    // A system added during a frame to a phase still to come runs in this frame already, but at
    // the end of that list whatever its order, until the next sort.
    s.phases[static_cast<int>(phase)].push_back(
        std::make_unique<System>(System{id, std::move(name), std::move(fn), order, false}));
    s.unsorted = true;
    if (!s.inFrame) SortPhases();
    return id;
}

// Returns false for an unknown or already removed id. 0 matches nothing, since ids start at 1.
bool Engine::RemoveSystem(SystemId id) {
    for (auto& list : E().phases)
        for (auto& sys : list)
            if (sys->id == id && !sys->removed) {
                // Only flagged: the system may be the one now running, and erasing it would
                // destroy its function during the call. SortPhases drops it later.
                sys->removed = true;
                E().unsorted = true;
                return true;
            }
    return false;
}

bool Engine::HasSystem(const std::string& name) {
    for (auto& list : E().phases)
        for (auto& sys : list)
            if (sys->name == name && !sys->removed) return true;
    return false;
}

void Engine::Tick(float unscaledDelta, double realtime) {
    if (E().inFrame) {
        Log::Error("Engine::Tick called from inside a frame; ignored");
        return;
    }
    FrameLoop::Frame(unscaledDelta, realtime);
}

bool Engine::InFrame() { return E().inFrame; }

void Engine::AddResetHook(std::string name, std::function<void()> fn) {
    // A known name has its function replaced in place, so registering twice neither runs a reset
    // twice nor changes the order of the hooks.
    for (auto& h : E().resetHooks)
        if (h.first == name) {
            h.second = std::move(fn);
            return;
        }
    E().resetHooks.emplace_back(std::move(name), std::move(fn));
}

// ---------------------------------------------------------------- Application

namespace {
struct AppState {
    bool quit = false;
    bool focused = true;
    bool paused = false;
    bool quitNotified = false;
    int targetFrameRate = 60;
    int vSyncCount = 0;
    // One counter serves all three listener lists, so an id belongs to a single listener and
    // RemoveListener can look for it in every list.
    int nextListener = 1;
    std::vector<std::pair<int, std::function<void(bool)>>> focus, pause;
    std::vector<std::pair<int, Application::Listener>> quitListeners;
};
AppState& A() {
    static AppState s;
    return s;
}

template <class Fn>
void ForEachActiveComponent(Fn fn) {
    // Weak references are collected first because a callback may create or destroy objects, which
    // changes the lists walked here. Targets destroyed meanwhile are skipped; one merely disabled
    // meanwhile is still called.
    std::vector<WeakRef<Component>> targets;
    for (auto& g : ObjectRegistry::all())
        for (Component* c : g->components())
            if (c->isActiveAndEnabled()) targets.emplace_back(c);
    for (auto& w : targets)
        if (Component* c = w.Get()) fn(c);
}
}  // namespace

void Application::Quit() { A().quit = true; }
bool Application::isQuitRequested() { return A().quit; }
int Application::targetFrameRate() { return A().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { A().targetFrameRate = fps; }
int Application::vSyncCount() { return A().vSyncCount; }
void Application::SetVSyncCount(int count) { A().vSyncCount = count < 0 ? 0 : count; }
bool Application::isFocused() { return A().focused; }
bool Application::isPaused() { return A().paused; }

void Application::NotifyFocus(bool focused) {
    if (A().focused == focused) return;
    // Stored before anyone is told, so callbacks that ask isFocused see the new value and a
    // repeated notification from inside one is ignored.
    A().focused = focused;
    ForEachActiveComponent([&](Component* c) {
        try { c->OnApplicationFocus(focused); } catch (const std::exception& e) { Log::Error(std::string("OnApplicationFocus: ") + e.what()); }
    });
    // A copy is walked, so listeners may add or remove listeners. One removed during the round is
    // still called in it.
    auto ls = A().focus;
    for (auto& l : ls) l.second(focused);
}

void Application::NotifyPause(bool paused) {
    if (A().paused == paused) return;
    A().paused = paused;
    ForEachActiveComponent([&](Component* c) {
        try { c->OnApplicationPause(paused); } catch (const std::exception& e) { Log::Error(std::string("OnApplicationPause: ") + e.what()); }
    });
    auto ls = A().pause;
    for (auto& l : ls) l.second(paused);
}

void Application::NotifyQuit() {
    if (A().quitNotified) return;
    // Set first, so a quit callback that leads back here does not start a second round; only
    // ResetForTests clears it.
    A().quitNotified = true;
    ForEachActiveComponent([&](Component* c) {
        try { c->OnApplicationQuit(); } catch (const std::exception& e) { Log::Error(std::string("OnApplicationQuit: ") + e.what()); }
    });
    auto ls = A().quitListeners;
    for (auto& l : ls) l.second();
}

int Application::AddFocusListener(std::function<void(bool)> fn) {
    int id = A().nextListener++;
    A().focus.emplace_back(id, std::move(fn));
    return id;
}
int Application::AddPauseListener(std::function<void(bool)> fn) {
    int id = A().nextListener++;
    A().pause.emplace_back(id, std::move(fn));
    return id;
}
int Application::AddQuitListener(Listener fn) {
    int id = A().nextListener++;
    A().quitListeners.emplace_back(id, std::move(fn));
    return id;
}
void Application::RemoveListener(int id) {
    auto drop = [id](auto& v) { v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end()); };
    drop(A().focus);
    drop(A().pause);
    drop(A().quitListeners);
}
void Application::ResetForTests() {
    // The listener counter starts at 1 again too, so an id kept from before a reset may later
    // match a different listener.
    AppState fresh;
    A() = std::move(fresh);
}

// ---------------------------------------------------------------- reset

void ResetForTests() {
    // Hooks of other services first: they may own objects or tasks.
    auto hooks = E().resetHooks;
    for (auto& h : hooks) h.second();
    RoutineRunner::ResetForTests();
    TaskScheduler::ResetForTests();
    ObjectRegistry::DestroyAll();
    // Reset a second time because OnDisable and OnDestroy hooks run by DestroyAll may have started
    // new routines or tasks.
    RoutineRunner::ResetForTests();
    TaskScheduler::ResetForTests();
    EngineLists& L = Lists();
    L.start.Clear();
    L.fixedUpdate.Clear();
    L.update.Clear();
    L.lateUpdate.Clear();
    SceneManager::ResetForTests();
    Scheduler::ResetForTests();
    Scheduler::MarkMainThread();
    Time::ResetForTests();
    Input::ResetForTests();
    Screen::ResetForTests();
    Random::ResetForTests();
    Application::ResetForTests();
    RunStatus::ResetForTests();
    // Comes after the teardown, so errors logged by hooks and destructors still reach the sink in
    // use.
    Log::ResetForTests();
    EngineSettings::ResetForTests();
}

}  // namespace engine
