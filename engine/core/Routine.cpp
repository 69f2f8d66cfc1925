// The routine runner.
#include "engine/core/Routine.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// Waits one frame. With a yield in frame 10, Ready first passes in frame 11, as 11 >= 10 + 1.
std::suspend_always Routine::promise_type::yield_value(std::nullptr_t) {
    wait = WaitKind::Frames;
    frames = 1;
    yieldFrame = Time::frameCount();
    return {};
}
std::suspend_always Routine::promise_type::yield_value(WaitForFrames w) {
    wait = WaitKind::Frames;
    // Counts below 1 become one frame, the shortest wait there is, since Ready refuses the frame
    // of the yield.
    frames = w.frames < 1 ? 1 : w.frames;
    yieldFrame = Time::frameCount();
    return {};
}
std::suspend_always Routine::promise_type::yield_value(WaitForSeconds w) {
    wait = WaitKind::ScaledTime;
    // The deadline is absolute on the scaled clock. Zero or negative seconds are over already, yet
    // yieldFrame still holds the routine until a later frame.
    resumeAt = Time::timeAsDouble() + static_cast<double>(w.seconds);
    yieldFrame = Time::frameCount();
    return {};
}
std::suspend_always Routine::promise_type::yield_value(WaitForSecondsRealtime w) {
    wait = WaitKind::RealTime;
    resumeAt = Time::unscaledTimeAsDouble() + static_cast<double>(w.seconds);
    yieldFrame = Time::frameCount();
    return {};
}
std::suspend_always Routine::promise_type::yield_value(WaitUntil w) {
    wait = WaitKind::Until;
    // The predicate is only stored here; Ready calls it first in a later frame, so a condition
    // that is already true still costs one frame.
    predicate = std::move(w.predicate);
    yieldFrame = Time::frameCount();
    return {};
}
std::suspend_always Routine::promise_type::yield_value(WaitWhile w) {
    wait = WaitKind::While;
    predicate = std::move(w.predicate);
    yieldFrame = Time::frameCount();
    return {};
}
std::suspend_always Routine::promise_type::yield_value(Routine&& nested) {
    if (child) child.destroy();
    // Release takes the coroutine from the temporary Routine, whose destructor would otherwise
    // destroy it. From here this promise owns it.
    child = nested.Release();
    // An empty Routine has nothing to run, so it counts as a one-frame wait.
    wait = child ? WaitKind::Nested : WaitKind::Frames;
    frames = 1;
    yieldFrame = Time::frameCount();
    return {};
}
std::suspend_always Routine::promise_type::yield_value(Forward f) {
    if (child) child.destroy();
    child = {};
    if (!f.from) {
        wait = WaitKind::Frames;
        frames = 1;
        yieldFrame = Time::frameCount();
        return {};
    }
    promise_type& p = *f.from;
    wait = p.wait;
    frames = p.frames;
    // Copying the original yield frame lets the wait count from where it was first yielded, not
    // from where it is passed on.
    yieldFrame = p.yieldFrame;
    resumeAt = p.resumeAt;
    predicate = std::move(p.predicate);
    // Ownership moves along with the wait, so the source's next MoveNext finds no child and cannot
    // destroy one the runner is done with.
    child = std::exchange(p.child, {});
    p.wait = WaitKind::None;
    // Ready is never true for a nested wait, so one without a child would hang; it becomes a
    // one-frame wait.
    if (wait == WaitKind::Nested && !child) {
        wait = WaitKind::Frames;
        frames = 1;
    }
    return {};
}

bool Routine::MoveNext() {
    if (!m_handle || m_handle.done()) return false;
    promise_type& p = m_handle.promise();
    // A nested routine it yielded before has been run by the runner (it was
    // passed on); whatever is left of it is dropped.
    if (p.child) p.child.destroy();
    p.child = {};
    p.wait = WaitKind::None;
    m_handle.resume();
    if (m_handle.done()) {
        // The exception is taken out as it is thrown, so a further MoveNext on the ended routine
        // just returns false.
        if (p.exception) std::rethrow_exception(std::exchange(p.exception, {}));
        return false;
    }
    return true;
}

Routine::promise_type::~promise_type() {
    if (child) child.destroy();
}

