// Value tweens, sequences and delayed calls, stepped once per frame by the
// frame loop through TweenManager::Update.
//
//   TweenManager::Instance().To(0.0f, 1.0f, 0.5f, [&](float v) { alpha = v; })
//       .SetEase(Ease::OutQuad).SetTarget(this).OnComplete([] { ... });
//
// A tween is reached through a TweenHandle (slot index and version). A handle
// of a killed tween stays safe to use: every call on it does nothing and the
// queries answer "not active". Tweens created or killed while the manager
// steps are handled without skipping others: a tween created during a step is
// first stepped on the next Update, a tween killed during a step is not
// called again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"

namespace engine {

enum class LoopType : uint8_t {
    Restart,      // every loop runs start to end
    Yoyo,         // odd loops run end to start
    Incremental,  // every loop continues from where the previous ended
};

// Which clock drives a tween: the scaled game time (a time scale of 0 holds
// the tween) or the unscaled real time.
enum class TweenTime : uint8_t { Scaled, Unscaled };

class GameObject;
class TweenManager;
struct TweenNode;
struct TweenOps;

class TweenHandle {
public:
    TweenHandle() = default;

    // True while the tween exists (not killed). A completed tween with
    // auto-kill on is gone; with auto-kill off it stays active until killed.
    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;
    bool IsBackwards() const;
    // Seconds of one loop, without delay.
    float Duration() const;
    // Position in seconds over all loops (without delay).
    float Elapsed() const;
    int CompletedLoops() const;

    // Settings; each returns the handle for chaining and does nothing on an
    // inactive handle. Settings of a tween inside a sequence that change its
    // length (delay, loops) must be made before it is added to the sequence.
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetEase(AnimationCurve curve);  // curve over [0, 1]
    TweenHandle& SetDelay(float seconds);
    // count: 1 plays once, n plays n times, -1 (any negative) loops forever.
    TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
    TweenHandle& SetTarget(const void* target);
    // Binds the tween to a scene object: its target becomes the object and
    // the tween is killed (without completing) when the object is destroyed.
    TweenHandle& SetLink(GameObject* object);
    TweenHandle& SetId(std::string id);
    TweenHandle& SetUpdate(TweenTime time);
    TweenHandle& SetTimeScale(float scale);
    // Off: a completed tween stays (paused at its end) so it can be replayed.
    TweenHandle& SetAutoKill(bool autoKill);

    TweenHandle& OnStart(std::function<void()> cb);          // first step after the delay
    TweenHandle& OnUpdate(std::function<void()> cb);         // after every applied step
    TweenHandle& OnStepComplete(std::function<void()> cb);   // end of every loop
    TweenHandle& OnComplete(std::function<void()> cb);       // end of the last loop, playing forward
    TweenHandle& OnRewind(std::function<void()> cb);         // reached the start playing backwards, or Rewind()
    TweenHandle& OnKill(std::function<void()> cb);           // removed, for whatever reason
    TweenHandle& OnCancel(std::function<void()> cb);         // removed before completing

    // Control. Play/Pause toggle stepping; PlayForward/PlayBackwards set the
    // direction and play; Restart goes back to the start (delay included when
    // asked) and plays forward; Rewind goes to the start and pauses; Complete
    // jumps to the end (callbacks run); Goto places at a position in seconds.
    void Play();
    void Pause();
    void PlayForward();
    void PlayBackwards();
    void Restart(bool includeDelay = true);
    void Rewind();
    void Complete();
    void Goto(float seconds, bool andPlay = false);
    // Removes the tween. With complete, it first jumps to its end (its end
    // value applied and OnComplete run); OnKill runs in both cases.
    void Kill(bool complete = false);

    uint32_t index() const { return index_; }
    uint32_t version() const { return version_; }
    bool operator==(const TweenHandle&) const = default;

protected:
    friend class TweenManager;
    friend class Sequence;
    TweenHandle(uint32_t index, uint32_t version) : index_(index), version_(version) {}
    TweenNode* node() const;

