/*
 * Steps pooled tween nodes over time, applies eased values through caller-supplied functions and
 * raises callbacks on the way. The manager owns the nodes in slots; handles name them by index and
 * version, so a handle to a recycled slot finds nothing. Each frame Update drives the playing
 * top-level nodes through TweenOps, which works out delay, loops and completion, while a sequence
 * places its children along its own timeline. Killing marks a node dead, and Compact recycles the
 * slot once no update or callback is running, so code that runs a callback must check alive before
 * going on.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A single step crosses at most this many loop ends one by one; a longer
// jump (a tiny looping tween after a long frame) skips the rest at once.
constexpr int kMaxLoopCrossingsPerStep = 1000;
}  // namespace

// State of one tween or sequence. The manager resets a node by assigning a fresh TweenNode, so the
// defaults below are also the settings of a new tween.
struct TweenNode {
    enum class Kind : uint8_t { Value, Sequence };

    // One entry on a sequence's timeline: either a child tween, named by index and version so that
    // a dead child is simply not found, or a callback, which leaves both at 0.
    struct Item {
        uint32_t index = 0;
        uint32_t version = 0;
        float start = 0.0f;
        std::function<void()> callback;  // set: a callback item
    };

    uint32_t index = 0;
    // Goes up each time the slot is released, which makes older handles stale. It starts at 1
    // because Get treats 0 as no tween.
    uint32_t version = 1;
    bool alive = false;
    // True while the slot waits in the free list. A killed node has alive and freed both false
    // until Compact releases it; the pair keeps a slot from being released twice.
    bool freed = true;
    // Owned by a sequence: the parent moves this node, and Update and the bulk kill and complete
    // calls pass over it.
    bool nested = false;
    Kind kind = Kind::Value;

    // Settings.
    float duration = 0.0f;
    float delay = 0.0f;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Linear;
    std::shared_ptr<AnimationCurve> curve;
    TweenTime time = TweenTime::Scaled;
    float timeScale = 1.0f;
    bool autoKill = true;
    const void* target = nullptr;
    std::string id;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onRewind, onKill, onCancel;

    // Value tweens.
    std::function<void()> capture;
    // Receives the eased progress and the loop index, the latter being 0 unless the loop type is
    // Incremental.
    std::function<void(float, int)> apply;
    std::function<void(float)> tick;  // a ticker: given the position instead

    // Sequences.
    std::vector<Item> items;
    // Where the next Join starts. Append, Insert, intervals and callbacks move it; Join leaves it
    // alone, so several joins line up.
    float lastItemStart = 0.0f;
    // Timeline position of the previous evaluation. Item starts are never negative, so -1 lies
    // before them all and lets a callback at time 0 run.
    float seqPrev = -1.0f;
    int seqLoop = 0;

    // Play state.
    bool playing = true;
    bool backwards = false;
    // Set once and kept through restarts and rewinds, so the capture function and onStart run a
    // single time in a tween's life.
    bool started = false;
    bool complete = false;
    float delayElapsed = 0.0f;
    // Seconds over all loops, without the delay: 2.3 in a 1-second tween is 0.3 into its third
    // loop.
    float position = 0.0f;
    // Doubles as the index of the current loop when moving forward.
    int completedLoops = 0;

    // Length of all loops without the delay. An endless tween is infinitely long, except that one
    // of zero duration counts as 0 and so can still finish.
    float Total() const {
        if (loops < 0) return duration > 0.0f ? kInfinity : 0.0f;
        return duration * static_cast<float>(std::max(loops, 1));
    }
    float FullLength() const { return delay + Total(); }
    int LoopCount() const { return loops < 0 ? -1 : std::max(loops, 1); }
};

std::unique_ptr<TweenManager> TweenManager::instance_;

TweenManager& TweenManager::Instance() {
    if (!instance_) {
        // Assigned before the install call, so that a call to Instance() made from there would
        // find the manager instead of creating another.
        instance_ = std::make_unique<TweenManager>();
        InstallTweenSystem();
    }
    return *instance_;
}

void TweenManager::ResetInstance() {
    instance_ = std::make_unique<TweenManager>();
    InstallTweenSystem();
}

// Constructor and destructor are defined here because TweenNode is a complete type only in this
// source, and destroying the slots' unique_ptrs needs that.
TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

// ---------------------------------------------------------------------------
// Internal stepping. Every user callback may kill any tween, this one
// included, or create new ones; after each callback the code checks that
// the node is still alive before touching it again. Killed nodes keep their
// callbacks until the manager compacts outside any step, so a callback that
// kills its own tween is never destroyed while it runs.

namespace {

// Depth of user callbacks being run. While any runs, killed nodes keep
// their slots: a slot freed and reused inside a callback would make the code
// that called it act on the new tween.
int g_callDepth = 0;

void Call(const std::function<void()>& cb) {
    if (cb) {
        auto copy = cb;  // the node's function may be replaced from inside
        // A guard object rather than plain increments, so the depth is restored when the callback
        // throws; a depth stuck above 0 would stop Compact for good.
        struct Depth {
            Depth() { ++g_callDepth; }
            ~Depth() { --g_callDepth; }
        } depth;
        copy();
    }
}

// A designer curve wins over the named ease, which is why setting a named ease also drops the
// curve.
float EaseOf(const TweenNode& n, float t) {
    if (n.curve) return n.curve->Evaluate(t);
    return EvaluateEase(n.ease, t);
}

}  // namespace

// The stepping algorithms, kept apart from the manager's bookkeeping. It holds a reference and no
// state of its own, so callers create one wherever they need it.
struct TweenOps {
    TweenManager& m;

    TweenNode* Child(const TweenNode::Item& item) { return m.Get(item.index, item.version); }

    // Captures start values as late as possible, on the first step after the delay, so they
    // reflect what earlier tweens did. onStart may kill the node, hence the alive checks in the
    // callers.
    void EnsureStarted(TweenNode& n) {
        if (n.started) return;
        n.started = true;
        if (n.capture) n.capture();
        Call(n.onStart);
    }

    // Applies the state at `local` seconds into loop `loopIdx`.
    void Evaluate(TweenNode& n, int loopIdx, float local) {
        // Odd yoyo loops run mirrored: with a duration of 2, 0.5 seconds into loop 1 is evaluated
        // at 1.5.
        if (n.loopType == LoopType::Yoyo && (loopIdx % 2) == 1) local = n.duration - local;
        if (n.kind == TweenNode::Kind::Value) {
            // A zero-length tween has no fraction to compute and uses progress 1, its end value.
            float t = n.duration > 0.0f ? local / n.duration : 1.0f;
            int inc = n.loopType == LoopType::Incremental ? loopIdx : 0;
            if (n.tick) {
                // Raised here because apply and tick are run directly, not through Call. Without
                // it a kill inside them could recycle the node whose function is still running.
                ++g_callDepth;
                struct Out {
                    ~Out() { --g_callDepth; }
                } out;
                n.tick(local);
            } else if (n.apply) {
                ++g_callDepth;
                struct Out {
                    ~Out() { --g_callDepth; }
                } out;
                n.apply(EaseOf(n, t), inc);
            }
        } else {
            // A new loop replays a sequence from its start, with children reset and callbacks due
            // again. Yoyo loops continue from where the last one ended, so they need no reset.
            bool restart = loopIdx != n.seqLoop && n.loopType != LoopType::Yoyo;
            n.seqLoop = loopIdx;
            SeqGoto(n, local, restart);
        }
        if (n.alive) Call(n.onUpdate);
    }

    // The complete flag is set before onComplete, so a Complete() from inside the callback returns
    // at once, and the kill below does not raise onCancel. A nested tween is only marked: it must
    // stay alive for its parent to loop or play back.
    void Finish(TweenNode& n, bool nested) {
        n.complete = true;
        Call(n.onComplete);
        if (nested || !n.alive) return;
        if (n.autoKill) {
            m.KillNode(n, false);
        } else {
            n.playing = false;
        }
    }

    // Moves to `newPos` (seconds over all loops, delay excluded), running
    // loop ends and completion on the way when moving forward.
    void MoveTo(TweenNode& n, float newPos, bool nested) {
        float total = n.Total();
        newPos = std::clamp(newPos, 0.0f, total);
        // Without a duration there are no loop ends to cross, so the last loop's state is applied
        // once and the step reported once. With 3 loops that is loop index 2, and completedLoops
        // becomes 3.
        if (n.duration <= 0.0f) {
            if (n.complete) return;
            int last = std::max(n.LoopCount(), 1) - 1;
            n.position = 0.0f;
            Evaluate(n, last, 0.0f);
            if (!n.alive) return;
            n.completedLoops = last + 1;
            Call(n.onStepComplete);
            if (n.alive) Finish(n, nested);
            return;
        }
        if (newPos < n.position) {
            // Backwards: no loop-end callbacks; the start is reported as a rewind.
            n.complete = false;
            n.position = newPos;
            int loopIdx = static_cast<int>(std::floor(newPos / n.duration));
            int count = n.LoopCount();
            // Keeps the index in the last loop if the division rounds up to the loop count.
            if (count > 0 && loopIdx >= count) loopIdx = count - 1;
            n.completedLoops = loopIdx;
            Evaluate(n, loopIdx, newPos - static_cast<float>(loopIdx) * n.duration);
            if (n.alive && newPos <= 0.0f && !nested) {
                n.playing = false;
                Call(n.onRewind);
            }
            return;
        }
        if (n.complete) return;
        int crossings = 0;
        // Walks one loop end at a time so that each loop's final state and onStepComplete are
        // seen. For a duration of 1 with 3 loops, moving from 0.8 to 2.3 applies the ends of loops
        // 0 and 1, then loop 2 at 0.3.
        while (n.alive) {
            int loopIdx = n.completedLoops;
            float loopEnd = static_cast<float>(loopIdx + 1) * n.duration;
            if (newPos < loopEnd) {
                n.position = newPos;
                Evaluate(n, loopIdx, newPos - static_cast<float>(loopIdx) * n.duration);
                return;
            }
            // The skip is for endless tweens only; a finite count still reports each loop end.
            // Skipped loops raise no onStepComplete, and the next pass lands inside the target
            // loop.
            if (++crossings > kMaxLoopCrossingsPerStep && n.loops < 0) {
                // Skip whole loops at once; only the final state is applied.
                int target = static_cast<int>(std::floor(newPos / n.duration));
                n.completedLoops = target;
                continue;
            }
            n.position = loopEnd;
            Evaluate(n, loopIdx, n.duration);
            if (!n.alive) return;
            n.completedLoops = loopIdx + 1;
            Call(n.onStepComplete);
            if (!n.alive) return;
            int count = n.LoopCount();
            if (count > 0 && n.completedLoops >= count) {
                Finish(n, nested);
                return;
            }
            // Landing exactly on a loop end leaves the end state showing; the next loop's start is
            // applied by a later step.
            if (newPos <= loopEnd) return;
        }
    }

    // Places a nested tween at `local` seconds of its parent's timeline
    // (its own delay included).
    void ChildGoto(TweenNode& c, float local) {
        // A child still in its delay stays untouched, so its start values are not captured early.
        // Once started it goes on to position 0 instead, which puts it back to its start values.
        if (local < c.delay && !c.started) return;
        EnsureStarted(c);
        if (!c.alive) return;
        float pos = std::max(0.0f, local - c.delay);
        // A finished child keeps receiving its full length on later steps; without this test it
        // would be processed again each time.
        if (c.complete && pos >= c.Total()) return;
        MoveTo(c, pos, true);
    }

    // Resets counters without applying any value. Started stays set, so SeqGoto moves children
    // that are not yet due back to the start values they captured the first time.
    void ResetChild(TweenNode& c) {
        c.complete = false;
        c.position = 0.0f;
        c.completedLoops = 0;
        c.seqPrev = -1.0f;
        c.seqLoop = 0;
        for (auto& item : c.items) {
            if (item.callback) continue;
            if (TweenNode* cc = Child(item)) ResetChild(*cc);
        }
    }

    // Places the children and runs the callbacks for timeline time t. Items are taken in the order
    // they were added, not by start time.
    void SeqGoto(TweenNode& s, float t, bool restart) {
        if (restart) {
            s.seqPrev = -1.0f;
            for (auto& item : s.items) {
                if (item.callback) continue;
                if (TweenNode* c = Child(item)) ResetChild(*c);
            }
        }
        float prev = s.seqPrev;
        s.seqPrev = t;
        // Fixed before the loop: items added by a callback wait for the next evaluation.
        size_t count = s.items.size();
        for (size_t i = 0; i < count && s.alive; ++i) {
            // Copy: a callback may append to this sequence.
            TweenNode::Item item = s.items[i];
            if (item.callback) {
                // Runs only when time moves forward across the start. After moving back, seqPrev
                // is smaller again and the next forward pass runs it once more.
                if (t >= item.start && prev < item.start) Call(item.callback);
                continue;
            }
            TweenNode* c = Child(item);
            if (!c) continue;
            float local = t - item.start;
            if (local < 0.0f && !c->started) continue;
            // The clamp lets a large step finish a child it jumps over: for a child of length 0.5
            // starting at 1, time 3 gives 2, clamped to 0.5. Before its start, a started child is
            // held at 0.
            ChildGoto(*c, std::clamp(local, 0.0f, c->FullLength()));
        }
    }

    void Step(TweenNode& n, float dt) {
        dt *= n.timeScale;
        // Written as a negation so that NaN, which fails every comparison, becomes 0 along with
        // negative steps.
        if (!(dt >= 0.0f)) dt = 0.0f;
        if (!n.backwards && n.delayElapsed < n.delay) {
            n.delayElapsed += dt;
            if (n.delayElapsed < n.delay) return;
            // Time left over from the delay goes into the motion: with a delay of 0.5, 0.4 already
            // waited and a step of 0.3, the tween moves by 0.2.
            dt = n.delayElapsed - n.delay;
            n.delayElapsed = n.delay;
        }
        EnsureStarted(n);
        if (!n.alive) return;
        const float newPos = n.backwards ? n.position - dt : n.position + dt;
        if (WaitsSilently(n, newPos)) {
            n.position = newPos;
            return;
        }
        MoveTo(n, newPos, false);
    }

    // Whether moving forward to `newPos` stays inside the current loop of a
    // value tween with nothing to apply or tell on the way (a delayed call
    // waiting for its end): MoveTo would only set the position.
    static bool WaitsSilently(const TweenNode& n, float newPos) {
        // The loop end is excluded by the strict comparison, so reaching it goes through MoveTo
        // and raises the callbacks. Sequences never qualify, since their children have to be
        // moved.
        return n.kind == TweenNode::Kind::Value && !n.tick && !n.apply && !n.onUpdate && !n.complete &&
               n.duration > 0.0f && newPos >= n.position &&
               newPos < static_cast<float>(n.completedLoops + 1) * n.duration && newPos <= n.Total();
    }

    // Jumps to the end at once, skipping what remains of the delay. A finite tween goes through
    // MoveTo, so its remaining loop ends are still reported.
    void CompleteNode(TweenNode& n) {
        if (n.complete) return;
        EnsureStarted(n);
        if (!n.alive) return;
        n.backwards = false;
        n.delayElapsed = n.delay;
        if (n.loops < 0 && n.duration > 0.0f) {
            // An endless tween completes at the end of its current loop.
            int loopIdx = n.completedLoops;
            // With a duration of 2 and 3 loops done, the position becomes 8. This path raises
            // onComplete but not onStepComplete.
            n.position = static_cast<float>(loopIdx + 1) * n.duration;
            Evaluate(n, loopIdx, n.duration);
            if (n.alive) Finish(n, false);
            return;
        }
        MoveTo(n, n.Total(), false);
    }
};

// Resolves a handle's index and version; null for a killed node or a reused slot. Callers must
// treat null as an ended tween.
TweenNode* TweenManager::Get(uint32_t index, uint32_t version) const {
    if (version == 0 || index >= slots_.size()) return nullptr;
    TweenNode* n = slots_[index].get();
    return (n->alive && n->version == version) ? n : nullptr;
}

// Reuses a free slot before growing the pool. Each node is allocated separately, so growing the
// slot vector inside a callback does not move existing nodes.
TweenNode& TweenManager::NewNode() {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back(std::make_unique<TweenNode>());
        slots_.back()->index = index;
    }
    TweenNode& n = *slots_[index];
    // Kept across the reset: falling back to the default version could make old handles match the
    // new tween.
    uint32_t version = n.version;
    n = TweenNode{};
    n.index = index;
    n.version = version;
    n.alive = true;
    n.freed = false;
    n.ease = defaultEase;
    active_.push_back(index);
    return n;
}

TweenHandle TweenManager::HandleOf(const TweenNode& n) const { return TweenHandle(n.index, n.version); }

TweenHandle TweenManager::NewValue(float duration, std::function<void()> capture,
                                   std::function<void(float, int)> apply) {
    TweenNode& n = NewNode();
    n.kind = TweenNode::Kind::Value;
    // Negative, infinite and NaN durations become 0, so such a tween finishes on its first step.
    n.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    n.capture = std::move(capture);
    n.apply = std::move(apply);
    return HandleOf(n);
}

// With complete set, the node is first run to its end, and with autoKill that already kills it. A
// node that had not completed raises onCancel after onKill. The slot itself is left for Compact.
void TweenManager::KillNode(TweenNode& n, bool complete) {
    if (!n.alive) return;
    if (complete && !n.complete) {
        TweenOps{*this}.CompleteNode(n);
        if (!n.alive) return;
    }
    // Cleared before any callback, so killing the same tween again from inside one returns at
    // once.
    n.alive = false;
    n.playing = false;
    dirty_ = true;
    bool wasComplete = n.complete;
    for (auto& item : n.items) {
        if (item.callback) continue;
        if (TweenNode* c = Get(item.index, item.version)) KillNode(*c, false);
    }
    Call(n.onKill);
    if (!wasComplete) Call(n.onCancel);
}

void TweenManager::Release(TweenNode& n) {
    // Skips 0 when the version wraps around, since Get rejects it.
    n = TweenNode{.index = n.index, .version = n.version == UINT32_MAX ? 1u : n.version + 1u};
    n.freed = true;
    free_.push_back(n.index);
}

void TweenManager::Compact() {
    // The dirty flag stays set when this returns early, so a later call does the work.
    if (!dirty_ || updating_ > 0 || g_callDepth > 0) return;
    dirty_ = false;
    // Nested nodes leave the active list as well but keep their slots; their sequence reaches them
    // by index.
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [&](uint32_t i) { return !slots_[i]->alive || slots_[i]->nested; }),
                  active_.end());
    for (auto& slot : slots_) {
        if (!slot->alive && !slot->freed) Release(*slot);
    }
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    struct Updating {
        int& n;
        explicit Updating(int& c) : n(c) { ++n; }
        ~Updating() { --n; }
    };
    {
        Updating guard(updating_);
        TweenOps ops{*this};
        // Tweens created during this pass are first stepped by the next Update. The list may grow
        // meanwhile, so it is indexed, and it cannot shrink because the guard holds Compact off.
        size_t count = active_.size();
        for (size_t i = 0; i < count; ++i) {
            TweenNode* n = slots_[active_[i]].get();
            if (!n->alive || n->nested || !n->playing) continue;
            float dt = (n->time == TweenTime::Scaled ? scaledDelta : unscaledDelta) * timeScale;
            // A throwing callback costs its own tween (killed), never the others.
            try {
                ops.Step(*n, dt);
            } catch (const std::exception& e) {
                Log::Error(std::string("Exception in a tween callback (tween killed): ") + e.what());
                KillNode(*n, false);
            } catch (...) {
                Log::Error("Unknown exception in a tween callback (tween killed)");
                KillNode(*n, false);
            }
        }
    }
    Compact();
}

TweenHandle TweenManager::Shake(Vector3 origin, std::function<void(Vector3)> setter, float duration,
                                Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    auto path = std::make_shared<std::vector<Vector3>>();
    // Number of straight segments: a vibrato of 10 over 0.5 seconds gives 5, hence 6 path points
    // with the first and last at zero offset.
    int shakes = std::max(2, static_cast<int>(static_cast<float>(std::max(vibrato, 1)) * std::max(duration, 0.0f)));
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    // The path is drawn when the shake is created so that it does not depend
    // on when other shakes start.
    path->push_back(Vector3{});
    float angle = NextRandom() * 360.0f;
    for (int i = 0; i < shakes - 1; ++i) {
        // Fades in even steps: with 5 segments the inner points are scaled by 0.8, 0.6, 0.4 and
        // 0.2.
        float fade = fadeOut ? static_cast<float>(shakes - 1 - i) / static_cast<float>(shakes) : 1.0f;
        // Turns to roughly the opposite side each time, off by at most randomness degrees.
        if (i > 0) angle += 180.0f + (NextRandom() * 2.0f - 1.0f) * randomness;
        float a = angle * kDeg2Rad;
        float z = NextRandom() * 2.0f - 1.0f;
        path->push_back(Vector3{std::cos(a) * strength.x, std::sin(a) * strength.y, z * strength.z} * fade);
    }
    path->push_back(Vector3{});
    TweenHandle h = NewValue(duration, nullptr, [origin, path, setter = std::move(setter)](float p, int) {
        if (!setter) return;
        float f = std::clamp(p, 0.0f, 1.0f) * static_cast<float>(path->size() - 1);
        // The cap makes progress 1 use the last segment at its end. With 6 points, progress 0.5
        // gives 2.5: segment 2, halfway.
        size_t i = std::min(static_cast<size_t>(f), path->size() - 2);
        float t = f - static_cast<float>(i);
        setter(origin + TweenLerp((*path)[i], (*path)[i + 1], t));
    });
    // Replaces the manager's default ease, which would distort the even timing of the path.
    if (TweenNode* n = h.node()) n->ease = Ease::Linear;
    return h;
}

// The function gets the seconds into the current loop, not eased progress.
TweenHandle TweenManager::Ticker(float duration, std::function<void(float)> tick) {
    TweenHandle h = NewValue(duration, nullptr, nullptr);
    if (TweenNode* n = h.node()) n->tick = std::move(tick);
    return h;
}

// The wait is the tween's duration, with nothing to apply, so most steps take the WaitsSilently
// shortcut. A delay of 0 runs the callback on the first step, not inside this call.
TweenHandle TweenManager::DelayedCall(float delay, std::function<void()> cb, TweenTime time) {
    TweenHandle h = NewValue(delay, nullptr, nullptr);
    TweenNode* n = h.node();
    n->time = time;
    n->onComplete = std::move(cb);
    return h;
}

Sequence TweenManager::CreateSequence() {
    TweenNode& n = NewNode();
    n.kind = TweenNode::Kind::Sequence;
    return Sequence(n.index, n.version);
}

// Searches nested sequences too, so one matching child makes the whole outer sequence match.
bool TweenManager::HoldsTarget(const TweenNode& n, const void* target) const {
    if (n.target == target) return true;
    for (const auto& item : n.items) {
        if (item.callback) continue;
        if (const TweenNode* c = Get(item.index, item.version); c && HoldsTarget(*c, target)) return true;
    }
    return false;
}

int TweenManager::Kill(const void* target, bool complete) {
    // Tweens without a target hold null, so a null argument would otherwise match them all.
    if (!target) return 0;
    int killed = 0;
    // The size is read on each pass, so a matching tween created by a kill callback is killed as
    // well.
    for (size_t i = 0; i < active_.size(); ++i) {
        TweenNode* n = slots_[active_[i]].get();
        if (n->alive && !n->nested && HoldsTarget(*n, target)) {
            KillNode(*n, complete);
            ++killed;
        }
    }
    Compact();
    return killed;
}

int TweenManager::KillById(const std::string& id, bool complete) {
    int killed = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        TweenNode* n = slots_[active_[i]].get();
        if (n->alive && !n->nested && n->id == id) {
            KillNode(*n, complete);
            ++killed;
        }
    }
    Compact();
    return killed;
}

int TweenManager::KillAll(bool complete) {
    int killed = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        TweenNode* n = slots_[active_[i]].get();
        if (n->alive && !n->nested) {
            KillNode(*n, complete);
            ++killed;
        }
    }
    Compact();
    return killed;
}

int TweenManager::CompleteAll() {
    int done = 0;
    TweenOps ops{*this};
    for (size_t i = 0; i < active_.size(); ++i) {
        TweenNode* n = slots_[active_[i]].get();
        if (n->alive && !n->nested && !n->complete) {
            ops.CompleteNode(*n);
            ++done;
        }
    }
    Compact();
    return done;
}

bool TweenManager::IsTweening(const void* target) const {
    for (uint32_t i : active_) {
        const TweenNode* n = slots_[i].get();
        if (n->alive && !n->nested && n->playing && HoldsTarget(*n, target)) return true;
    }
    return false;
}

// Counts over the slots, so paused and nested tweens are included: a sequence of three tweens
// counts as 4.
int TweenManager::ActiveCount() const {
    int c = 0;
    for (const auto& s : slots_) c += s->alive ? 1 : 0;
    return c;
}

float TweenManager::NextRandom() {
    // xorshift64*: a private visual stream.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
    return static_cast<float>(r >> 40) / static_cast<float>(1ull << 24);
}

// ---------------------------------------------------------------------------
// TweenHandle

TweenNode* TweenHandle::node() const { return TweenManager::Instance().Get(index_, version_); }

bool TweenHandle::IsActive() const { return node() != nullptr; }
bool TweenHandle::IsPlaying() const {
    auto* n = node();
    // A completed tween counts as playing only when it has been told to run backwards.
    return n && n->playing && !(n->complete && !n->backwards);
}
bool TweenHandle::IsComplete() const {
    auto* n = node();
    return n && n->complete;
}
bool TweenHandle::IsBackwards() const {
    auto* n = node();
    return n && n->backwards;
}
float TweenHandle::Duration() const {
    auto* n = node();
    return n ? n->duration : 0.0f;
}
float TweenHandle::Elapsed() const {
    auto* n = node();
    return n ? n->position : 0.0f;
}
int TweenHandle::CompletedLoops() const {
    auto* n = node();
    return n ? n->completedLoops : 0;
}

// A setter on an ended tween does nothing but still returns the handle, so chained calls go on. A
// comma in the statement must sit inside parentheses, or it splits the macro argument.
#define ENGINE_TWEEN_SET(stmt)         \
    if (TweenNode* n = node()) { stmt; } \
    return *this

TweenHandle& TweenHandle::SetEase(Ease ease) { ENGINE_TWEEN_SET(n->ease = ease; n->curve.reset()); }
TweenHandle& TweenHandle::SetEase(AnimationCurve curve) {
    ENGINE_TWEEN_SET(n->curve = std::make_shared<AnimationCurve>(std::move(curve)));
}
// Set this before adding the tween to a sequence: the sequence reads the child's length, delay
// included, at that moment.
TweenHandle& TweenHandle::SetDelay(float seconds) {
    ENGINE_TWEEN_SET(n->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f);
}
TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
    ENGINE_TWEEN_SET(n->loops = count < 0 ? -1 : std::max(count, 1); n->loopType = type);
}
TweenHandle& TweenHandle::SetTarget(const void* target) { ENGINE_TWEEN_SET(n->target = target); }
TweenHandle& TweenHandle::SetId(std::string id) { ENGINE_TWEEN_SET(n->id = std::move(id)); }
TweenHandle& TweenHandle::SetUpdate(TweenTime time) { ENGINE_TWEEN_SET(n->time = time); }
TweenHandle& TweenHandle::SetTimeScale(float scale) {
    // Negative scales stop the tween instead of reversing it; direction is a separate flag.
    ENGINE_TWEEN_SET(n->timeScale = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f);
}
TweenHandle& TweenHandle::SetAutoKill(bool autoKill) { ENGINE_TWEEN_SET(n->autoKill = autoKill); }
TweenHandle& TweenHandle::OnStart(std::function<void()> cb) { ENGINE_TWEEN_SET(n->onStart = std::move(cb)); }
TweenHandle& TweenHandle::OnUpdate(std::function<void()> cb) { ENGINE_TWEEN_SET(n->onUpdate = std::move(cb)); }
TweenHandle& TweenHandle::OnStepComplete(std::function<void()> cb) {
    ENGINE_TWEEN_SET(n->onStepComplete = std::move(cb));
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> cb) { ENGINE_TWEEN_SET(n->onComplete = std::move(cb)); }
TweenHandle& TweenHandle::OnRewind(std::function<void()> cb) { ENGINE_TWEEN_SET(n->onRewind = std::move(cb)); }
TweenHandle& TweenHandle::OnKill(std::function<void()> cb) { ENGINE_TWEEN_SET(n->onKill = std::move(cb)); }
TweenHandle& TweenHandle::OnCancel(std::function<void()> cb) { ENGINE_TWEEN_SET(n->onCancel = std::move(cb)); }

#undef ENGINE_TWEEN_SET

void TweenHandle::Play() {
    if (TweenNode* n = node(); n && !n->nested) n->playing = true;
}
void TweenHandle::Pause() {
    if (TweenNode* n = node()) n->playing = false;
}
void TweenHandle::PlayForward() {
    TweenNode* n = node();
    if (!n || n->nested) return;
    n->backwards = false;
    n->playing = !n->complete;
}
void TweenHandle::PlayBackwards() {
    TweenNode* n = node();
    if (!n || n->nested) return;
    n->backwards = true;
    // At position 0 there is nothing to play back, unless the tween completed there with no
    // length.
    n->playing = n->position > 0.0f || n->complete;
    if (n->complete && n->duration <= 0.0f) {
        // A zero-length tween goes straight back to its start.
        TweenOps ops{TweenManager::Instance()};
        n->complete = false;
        ops.Evaluate(*n, 0, 0.0f);
        if (n->alive) {
            n->playing = false;
            Call(n->onRewind);
        }
    }
}
void TweenHandle::Restart(bool includeDelay) {
    TweenNode* n = node();
    if (!n || n->nested) return;
    TweenOps ops{TweenManager::Instance()};
    n->backwards = false;
    n->complete = false;
    n->completedLoops = 0;
    n->position = 0.0f;
    n->delayElapsed = includeDelay ? 0.0f : n->delay;
    if (n->started) {
        // Back to the start values; sequence callbacks at time 0 run again
        // on the next step, not here.
        n->seqLoop = 0;
        ops.Evaluate(*n, 0, 0.0f);
        if (!n->alive) return;
    }
    // Set after the evaluation, so those callbacks become due on the next step.
    n->seqPrev = -1.0f;
    n->playing = true;
}
// Unlike Restart, this stops the tween and makes the whole delay run again. onRewind is raised
// only if the tween had started.
void TweenHandle::Rewind() {
    TweenNode* n = node();
    if (!n || n->nested) return;
    TweenOps ops{TweenManager::Instance()};
    n->complete = false;
    n->completedLoops = 0;
    n->position = 0.0f;
    n->delayElapsed = 0.0f;
    n->playing = false;
    if (n->started) {
        n->seqLoop = 0;
        ops.Evaluate(*n, 0, 0.0f);
        if (!n->alive) return;
        n->seqPrev = -1.0f;
        Call(n->onRewind);
    }
}
void TweenHandle::Complete() {
    TweenNode* n = node();
    if (!n || n->nested) return;
    TweenOps{TweenManager::Instance()}.CompleteNode(*n);
}
// Seconds count over all loops and MoveTo clamps them: 2.5 in a 1-second tween with 3 loops is the
// middle of the third. The delay is treated as over.
void TweenHandle::Goto(float seconds, bool andPlay) {
    TweenNode* n = node();
    if (!n || n->nested) return;
    TweenOps ops{TweenManager::Instance()};
    n->delayElapsed = n->delay;
    ops.EnsureStarted(*n);
    if (!n->alive) return;
    bool wasBackwards = n->backwards;
    n->backwards = false;
    ops.MoveTo(*n, seconds, false);
    if (!n->alive) return;
    n->backwards = wasBackwards;
    // A jump to the end leaves the tween stopped, whatever andPlay says.
    if (!n->complete) n->playing = andPlay;
}
void TweenHandle::Kill(bool complete) {
    TweenManager& m = TweenManager::Instance();
    if (TweenNode* n = node()) {
        m.KillNode(*n, complete);
        m.Compact();
    }
}

// ---------------------------------------------------------------------------
// Sequence

namespace {
TweenNode* AdoptChild(TweenManager& m, TweenNode* seq, const TweenHandle& child, TweenNode* c) {
    // A tween can belong to one sequence only, never to itself or an ancestor,
    // and must not have started on its own.
    if (!seq || !c || c == seq || c->nested || seq->kind != TweenNode::Kind::Sequence) return nullptr;
    (void)m;
    (void)child;
    // From here on Update passes over the tween and its parent moves it.
    c->nested = true;
    c->playing = true;
    if (c->loops < 0) c->loops = 1;  // an endless tween would never let the sequence end
    return c;
}
}  // namespace

Sequence& Sequence::Append(TweenHandle tween) {
    TweenManager& m = TweenManager::Instance();
    TweenNode* s = node();
    TweenNode* c = AdoptChild(m, s, tween, tween.node());
    if (!c) return *this;
    float start = s->duration;
    s->items.push_back({c->index, c->version, start, nullptr});
    s->lastItemStart = start;
    s->duration = std::max(s->duration, start + c->FullLength());
    // Asks Compact to take the nested child out of the active list.
    m.dirty_ = true;
    return *this;
}

// Starts together with the latest item. Joining 2 seconds to an appended 1 second gives a length
// of 2, and the next Append begins there.
Sequence& Sequence::Join(TweenHandle tween) {
    TweenManager& m = TweenManager::Instance();
    TweenNode* s = node();
    TweenNode* c = AdoptChild(m, s, tween, tween.node());
    if (!c) return *this;
    float start = s->lastItemStart;
    s->items.push_back({c->index, c->version, start, nullptr});
    s->duration = std::max(s->duration, start + c->FullLength());
    m.dirty_ = true;
    return *this;
}

// Overlaps are allowed, and the length grows only if the child ends after the current end.
Sequence& Sequence::Insert(float atTime, TweenHandle tween) {
    TweenManager& m = TweenManager::Instance();
    TweenNode* s = node();
    TweenNode* c = AdoptChild(m, s, tween, tween.node());
    if (!c) return *this;
    float start = std::isfinite(atTime) ? std::max(0.0f, atTime) : 0.0f;
    s->items.push_back({c->index, c->version, start, nullptr});
    s->lastItemStart = start;
    s->duration = std::max(s->duration, start + c->FullLength());
    m.dirty_ = true;
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (TweenNode* s = node(); s && std::isfinite(seconds) && seconds > 0.0f) {
        // An interval adds no item, only length; a Join after it starts where the interval begins.
        s->lastItemStart = s->duration;
        s->duration += seconds;
    }
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    TweenNode* s = node();
    if (!s || !std::isfinite(seconds) || seconds <= 0.0f) return *this;
    // The join point and the length move by the same amount as the items, so later joins stay
    // aligned.
    for (auto& item : s->items) item.start += seconds;
    s->lastItemStart += seconds;
    s->duration += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> cb) {
    if (TweenNode* s = node(); s && cb) {
        s->lastItemStart = s->duration;
        // A callback at the very end still runs, because the last evaluation reaches the full
        // duration exactly.
        s->items.push_back({0, 0, s->duration, std::move(cb)});
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float atTime, std::function<void()> cb) {
    TweenNode* s = node();
    if (!s || !cb) return *this;
    float at = std::isfinite(atTime) ? std::max(0.0f, atTime) : 0.0f;
    s->lastItemStart = at;
    s->items.push_back({0, 0, at, std::move(cb)});
    // Extends the timeline if needed; otherwise a callback placed beyond the end would never be
    // reached.
    s->duration = std::max(s->duration, at);
    return *this;
}

}  // namespace engine