namespace {
// One started routine. It owns root, and through it the chain of nested children. The owner
// pointer serves only for comparison in StopAll; whether the component still exists is read from
// ownerToken.
struct Entry {
    uint64_t id;
    Component* owner;
    std::shared_ptr<detail::LifeToken> ownerToken;
    Routine::Handle root;
    bool finished = false;
};
struct RunnerState {
    // Held by pointer, so an Entry keeps its address when a routine starts another and the vector
    // grows.
    std::vector<std::unique_ptr<Entry>> entries;
    // Ids begin at 1: 0 stands for an empty handle and for no routine running.
    uint64_t nextId = 1;
    uint64_t running = 0;  // entry being resumed
};
RunnerState& R() {
    static RunnerState r;
    return r;
}

Entry* FindEntry(uint64_t id) {
    for (auto& e : R().entries)
        if (e->id == id) return e.get();
    return nullptr;
}

// Only marks the entry and lowers the owner's count, once per entry. The coroutine may be the one
// executing now, so Step destroys it later.
void Finish(Entry& e) {
    if (e.finished) return;
    e.finished = true;
    if (Object* o = e.ownerToken ? e.ownerToken->object : nullptr) {
        RoutineRunner::NoteEnded(static_cast<Component*>(o));
    }
}

// Follows the nested waits down to the routine that holds the real wait: if A waits on B and B on
// C, this gives C.
Routine::Handle Innermost(Routine::Handle h) {
    while (h.promise().wait == Routine::WaitKind::Nested && h.promise().child) h = h.promise().child;
    return h;
}

// Promises hold no link upwards, so the parent is found by walking down from the root. Empty when
// h is the root itself.
Routine::Handle ParentOf(Routine::Handle root, Routine::Handle h) {
    for (Routine::Handle p = root; p; p = p.promise().child)
        if (p.promise().child == h) return p;
    return {};
}

// Resumes the innermost routine and keeps going while it ends (its parent goes
// on at once) or starts a nested routine (which runs to its first wait at once).
void Advance(Entry& e) {
    RunnerState& r = R();
    Routine::Handle h = Innermost(e.root);
    while (!e.finished) {
        // A resumed routine may start another, which enters Advance again. Restoring the previous
        // id keeps the outer one marked: 3 starts 4, so running goes 3, 4, 3, then 0.
        uint64_t prev = r.running;
        r.running = e.id;
        // Cleared before resuming, so a parent whose child has ended does not still look nested if
        // it ends without yielding again.
        h.promise().wait = Routine::WaitKind::None;
        ++ObjectRegistry::dispatchDepth();
        h.resume();
        --ObjectRegistry::dispatchDepth();
        r.running = prev;
        if (e.finished) return;  // stopped from inside
        if (h.done()) {
            // An exception in a nested routine ends the whole entry; the parent is not resumed and
            // cannot catch it.
            if (h.promise().exception) {
                std::string what = "unknown exception";
                try {
                    std::rethrow_exception(h.promise().exception);
                } catch (const std::exception& ex) {
                    what = ex.what();
                } catch (...) {
                }
                Object* o = e.ownerToken->object;
                std::string owner = o ? static_cast<Component*>(o)->typeName() + " on \"" +
                                            ObjectPath(static_cast<Component*>(o)->gameObject()) + "\""
                                      : std::string("a destroyed component");
                Log::Error("Exception in a routine of " + owner + ": " + what);
                Finish(e);
                return;
            }
            if (h == e.root) {
                Finish(e);
                return;
            }
            Routine::Handle parent = ParentOf(e.root, h);
            // The ended child rests at its final suspend point, where it may be destroyed. It goes
            // before the parent resumes, so the parent is innermost again.
            parent.promise().child.destroy();
            parent.promise().child = {};
            h = parent;
            continue;
        }
        if (h.promise().wait == Routine::WaitKind::Nested) {
            h = h.promise().child;
            continue;
        }
        // A wait that needs time or a condition was yielded; Step polls it from here on.
        return;
    }
}

bool Ready(Routine::promise_type& p) {
    int64_t frame = Time::frameCount();
    // Holds every kind of wait past the frame it was yielded in, even WaitForSeconds(0).
    if (p.wait != Routine::WaitKind::None && frame <= p.yieldFrame) return false;
    switch (p.wait) {
        case Routine::WaitKind::None:
            return true;
        case Routine::WaitKind::Frames:
            return frame >= p.yieldFrame + p.frames;
        case Routine::WaitKind::ScaledTime:
            return Time::timeAsDouble() >= p.resumeAt;
        case Routine::WaitKind::RealTime:
            return Time::unscaledTimeAsDouble() >= p.resumeAt;
        case Routine::WaitKind::Until:
            // An empty predicate never satisfies WaitUntil, while the WaitWhile case below treats
            // it as over.
            return p.predicate && p.predicate();
        case Routine::WaitKind::While:
            return !p.predicate || !p.predicate();
        case Routine::WaitKind::Nested:
            return false;
    }
    return true;
}
}  // namespace