    uint32_t index_ = 0;
    uint32_t version_ = 0;  // 0: no tween
};

// A timeline of tweens, intervals and callbacks; itself a tween (it can
// loop, be delayed, killed and nested). Tweens added to a sequence leave the
// manager's own list: the sequence steps them.
class Sequence : public TweenHandle {
public:
    Sequence() = default;

    Sequence& Append(TweenHandle tween);            // after everything so far
    Sequence& Join(TweenHandle tween);              // at the start of the last item added (tween, interval or callback)
    Sequence& Insert(float atTime, TweenHandle tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);       // shifts everything later
    Sequence& AppendCallback(std::function<void()> cb);
    Sequence& InsertCallback(float atTime, std::function<void()> cb);

private:
    friend class TweenManager;
    Sequence(uint32_t index, uint32_t version) : TweenHandle(index, version) {}
};

// The settings of one value tween as designer data holds them (a record
// with value equality); TweenManager::Create starts a tween from one.
template <typename T>
struct TweenSettings {
    T startValue{};
    T endValue{};
    float duration = 0.0f;
    Ease ease = Ease::Linear;
    std::optional<AnimationCurve> customEaseCurve;  // used instead of `ease` when set
    float delay = 0.0f;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    TweenTime time = TweenTime::Scaled;
    bool bindOnCreate = false;  // apply the start value at once, not at the first step

