// Scene objects: a name, a tag, a layer, an own active flag, one Transform and
// components in the order they were added. Objects are owned by the engine:
// create them with GameObject::Create or Instantiate and end them with Destroy
// (end of frame) or DestroyImmediate; hold them across frames with WeakRef.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/PlacementWatch.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Scene;
class Transform;
template <class T>
T* ComponentCast(Component* c);

class GameObject final : public Object {
public:
    // A new active object, a root of the active scene (or a child of `parent`).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // Builders of whole trees (templates, clones): the object exists but runs no
    // hooks, nor do objects created below it, until FinishCreation() is called on it.
    static GameObject* CreateUnactivated(std::string name, Transform* parent = nullptr);
    void FinishCreation();

    ~GameObject() override;

    Transform* transform() const { return m_transform; }
    Scene* scene() const;
    // Renames the object (its components report the same name).
    void SetName(std::string name) override;

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    // Changes the own flag; hooks run only when the hierarchy state changes.
    void SetActive(bool active);

    int layer() const { return m_layer; }
    void SetLayer(int layer) {
        if (layer == m_layer) return;
        m_layer = layer;
        PlacementWatch::changed = true;  // a watcher of still objects looks again
        ++PlacementWatch::objectChanges;
    }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view t) const { return m_tag == t; }

    // Components in add order; index 0 is the transform.
    const std::vector<Component*>& components() const { return m_componentList; }
    // Bumped whenever a component is added, removed or the transform replaced,
    // so callers can keep lists derived from components() until it changes.
    uint32_t componentsVersion() const { return m_componentsVersion; }

    // Adds a new T. If the object is active, T's Awake and OnEnable run before this returns.
    // A T derived from Transform replaces the current transform (keeping hierarchy and placement).
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "T must derive from engine::Component");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        if constexpr (std::is_base_of_v<Transform, T>) {
            AttachTransform(std::unique_ptr<Transform>(owned.release()), ComponentTypeOf<T>());
        } else {
            AttachComponent(std::unique_ptr<Component>(owned.release()), ComponentTypeOf<T>());
        }
        return raw;
    }
    // Adds an already constructed component whose type is described by `type`
    // (the component registry uses this). Returns it.
    Component* AddComponent(std::unique_ptr<Component> component, const ComponentType& type);

    // `c` as a T, or null: dynamic_cast's answer (see ComponentCast).
    template <class T>
    static T* As(Component* c) {
        return ComponentCast<T>(c);
    }

    // The first component that is a T (or derives from T), destroyed ones excluded.
    template <class T>
    T* GetComponent() const {
        for (Component* c : m_componentList) {
            if (!c->IsDestroyed())
                if (T* t = As<T>(c)) return t;
        }
        return nullptr;
    }
    template <class T>
    bool TryGetComponent(T*& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }
    template <class T>
    T* GetOrAddComponent() {
        if (T* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (Component* c : m_componentList)
            if (!c->IsDestroyed())
                if (T* t = As<T>(c)) out.push_back(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // Depth first from this object (children in order); inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        Component* c = FindInTree(includeInactive, [](Component* x) { return As<T>(x) != nullptr; });
        return c ? As<T>(c) : nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Component*> found;
        CollectInTree(includeInactive, [](Component* x) { return As<T>(x) != nullptr; }, found);
        std::vector<T*> out;
        out.reserve(found.size());
        for (Component* c : found) out.push_back(As<T>(c));
        return out;
    }
    // This object, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        Component* c = FindInParents(includeInactive, [](Component* x) { return As<T>(x) != nullptr; });
        return c ? As<T>(c) : nullptr;
    }

    // Finds by name, or by "a/b/c" path from a root, among active objects of loaded scenes.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    // The first component of kind T on any object of the loaded scenes.
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        return dynamic_cast<T*>(FindComponentAnywhere(includeInactive, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }));
    }

    // A fresh copy of `original` and its subtree: names, tags, layers, active flags,
    // local placement and every component (copied by its copy constructor, then
    // OnCloned). Without a parent the copy is a root of the active scene; with one,
    // `worldPositionStays` false keeps the original's local values under the new parent.
    static GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr,
                                   bool worldPositionStays = false);
    static GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                                   Transform* parent = nullptr);

    // Scene objects alive now (not destroyed).
    static size_t liveCount();

    // Moves this root object (or the root above it) into the keep-across-scene-loads scene.
    void DontDestroyOnLoad();

    // Engine-internal.
    using Predicate = bool (*)(Component*);
    Component* FindInTree(bool includeInactive, Predicate pred) const;
    void CollectInTree(bool includeInactive, Predicate pred, std::vector<Component*>& out) const;
    Component* FindInParents(bool includeInactive, Predicate pred) const;
    static Component* FindComponentAnywhere(bool includeInactive, Predicate pred);

