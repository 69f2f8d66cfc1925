// The base of everything the world ticks: a guid, a life of initialisation and
// release, its own UpdateProcesser for its components, and the value
// animations it owns.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/GameObject.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/EGameModeType.h"
#include "framework/core/UpdateProcesser.h"

class World;

// The world's four passes over its actors, as bits of a set.
enum ActorPass : uint8_t {
    kActorPassUpdate = 1,
    kActorPassLateUpdate = 2,
    kActorPassFixedUpdate = 4,
    kActorPassLateFixedUpdate = 8,
    kActorPassesAll = 15,
};

class Actor : public engine::Component {
public:
    Actor() = default;
    // A copy (a spawned instance of a template) keeps the designer state only.
    Actor(const Actor& o) : engine::Component(o), m_player(o.m_player) {}

    virtual bool AutoAddToWorld() const { return true; }
    virtual bool AutoRemoveToWorld() const { return true; }
    virtual bool Runing() const { return m_runing; }
    virtual void SetRuning(bool value) { m_runing = value; }
    virtual void ReleaseSelf() {}
    virtual void OnInit() {}
    virtual void LateInit() {}
    // Cancels the owned value animations that still run.
    virtual void OnRelease();
    virtual void OnActorDestory() {}
    virtual void OnUpdate(float delta) {}
    virtual void OnFixedUpdate(float delta) {}
    virtual void OnLateUpdate(float delta) {}
    virtual void OnLateFixedUpdate(float delta) {}
    virtual E_Player Player() const { return m_player; }
    virtual void SetPlayer(E_Player p) { m_player = p; }
    virtual float MoveSpeed() const { return 0.0f; }
    virtual float Radius() const { return 0.0f; }

    void InitActor(World* world);
    void ReleaseActor();

    void ActorUpdate(float delta);
    void ActorLateUpdate(float delta);
    void ActorFixedUpdate(float delta);
    void ActorLateFixedUpdate(float delta);
    // The passes the actor has something for: those of its own overrides
    // and those its components take part in. The world's walk of a pass goes
    // past an actor without it (calling it would do nothing).
    uint8_t Passes() const { return m_passes; }

    template <class T>
    void AddUpdater(T* updater) {
        m_updateProcesser.AddUpdater(updater);
        RefreshPasses();
    }
    template <class T>
    void RemoveUpdater(T* updater) {
        m_updateProcesser.RemoveUpdater(updater);
        RefreshPasses();
    }
    const UpdateProcesser& Processer() const { return m_updateProcesser; }

    // A value animation owned by the actor, given as the call that cancels it.
    // The handle is the call, not a tween object, so any animation library can
    // register; the call must be harmless for an animation that has finished.
    void AddMotion(std::function<void()> cancel) { motionList.push_back(std::move(cancel)); }

    static void ClearGuid() { nextGuid = 1; }
    static int NextGuid() { return nextGuid; }

    int GUID() const { return guid; }
    bool Inited() const { return inited; }
    World* CurrentWorld() const { return m_world.Get(); }
    virtual bool IsGameMode() const { return false; }

    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void InitGuid();
    void SetGuid(int value) { guid = value; }
    // The passes whose On...Update the actor's class overrides with work of
    // its own; asked once when the actor joins a world. All four unless the
    // class says otherwise, best with OwnPassesOf<itself>().
    virtual uint8_t OwnPasses() const { return kActorPassesAll; }
    // The passes T overrides (T or a class between it and Actor). Only for a
    // final class: a subclass could add an override the answer would miss.
    template <class T>
    static constexpr uint8_t OwnPassesOf() {
        static_assert(std::is_final_v<T>, "a subclass could override a pass that T does not");
        using Pass = void (Actor::*)(float);
        uint8_t passes = 0;
        if (!std::is_same_v<decltype(&T::OnUpdate), Pass>) passes |= kActorPassUpdate;
        if (!std::is_same_v<decltype(&T::OnLateUpdate), Pass>) passes |= kActorPassLateUpdate;
        if (!std::is_same_v<decltype(&T::OnFixedUpdate), Pass>) passes |= kActorPassFixedUpdate;
        if (!std::is_same_v<decltype(&T::OnLateFixedUpdate), Pass>) passes |= kActorPassLateFixedUpdate;
        return passes;
    }

private:
    friend class World;
    static inline int nextGuid = 1;

    void RefreshPasses();

    bool inited = false;
    bool m_runing = false;
    uint8_t m_ownPasses = kActorPassesAll;
    uint8_t m_passes = kActorPassesAll;
    // The world's list: where this actor was last placed in it and how many
    // entries it has there (more than one only when re-added after a release
    // that did not remove it; then removal searches as before).
    size_t m_worldSlot = 0;
    int m_worldEntries = 0;
    int guid = 0;
    engine::WeakRef<World> m_world;  // kept after release; empty once the world is gone
    std::vector<std::function<void()>> motionList;
    UpdateProcesser m_updateProcesser;
    E_Player m_player = E_Player::P2;
};

// An actor with a view animated by the engine's animation controller.
class Pawn : public Actor {
public:
    Pawn() = default;
    Pawn(const Pawn& o) : Actor(o), m_anim(o.m_anim) {}
    // The animation controller of the view, set by the battle's view part
    // (ActorCmpt_View); typed as a plain component so the framework needs no view type.
    engine::Component* Animator() const { return m_anim; }
    void SetAnimator(engine::Component* anim) { m_anim = anim; }

private:
    engine::Component* m_anim = nullptr;
};

template <class T>
World* ActorComponent<T>::CurrentWorld() const {
    return m_owner ? static_cast<const Actor*>(m_owner)->CurrentWorld() : nullptr;
}