    bool operator==(const TweenSettings&) const = default;
};

// Per-type interpolation used by value tweens.
inline float TweenLerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vector2 TweenLerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
inline Vector3 TweenLerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
inline Color TweenLerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Adds the tween step to the frame loop (after the frame's update and
// routines: scaled and unscaled frame time) and a reset hook, once. The
// manager's Instance() calls it.
void InstallTweenSystem();

class TweenManager {
public:
    static TweenManager& Instance();
    // Kills every tween without callbacks and restores the default settings
    // (for tests and scene resets).
    static void ResetInstance();

    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Steps every playing top-level tween by its clock's delta.
    void Update(float scaledDelta, float unscaledDelta);

    // Value tween from `from` to `to`. T: float, Vector2, Vector3, Color.
    template <typename T>
    TweenHandle To(T from, T to, float duration, std::function<void(std::type_identity_t<T>)> setter);
    // A value tween from designer settings.
    template <typename T>
    TweenHandle Create(const TweenSettings<T>& settings, std::function<void(std::type_identity_t<T>)> setter);

    // Value tween whose start is read with `getter` when it starts (after its
    // delay), so it runs from wherever the value stands then.
    template <typename T>
    TweenHandle To(std::function<std::type_identity_t<T>()> getter,
                   std::function<void(std::type_identity_t<T>)> setter, T to, float duration);

    // Shakes around `origin`: vibrato shakes per second, randomness in degrees
    // (0..180) of how far each shake may turn from the previous one, fading
    // to no offset when fadeOut. The setter gets origin + offset and origin at
    // the end. Offsets come from the manager's own seeded stream (visual only,
    // so a battle's random sequence is not disturbed).
    TweenHandle Shake(Vector3 origin, std::function<void(Vector3)> setter, float duration, Vector3 strength,
                      int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);

    // A tween that hands its position (seconds into the loop, 0 to duration)
    // to `tick` at every step instead of easing a value: one node, for a
    // caller that works out its own values. Settings and callbacks as for a
    // value tween.
    TweenHandle Ticker(float duration, std::function<void(float)> tick);

    // Runs `cb` once after `delay` seconds of the given clock; a delay of 0 or
    // less runs it on the next Update.
    TweenHandle DelayedCall(float delay, std::function<void()> cb, TweenTime time = TweenTime::Scaled);

    Sequence CreateSequence();

    // Kill by target or id; sequences holding a tween of that target are
    // killed whole (they would otherwise write to it). Returns how many
    // top-level tweens were killed.
    int Kill(const void* target, bool complete = false);
    int KillById(const std::string& id, bool complete = false);
    int KillAll(bool complete = false);
    int CompleteAll();
    bool IsTweening(const void* target) const;

    // Number of live tweens (top-level and nested).
    int ActiveCount() const;
    // Whether Update is stepping the tweens now: a tween restarted meanwhile
    // may still step in this frame, where a new one waits for the next.
    bool updating() const { return updating_ > 0; }

    // Speed of every tween (1 by default), multiplied with the frame deltas.
    float timeScale = 1.0f;
    // Ease of new tweens when none is set. Linear by default.
    Ease defaultEase = Ease::Linear;
    // Seed of the shake stream.
    void SetSeed(uint64_t seed) { rng_ = seed ? seed : 0x9E3779B97F4A7C15ull; }

private:
    friend class TweenHandle;
    friend class Sequence;
    friend struct TweenOps;

    TweenNode* Get(uint32_t index, uint32_t version) const;
    TweenNode& NewNode();
    TweenHandle HandleOf(const TweenNode& n) const;
    TweenHandle NewValue(float duration, std::function<void()> capture, std::function<void(float, int)> apply);
    void KillNode(TweenNode& n, bool complete);
    void Release(TweenNode& n);
    void Compact();
    float NextRandom();  // [0, 1)
    bool HoldsTarget(const TweenNode& n, const void* target) const;

    std::vector<std::unique_ptr<TweenNode>> slots_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> active_;  // top-level tweens, in creation order
    int updating_ = 0;
    bool dirty_ = false;
    uint64_t rng_ = 0x9E3779B97F4A7C15ull;
    static std::unique_ptr<TweenManager> instance_;
};

template <typename T>
TweenHandle TweenManager::To(T from, T to, float duration, std::function<void(std::type_identity_t<T>)> setter) {
    auto state = std::make_shared<std::pair<T, T>>(from, to);
    return NewValue(duration, nullptr, [state, setter = std::move(setter)](float p, int loop) {
        if (!setter) return;
        if constexpr (std::is_same_v<T, Color>) {
            (void)loop;  // colours do not accumulate over incremental loops
            setter(TweenLerp(state->first, state->second, p));
        } else {
            T delta = state->second - state->first;
            T start = state->first + delta * static_cast<float>(loop);
            setter(TweenLerp(start, start + delta, p));
        }
    });
}

template <typename T>
TweenHandle TweenManager::To(std::function<std::type_identity_t<T>()> getter,
                             std::function<void(std::type_identity_t<T>)> setter, T to, float duration) {
    auto state = std::make_shared<std::pair<T, T>>(T{}, to);
    auto capture = [state, getter = std::move(getter)]() {
        if (getter) state->first = getter();
    };
    return NewValue(duration, std::move(capture), [state, setter = std::move(setter)](float p, int loop) {
        if constexpr (std::is_same_v<T, Color>) {
            (void)loop;
            if (setter) setter(TweenLerp(state->first, state->second, p));
        } else {
            T delta = state->second - state->first;
            T start = state->first + delta * static_cast<float>(loop);
            if (setter) setter(TweenLerp(start, start + delta, p));
        }
    });
}

template <typename T>
TweenHandle TweenManager::Create(const TweenSettings<T>& s, std::function<void(std::type_identity_t<T>)> setter) {
    if (s.bindOnCreate && setter) setter(s.startValue);
    TweenHandle h = To<T>(s.startValue, s.endValue, s.duration, std::move(setter));
    h.SetDelay(s.delay).SetLoops(s.loops, s.loopType).SetUpdate(s.time);
    if (s.customEaseCurve) {
        h.SetEase(*s.customEaseCurve);
    } else {
        h.SetEase(s.ease);
    }
    return h;
}

}  // namespace engine