// Undoes the increment made in Start. StopAll relies on this count to return early for owners
// without routines.
void RoutineRunner::NoteEnded(Component* c) {
    if (c->m_routines > 0) --c->m_routines;
}

bool RoutineHandle::IsRunning() const { return RoutineRunner::IsRunning(*this); }

RoutineHandle RoutineRunner::Start(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    // On refusal the routine parameter still owns the coroutine and destroys it on return, without
    // having run any of its body.
    if (!IsAlive(owner) || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
        Log::Error("StartCoroutine: \"" + (owner && owner->gameObject() ? ObjectPath(owner->gameObject()) : std::string("?")) +
                   "\" is inactive or destroyed; the routine is not started");
        return {};
    }
    RunnerState& r = R();
    auto e = std::make_unique<Entry>();
    e->id = r.nextId++;
    e->owner = owner;
    e->ownerToken = owner->lifeToken();
    e->root = routine.Release();
    Entry* raw = e.get();
    // Registered and counted before the first Advance, so the routine can already be found and
    // stopped from within its first part.
    r.entries.push_back(std::move(e));
    ++owner->m_routines;
    uint64_t id = raw->id;
    Advance(*raw);
    // The handle is returned even if the routine ended during that first part; IsRunning is then
    // false.
    return RoutineHandle(id);
}

void RoutineRunner::Stop(RoutineHandle handle) {
    if (Entry* e = FindEntry(handle.id())) Finish(*e);
}

void RoutineRunner::StopAll(const Component* owner) {
    if (!owner || owner->m_routines == 0) return;
    // Finish erases nothing, so the list stays valid while it is walked.
    for (auto& e : R().entries)
        if (e->owner == owner && !e->finished) Finish(*e);
}

bool RoutineRunner::IsRunning(RoutineHandle handle) {
    Entry* e = FindEntry(handle.id());
    return e && !e->finished;
}

int RoutineRunner::RunningCount() {
    int n = 0;
    for (auto& e : R().entries)
        if (!e->finished) ++n;
    return n;
}

void RoutineRunner::Step() {
    RunnerState& r = R();
    // Fixed up front: routines started during the step are appended past n and are not visited
    // until the next one.
    size_t n = r.entries.size();
    for (size_t i = 0; i < n; ++i) {
        Entry* e = r.entries[i].get();
        if (e->finished) continue;
        // With the component gone there is no count to lower, so the entry is marked directly
        // instead of through Finish.
        if (!e->ownerToken->object) {
            e->finished = true;
            continue;
        }
        Routine::Handle h = Innermost(e->root);
        if (Ready(h.promise())) Advance(*e);
    }
    // Free ended routines (none is executing now).
    if (r.running == 0) {
        auto& v = r.entries;
        for (auto& e : v)
            if (e->finished && e->root) {
                // Destroying the root runs its promise's destructor, which destroys the child, and
                // so on down the chain.
                e->root.destroy();
                e->root = {};
            }
        v.erase(std::remove_if(v.begin(), v.end(), [](const std::unique_ptr<Entry>& e) { return e->finished; }), v.end());
    }
}

void RoutineRunner::ResetForTests() {
    RunnerState& r = R();
    for (auto& e : r.entries)
        if (e->root) e->root.destroy();
    r.entries.clear();
    // nextId is left alone, so handles from before the reset match no later routine.
    r.running = 0;
}

RoutineHandle Component::StartCoroutine(Routine routine) { return RoutineRunner::Start(this, std::move(routine)); }
void Component::StopCoroutine(RoutineHandle handle) { RoutineRunner::Stop(handle); }
void Component::StopAllCoroutines() { RoutineRunner::StopAll(this); }

}  // namespace engine