private:
    friend class Transform;
    friend class Component;
    friend class SceneManager;
    friend class ObjectRegistry;
    friend void Destroy(Object*, float);
    friend void DestroyImmediate(Object*);

    explicit GameObject(std::string name);
    void AttachComponent(std::unique_ptr<Component> c, const ComponentType& type);
    void AttachTransform(std::unique_ptr<Transform> t, const ComponentType& type);
    void UpdateActiveInHierarchy(bool parentActive);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void RunDestroy();  // hooks and unlinking of this subtree
    void RemoveComponentNow(Component* c);

    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_owned;
    std::vector<Component*> m_componentList;
    uint32_t m_componentsVersion = 0;
    Scene* m_scene = nullptr;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_suppressed = false;  // under construction (CreateUnactivated)
    bool m_destroying = false;
    int32_t m_registryIndex = -1;
    int32_t m_rootIndex = -1;
};

// Same as GameObject::DontDestroyOnLoad for the component's or object's scene object.
void DontDestroyOnLoad(Object* object);

namespace detail {
// What ComponentCast<T> remembers, per T and per thread: for each class of
// component met (with where its Component part sits in it), where its T part
// sits. Open addressing, no eviction: a lookup either finds its class or stops
// at the first empty entry. Filled to three quarters at most; classes met after
// that are answered by dynamic_cast alone.
struct ComponentCastTable {
    static constexpr unsigned kSize = 256;  // a power of two
    static constexpr unsigned kMaxUsed = kSize / 4 * 3;
    static constexpr int32_t kNotAT = INT32_MIN;
    struct Entry {
        const std::type_info* type;
        int32_t fromTop;  // where the Component part sits in its complete object
        int32_t offset;   // from the Component part to the T part, or kNotAT
    };
    Entry entries[kSize];
    unsigned used;
    static unsigned Home(const std::type_info* type) {
        // Fibonacci hashing: type_info objects sit close together, so their
        // addresses differ mostly in the low bits.
        return static_cast<unsigned>((reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15ull) >> 56);
    }
};
static_assert(ComponentCastTable::kSize == 256, "Home() takes the top 8 bits");
}  // namespace detail

// `c` as a T (or null), exactly as dynamic_cast<T*>(c) answers, remembered
// per run-time type: a component of a given class always sits at the same
// distance from its T part (or has none), so after the first cast of a class
// the answer is a table look-up instead of a walk of the class graph with its
// name comparisons. A UI walk or a mode object of twenty systems meets dozens
// of classes per T, so the table keeps every class it meets.
template <class T>
T* ComponentCast(Component* c) {
    if (!c) return nullptr;
    using Table = detail::ComponentCastTable;
    static thread_local Table table;  // zero-filled: all entries empty
    const std::type_info* type = &typeid(*c);
    char* self = reinterpret_cast<char*>(c);
    const auto fromTop = static_cast<int32_t>(self - static_cast<char*>(dynamic_cast<void*>(c)));
    unsigned i = Table::Home(type);
    for (;; i = (i + 1) & (Table::kSize - 1)) {
        const Table::Entry& e = table.entries[i];
        if (e.type == type && e.fromTop == fromTop)
            return e.offset == Table::kNotAT ? nullptr : reinterpret_cast<T*>(self + e.offset);
        if (!e.type) break;  // never met: `i` is the first empty entry of its run
    }
    T* t = dynamic_cast<T*>(c);
    if (table.used < Table::kMaxUsed) {
        ++table.used;
        table.entries[i] = {type, fromTop, t ? static_cast<int32_t>(reinterpret_cast<char*>(t) - self) : Table::kNotAT};
    }
    return t;
}

// Inline: asked for by every collider sync and every move, each frame.
inline Transform* Component::transform() const { return m_gameObject ? m_gameObject->transform() : nullptr; }

template <class T>
T* Component::GetComponent() const {
    return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_gameObject ? m_gameObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return m_gameObject ? m_gameObject->GetComponentInParent<T>(includeInactive) : nullptr;
}

}  // namespace engine

#include "engine/core/Transform.h"
