// Components of an actor: initialised in three phases with their siblings
// (every sibling finishes a phase before any starts the next) and released
// with the actor. A component takes part in the actor's passes by
// implementing IUpdate, ILateUpdate, IFixedUpdate or ILateFixedUpdate; its
// Enabled() (switched on and initialised) serves those interfaces.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/core/IUpdate.h"

class Actor;
class World;

template <class T = void>
class ActorComponent;

template <>
class ActorComponent<void> : public engine::Component, public virtual IPassMember {
public:
    bool Enabled() const override { return enabled() && m_inited; }

    virtual void OnInitBegin() {}
    virtual void OnIniting() {}
    virtual void OnInitEnd() {}
    virtual void OnRelease() {}

    engine::Transform* Trans() const { return m_trans; }
    void SetTrans(engine::Transform* t) { m_trans = t; }
    engine::GameObject* GO() const { return m_go; }
    void SetGO(engine::GameObject* go) { m_go = go; }
    bool Inited() const { return m_inited; }
    // A member whose pass calls have nothing to do until something wakes it
    // (a state machine with no state and no orders) may sleep: the pass lists
    // then pass over it without a call while its class keeps the base
    // Enabled(), and it keeps its place in the pass order. Its Enabled() is
    // unchanged, and every new life starts awake. For all its passes at once.
    void SetPassAwake(bool awake) {
        m_passAsleep = !awake;
        m_passOn = m_inited && awake;
    }
    bool PassAsleep() const { return m_passAsleep; }
    // Initialised and awake: what a pass list reads beside the on-switch.
    bool PassOn() const { return m_passOn; }
    // The actor that initialised this component (on the same object).
    Actor* OwnerActor() const { return m_actor; }

    // A destroyed component leaves its actor's pass lists.
    void OnDestroy() override;

protected:
    ActorComponent() = default;
    // Copies (template instances) start uninitialised.
    ActorComponent(const ActorComponent& o) : engine::Component(o) {}

    // Base steps of each phase, run by the actor before the phase hook; the
    // typed bases use them so that a subclass overriding a hook cannot lose them.
    virtual void BaseInitBegin() {}
    virtual void BaseIniting() {}
    virtual void BaseRelease() {}

private:
    friend class Actor;
    void PhaseBegin(Actor* actor);
    void PhaseIniting();
    void PhaseEnd();
    void PhaseRelease();

    engine::Transform* m_trans = nullptr;
    engine::GameObject* m_go = nullptr;
    Actor* m_actor = nullptr;
    bool m_inited = false;
    bool m_passAsleep = false;
    bool m_passOn = false;  // m_inited && !m_passAsleep
};

// Told of each component class when it is first described: whether its
// Enabled() is ActorComponent<void>'s own (no class between overrides it),
// so that pass lists may read the two flags without a call.
inline constexpr uint32_t kPlainPassGate = 1u;
namespace engine {
template <class T>
    requires std::is_base_of_v<::ActorComponent<void>, T>
struct ComponentClassBits<T> {
    static constexpr uint32_t value =
        std::is_same_v<decltype(&T::Enabled), bool (::ActorComponent<void>::*)() const> ? kPlainPassGate : 0u;
};
}  // namespace engine

// A component of an actor of class T: Owner is the T on the same object, set
// in the first phase before any sibling's OnIniting.
template <class T>
class ActorComponent : public ActorComponent<void> {
public:
    T* Owner() const { return m_owner; }
    World* CurrentWorld() const;

protected:
    ActorComponent() = default;
    ActorComponent(const ActorComponent& o) : ActorComponent<void>(o) {}
    void BaseInitBegin() override { m_owner = gameObject()->template GetComponent<T>(); }

private:
    T* m_owner = nullptr;
};
