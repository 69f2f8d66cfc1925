// Scene-object helpers: activation without redundant calls, deferred
// destruction of children, finds by name or path and a routine that retries
// a find; the wait routines of animations; the component get-or-add.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace Quarn::Engine {

class GameObjUitl {
public:
    // Sets the own active flag only when it differs.
    static void SetObjActive(engine::GameObject* self, bool active);
    // End-of-frame destruction of every direct child's object, first to last.
    static void DestroyAllChildren(engine::Transform* self);
    // Without a parent: the global find among active objects; with one: the
    // descendant at `path` ("a/b") below it.
    static engine::GameObject* FindObj(std::string_view path, engine::Transform* parent = nullptr);
    // A routine that tries FindObj(path) up to retryCount times, retryInterval
    // scaled seconds apart; calls onFind with the object, or after the last
    // miss writes "can not find gameObject :::\n" + path to the console and
    // calls onFail. A retryCount of 0 or less ends at once without a callback.
    static engine::Routine FindGameObject(std::string path, std::function<void(engine::GameObject*)> onFind,
                                          std::function<void()> onFail, float retryInterval, int retryCount);
};

// What the wait routines read of an animation state machine.
// An interface so the foundation needs no animation type: the skeletal and
// clip animation components implement it.
class IAnimatorState {
public:
    virtual ~IAnimatorState() = default;
    virtual bool IsAnimatorAlive() const = 0;
    virtual bool IsInState(int layer, std::string_view name) const = 0;
    virtual float NormalizedTime(int layer) const = 0;
    virtual float StateLength(int layer) const = 0;
};

// What the wait routine reads of a legacy clip player.
class ILegacyClipPlayer {
public:
    virtual ~ILegacyClipPlayer() = default;
    virtual bool isPlaying() const = 0;
};

class AnimatorUtil {
public:
    // Waits a frame, then until layer `index` leaves the state `name`, reaches
    // its end, or the state machine is gone, sleeping the rest of each pass.
    static engine::Routine WaitForPlaying(const IAnimatorState* anim, std::string name, int index);
    // Waits a frame, then frame by frame while the player plays.
    static engine::Routine WaitForPlaying(const ILegacyClipPlayer* anim);
};

}  // namespace Quarn::Engine

class EngineExtension {
public:
    template <class T>
    static T* GetOrAddComponent(engine::GameObject* go) {
        return go->GetOrAddComponent<T>();
    }
};
