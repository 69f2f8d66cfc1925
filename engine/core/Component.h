// Components: the behaviours attached to scene objects. Override the hooks you
// need (keep them public so the engine can see which ones a type implements and
// leave it out of the per-frame lists it does not use):
//
//   Awake        once, when the component first exists on an active object
//   OnEnable     each time it becomes active and enabled
//   Start        once, before its first FixedUpdate/Update/LateUpdate
//   FixedUpdate  each fixed step (Time::fixedDeltaTime)
//   Update       each frame
//   LateUpdate   each frame, after routines and tweens
//   OnDisable    each time it stops being active and enabled (also before destruction)
//   OnDestroy    once, when destroyed (only if Awake ran)
//
// Components created, enabled, disabled or destroyed during a pass: a removed
// one is not called again, none is skipped, and one added during a pass is first
// called in the next pass of that kind (its Start runs before that).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class FieldReader;  // engine/assets: reads a component's designer fields from a template
class Component;

// Hooks a component type overrides (engine-internal bit set).
enum ComponentHook : uint32_t {
    kHookStart = 1u << 0,
    kHookFixedUpdate = 1u << 1,
    kHookUpdate = 1u << 2,
    kHookLateUpdate = 1u << 3,
    kHookOnEnable = 1u << 4,
    kHookOnDisable = 1u << 5,
};

// Bits a library built on the engine keeps about its component classes,
// worked out from the class when it is first described (by specialising
// this for its classes); 0 for every other class.
template <class T>
struct ComponentClassBits {
    static constexpr uint32_t value = 0;
};

// Static description of one component class.
struct ComponentType {
    std::string name;
    uint32_t hooks = 0;
    uint32_t classBits = 0;  // ComponentClassBits<the class>
    Component* (*clone)(const Component&) = nullptr;  // null when not copyable
    const std::type_info* typeInfo = nullptr;
};

// Demangled, namespace-free class name of a type.
std::string ShortTypeName(const std::type_info& info);

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;

    // Switch of this component (the engine's "enabled"); scene-object activation is separate.
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return m_enableCalled; }

    const ComponentType& type() const { return *m_type; }
    const std::string& typeName() const { return m_type->name; }

    // Same as the scene object's operations.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const { return tag() == t; }

    // Routines of this component.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Hooks (see the table above).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Application notifications, sent to every active and enabled component.
    virtual void OnApplicationFocus(bool hasFocus) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    // Reads designer fields when built from a template (before Awake). Throw
    // (FieldReader does) to reject a bad field. Only read here: templates are
    // also checked at load by reading into a component attached to no object.
    virtual void ReadFields(FieldReader& reader) {}
    // After cloning by Instantiate: this is the copy, `original` the source.
    virtual void OnCloned(const Component& original) {}

protected:
    // Copies designer state only: the copy gets its own identity and no object.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    // A component whose Update has nothing to do until something wakes it
    // (a player with nothing playing) leaves the Update pass alone: the pass
    // then passes over it without touching it, and it keeps its place in the
    // pass order. Enabling it again wakes it. Only for a type whose Update
    // is final, so no derived Update is skipped with it.
    void SetUpdateAwake(bool awake);
    // For canvases: attaching, removing, switching or destroying this
    // component can change which canvas is another's root.
    void SetShapesCanvasRoots() { m_shapesCanvasRoots = true; }

private:
    friend class GameObject;
    friend class Transform;
    friend class FrameLoop;
    friend class HookList;

    GameObject* m_gameObject = nullptr;
    const ComponentType* m_type = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableCalled = false;  // OnEnable ran and OnDisable is owed
    bool m_shapesCanvasRoots = false;
    int32_t m_slots[4] = {-1, -1, -1, -1};  // positions in the frame loop's hook lists
    int32_t m_routines = 0;                 // routines running on it
    friend class RoutineRunner;
};

namespace detail {
template <class T, class Base, class Fn>
constexpr bool Overrides(Fn) {
    return !std::is_same_v<Fn, void (Base::*)()>;
}
#define ENGINE_DETAIL_OVERRIDES(T, Hook) \
    ([] { if constexpr (requires { &T::Hook; }) return ::engine::detail::Overrides<T, ::engine::Component>(&T::Hook); else return true; }())

template <class T>
const ComponentType& MakeComponentType() {
    static const ComponentType type = [] {
        ComponentType t;
        t.name = ShortTypeName(typeid(T));
        t.typeInfo = &typeid(T);
        t.classBits = ComponentClassBits<T>::value;
        if (ENGINE_DETAIL_OVERRIDES(T, Start)) t.hooks |= kHookStart;
        if (ENGINE_DETAIL_OVERRIDES(T, FixedUpdate)) t.hooks |= kHookFixedUpdate;
        if (ENGINE_DETAIL_OVERRIDES(T, Update)) t.hooks |= kHookUpdate;
        if (ENGINE_DETAIL_OVERRIDES(T, LateUpdate)) t.hooks |= kHookLateUpdate;
        // A pooled object is switched on and off many times a frame: a class
        // keeping the empty base hooks is not called for them.
        if (ENGINE_DETAIL_OVERRIDES(T, OnEnable)) t.hooks |= kHookOnEnable;
        if (ENGINE_DETAIL_OVERRIDES(T, OnDisable)) t.hooks |= kHookOnDisable;
        if constexpr (std::is_copy_constructible_v<T>) {
            t.clone = [](const Component& c) -> Component* { return new T(static_cast<const T&>(c)); };
        }
        return t;
    }();
    return type;
}
#undef ENGINE_DETAIL_OVERRIDES
}  // namespace detail

template <class T>
const ComponentType& ComponentTypeOf() {
    static_assert(std::is_base_of_v<Component, T>, "T must derive from engine::Component");
    return detail::MakeComponentType<T>();
}

}  // namespace engine

#include "engine/core/GameObject.h"
