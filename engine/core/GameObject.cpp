// Scene objects, components and their bookkeeping.
#include "engine/core/GameObject.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "engine/core/HierarchyStamp.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Atomic, so objects constructed on different threads still get different ids. Counting starts at
// 1.
std::atomic<int32_t> g_nextInstanceId{1};

// Owns every object. Destroyed ones move from `all` to a graveyard, where their memory stays
// readable for hooks still on the call stack, and are freed when dispatchDepth, the count of
// running frames, passes and hooks, is zero.
struct RegistryState {
    std::vector<std::unique_ptr<GameObject>> all;
    std::vector<std::unique_ptr<GameObject>> graveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    struct Pending {
        // A token rather than a pointer: if the object is destroyed another way before its turn,
        // the token reads null and the entry is passed over.
        std::shared_ptr<detail::LifeToken> token;
        double due;
    };
    std::vector<Pending> pending;       // end of this frame
    std::vector<Pending> delayed;       // after a delay
    int dispatchDepth = 0;
};
RegistryState& Reg() {
    static RegistryState r;
    return r;
}
}  // namespace

// ---------------------------------------------------------------- Object

Object::Object() : m_instanceId(g_nextInstanceId.fetch_add(1)) {}

Object::~Object() {
    // Tokens are shared and may outlive the object, so they are cleared here as well for objects
    // that never went through MarkDestroyed.
    if (m_token) m_token->object = nullptr;
}

const std::shared_ptr<detail::LifeToken>& Object::lifeToken() const {
    // Made on first request, so objects nobody refers to weakly cost no allocation. A token first
    // asked for after destruction starts out null.
    if (!m_token) {
        m_token = std::make_shared<detail::LifeToken>();
        m_token->object = m_destroyed ? nullptr : const_cast<Object*>(this);
    }
    return m_token;
}

// Ends the object logically: tokens read null from here on, while the memory stays until the
// graveyard is freed. Code holding a raw pointer across a hook must therefore test IsDestroyed.
void Object::MarkDestroyed() {
    BumpHierarchyStamp();
    m_destroyed = true;
    m_destroyPending = false;
    if (m_token) m_token->object = nullptr;
}

std::string ShortTypeName(const std::type_info& info) {
    int status = 0;
    // The demangler returns malloc'd memory, hence the free below, which accepts null. On failure
    // the raw type name is used.
    char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : info.name();
    std::free(demangled);
    // Drop template arguments' namespaces only at top level: "a::b::Foo<x::Y>" -> "Foo<x::Y>".
    size_t depth = 0, cut = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char ch = name[i];
        if (ch == '<') ++depth;
        else if (ch == '>') --depth;
        else if (depth == 0 && ch == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 2;
    }
    // `cut` ends just behind the last top-level \"::\". For \"a::b::Foo\" it goes from 0 to 3 to
    // 6, leaving \"Foo\"; a name without a namespace keeps its whole length.
    return name.substr(cut);
}

std::string ObjectPath(const GameObject* go) {
    if (!go) return "<none>";
    std::string path = go->name();
    // Walks up and puts each ancestor in front, giving root/child/leaf.
    for (Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
    return path;
}

// Calls one hook and keeps its exceptions from the caller, so activation and destruction go on
// with the next component. The raised depth keeps `c` readable for the error message even if the
// hook destroyed it.
void CallHook(Component* c, void (Component::*hook)(), const char* hookName) {
    int& depth = Reg().dispatchDepth;
    ++depth;
    try {
        (c->*hook)();
    } catch (const std::exception& e) {
        Log::Error("Exception in " + c->typeName() + "." + hookName + " on \"" + ObjectPath(c->gameObject()) +
                   "\": " + e.what());
    } catch (...) {
        Log::Error("Unknown exception in " + c->typeName() + "." + hookName + " on \"" + ObjectPath(c->gameObject()) + "\"");
    }
    --depth;
}

// ---------------------------------------------------------------- HookList

void HookList::Compact() {
    // A pass steps over a hole for less than a compaction costs per entry:
    // the list closes its holes once they are a quarter of it, not after
    // every frame that switched something off (pooled effects do, each frame).
    if (m_holes == 0 || m_holes * 4 < m_items.size()) return;
    // Reached with 25 holes in 100 entries, but not with 24. The write index never passes the read
    // index, so entries slide down in place and keep their order.
    size_t w = 0;
    for (size_t r = 0; r < m_items.size(); ++r) {
        Component* c = m_items[r];
        if (!c) continue;
        // m_slots records where the component sits in this list. It has to follow the move, or its
        // slot would point at another component's entry.
        c->m_slots[m_slot] = static_cast<int32_t>(w);
        m_awake[w] = m_awake[r];
        m_items[w++] = c;
    }
    m_items.resize(w);
    m_awake.resize(w);
    m_holes = 0;
}

void HookList::Clear() {
    // Components can outlive the clearing, so each is told it is no longer listed instead of
    // keeping an index into an empty list.
    for (Component* c : m_items)
        if (c) c->m_slots[m_slot] = -1;
    m_items.clear();
    m_awake.clear();
    m_holes = 0;
}

EngineLists& Lists() {
    static EngineLists lists;
    return lists;
}

// ---------------------------------------------------------------- Component

Component::Component(const Component& other)
    : Object(), m_enabled(other.m_enabled), m_shapesCanvasRoots(other.m_shapesCanvasRoots) {
    // The base is built anew, so the copy has its own instance id and no life token. Owner, awake
    // and started state are not taken over either; attaching the copy sets up its own.
    m_name = other.m_name;
}

void Component::SetUpdateAwake(bool awake) { Lists().update.SetAwake(this, awake); }

Component::~Component() = default;

const std::string& Component::tag() const {
    // A static, because the function returns a reference that must stay valid when there is no
    // owner.
    static const std::string kNone;
    return m_gameObject ? m_gameObject->tag() : kNone;
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || IsDestroyed()) return;
    m_enabled = enabled;
    BumpHierarchyStamp();
    if (m_shapesCanvasRoots) BumpCanvasRootStamp();
    if (m_gameObject && m_gameObject->transform()) m_gameObject->transform()->MarkLayoutDirty();
    // On an inactive object only the flag changes; ActivateComponent reads it when the object
    // becomes active.
    if (!m_gameObject || !m_gameObject->activeInHierarchy()) return;
    if (enabled) m_gameObject->ActivateComponent(this);
    else m_gameObject->DeactivateComponent(this);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) {
    m_name = std::move(name);
    auto t = std::make_unique<Transform>();
    t->m_gameObject = this;
    t->m_type = &ComponentTypeOf<Transform>();
    m_transform = t.get();
    // The transform is entry 0 of both m_componentList and m_owned. AttachTransform and CloneTree
    // rely on that position.
    m_componentList.push_back(t.get());
    m_owned.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    GameObject* go = CreateUnactivated(std::move(name), parent);
    go->m_suppressed = false;
    // Under a parent that is still held back this is false, so the new object stays quiet until
    // the parent's FinishCreation reaches it.
    bool parentActive = parent ? parent->gameObject()->activeInHierarchy() : true;
    go->UpdateActiveInHierarchy(parentActive);
    return go;
}

GameObject* GameObject::CreateUnactivated(std::string name, Transform* parent) {
    if (parent && parent->IsDestroyed()) parent = nullptr;
    GameObject* go = ObjectRegistry::Adopt(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
    // While set, UpdateActiveInHierarchy works out inactive whatever the flags say, so components
    // can be added and placed without a hook running. FinishCreation lifts it.
    go->m_suppressed = true;
    if (parent) {
        go->m_transform->m_parent = parent;
        parent->m_children.push_back(go->m_transform);
        BumpHierarchyStamp();
        go->m_transform->MarkLayoutDirty();
        parent->OnChildrenChanged();
    } else {
        SceneManager::AddRoot(SceneManager::GetActiveScene(), go);
    }
    return go;
}

void GameObject::FinishCreation() {
    if (!m_suppressed || IsDestroyed()) return;
    m_suppressed = false;
    Transform* p = m_transform->parent();
    // Activates the object and then everything below it, parents before children. A second call
    // returns above, so hooks are not repeated.
    UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
}

Scene* GameObject::scene() const {
    // Only the root's m_scene is consulted, so moving a root to another scene moves its whole
    // subtree with it.
    const Transform* t = m_transform;
    while (t->parent()) t = t->parent();
    return t->gameObject()->m_scene;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active || IsDestroyed()) return;
    m_activeSelf = active;
    Transform* p = m_transform->parent();
    // Under an inactive parent the result is inactive either way, so only m_activeSelf changes and
    // no hook runs.
    UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
}

namespace {
// A snapshot of a short list of pointers taken on the stack (a pooled object
// is switched on and off many times a frame); longer lists go to the heap.
template <class T, size_t N>
class PointerSnapshot {
public:
    explicit PointerSnapshot(const std::vector<T*>& from) : m_size(from.size()) {
        if (m_size <= N) {
            std::copy(from.begin(), from.end(), m_inline);
            m_data = m_inline;
        } else {
            m_heap = from;
            m_data = m_heap.data();
        }
    }
    // Not copyable: m_data may point into this object's own m_inline, and a copy would point into
    // the other object's array.
    PointerSnapshot(const PointerSnapshot&) = delete;
    PointerSnapshot& operator=(const PointerSnapshot&) = delete;
    T* const* begin() const { return m_data; }
    T* const* end() const { return m_data + m_size; }

private:
    T* m_inline[N];
    std::vector<T*> m_heap;
    T* const* m_data = nullptr;
    size_t m_size = 0;
};
}  // namespace

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    if (IsDestroyed()) return;
    // Active needs all three: its own flag, an active parent and creation finished. If the result
    // is unchanged, the subtree is left alone, since nothing below can change either.
    bool now = m_activeSelf && parentActive && !m_suppressed;
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    if (now && m_transform) m_transform->MarkLayoutDirty();
    // Own components first, in order; then the children, in order.
    const PointerSnapshot<Component, 16> comps(m_componentList);
    for (Component* c : comps) {
        // A hook may destroy things or switch the object back. The nested call has then already
        // dealt with the components, so the remaining ones are skipped here.
        if (c->IsDestroyed() || m_activeInHierarchy != now || IsDestroyed()) continue;
        if (now) ActivateComponent(c);
        else DeactivateComponent(c);
    }
    if (!now) {
        // Separate from the loop above so that routines started by an OnDisable hook are stopped
        // as well, including those of disabled components.
        for (Component* c : comps)
            if (!c->IsDestroyed()) c->StopAllCoroutines();
    }
    if (m_activeInHierarchy != now || IsDestroyed()) return;  // a hook changed it again
    const PointerSnapshot<Transform, 16> kids(m_transform->m_children);
    for (Transform* k : kids) {
        // A hook may have destroyed this child or moved it elsewhere; its state then no longer
        // depends on this object.
        if (k->IsDestroyed() || k->parent() != m_transform) continue;
        // Passes the current state, not `now`, because the hooks of an earlier child may have
        // switched this object again.
        k->gameObject()->UpdateActiveInHierarchy(m_activeInHierarchy);
    }
}

void GameObject::ActivateComponent(Component* c) {
    // Awake runs once in a component's life, on the first activation of its object, even if the
    // component itself is disabled.
    if (!c->m_awoken) {
        c->m_awoken = true;
        CallHook(c, &Component::Awake, "Awake");
        // Awake may have destroyed the component or switched the object off; enabling it now would
        // put it in lists it should not be in.
        if (c->IsDestroyed() || !m_activeInHierarchy) return;
    }
    // m_enableCalled can already be true here when Awake disabled and re-enabled its own
    // component, because SetEnabled then comes through this method itself.
    if (!c->m_enabled || c->m_enableCalled) return;
    c->m_enableCalled = true;
    uint32_t hooks = c->m_type->hooks;
    EngineLists& L = Lists();
    if (!c->m_started) {
        // Types without a Start hook count as started at once. The others wait for FlushStarts,
        // and join again on each activation until it has run.
        if (hooks & kHookStart) L.start.Add(c);
        else c->m_started = true;
    }
    // The lists are joined before OnEnable runs, so an OnEnable that disables its component takes
    // it off them again. Joined afterwards, a disabled component would go on being updated.
    if (hooks & kHookFixedUpdate) L.fixedUpdate.Add(c);
    if (hooks & kHookUpdate) L.update.Add(c);
    if (hooks & kHookLateUpdate) L.lateUpdate.Add(c);
    if (hooks & kHookOnEnable) CallHook(c, &Component::OnEnable, "OnEnable");
}

void GameObject::DeactivateComponent(Component* c) {
    if (!c->m_enableCalled) return;
    // Cleared before the hook, so each OnDisable answers one activation and a nested deactivation
    // does nothing.
    c->m_enableCalled = false;
    EngineLists& L = Lists();
    L.start.Remove(c);
    L.fixedUpdate.Remove(c);
    L.update.Remove(c);
    L.lateUpdate.Remove(c);
    if (c->m_type->hooks & kHookOnDisable) CallHook(c, &Component::OnDisable, "OnDisable");
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, const ComponentType& type) {
    Component* raw = c.get();
    raw->m_gameObject = this;
    // Needed before activation, which reads the type's hook flags to choose the lists.
    raw->m_type = &type;
    if (raw->m_name.empty()) raw->m_name = m_name;
    m_componentList.push_back(raw);
    ++m_componentsVersion;
    BumpHierarchyStamp();
    if (raw->m_shapesCanvasRoots) {
        if (m_transform) m_transform->MarkHoldsCanvas();
        BumpCanvasRootStamp();
    }
    if (m_transform) m_transform->MarkLayoutDirty();
    // Ownership is stored before activation because Awake may destroy the component at once, and
    // RemoveComponentNow looks for it in m_owned.
    m_owned.push_back(std::move(c));
    if (m_activeInHierarchy) ActivateComponent(raw);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component, const ComponentType& type) {
    Component* raw = component.get();
    if (auto* t = dynamic_cast<Transform*>(raw)) {
        // An object has one transform, so a new one replaces the old instead of being appended.
        // Ownership is released and wrapped again because a unique_ptr to the base does not
        // convert to the derived type.
        component.release();
        AttachTransform(std::unique_ptr<Transform>(t), type);
    } else {
        AttachComponent(std::move(component), type);
    }
    return raw;
}

void GameObject::AttachTransform(std::unique_ptr<Transform> t, const ComponentType& type) {
    Transform* old = m_transform;
    Transform* raw = t.get();
    raw->m_gameObject = this;
    raw->m_type = &type;
    // The new transform takes over placement, parent and children, so the object neither moves nor
    // leaves its place in the hierarchy.
    raw->CopyPlacementFrom(*old);
    raw->m_parent = old->m_parent;
    if (raw->m_parent) {
        auto& sib = raw->m_parent->m_children;
        // Swapped within the parent's list, which keeps the order among siblings.
        std::replace(sib.begin(), sib.end(), old, raw);
    }
    raw->m_children = std::move(old->m_children);
    old->m_children.clear();
    for (Transform* k : raw->m_children) k->m_parent = raw;
    old->m_parent = nullptr;
    m_transform = raw;
    m_componentList[0] = raw;
    ++m_componentsVersion;
    BumpHierarchyStamp();
    if (old->m_holdsCanvas) {
        raw->m_holdsCanvas = true;
        BumpCanvasRootStamp();
    }
    if (m_transform) m_transform->MarkLayoutDirty();
    // Ownership of the old transform is held here because it is still marked destroyed below. It
    // is then buried, not freed, as callers up the stack may be using it.
    std::unique_ptr<Component> oldOwned = std::move(m_owned[0]);
    m_owned[0] = std::move(t);
    old->MarkDestroyed();
    ObjectRegistry::Bury(std::move(oldOwned));
    if (m_activeInHierarchy) ActivateComponent(raw);
}

void GameObject::RemoveComponentNow(Component* c) {
    if (c->IsDestroyed()) return;
    if (c == m_transform) {
        Log::Error("Cannot destroy the Transform of \"" + ObjectPath(this) + "\"; destroy the object instead");
        return;
    }
    // The order is OnDisable, routines stopped, OnDestroy, and only then marked destroyed, so the
    // hooks still see a live component with its owner.
    DeactivateComponent(c);
    c->StopAllCoroutines();
    if (c->m_awoken) {
        c->m_awoken = false;  // once, even if OnDestroy destroys it again
        CallHook(c, &Component::OnDestroy, "OnDestroy");
    }
    // OnDestroy may have called back into this method and completed the removal; going on would do
    // it twice.
    if (c->IsDestroyed()) return;
    c->MarkDestroyed();
    if (c->m_shapesCanvasRoots) BumpCanvasRootStamp();
    auto it = std::find(m_componentList.begin(), m_componentList.end(), c);
    if (it != m_componentList.end()) m_componentList.erase(it);
    ++m_componentsVersion;
    BumpHierarchyStamp();
    if (m_transform) m_transform->MarkLayoutDirty();
    for (auto& o : m_owned) {
        if (o.get() == c) {
            ObjectRegistry::Bury(std::move(o));
            break;
        }
    }
    // Burying left a null entry behind. Erasing it keeps the order of the rest, so the transform
    // stays at entry 0.
    m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), nullptr), m_owned.end());
}

void GameObject::RunDestroy() {
    if (IsDestroyed() || m_destroying) return;
    // Hooks below may try to destroy this object again; the flag makes such calls return at once.
    m_destroying = true;
    // Subtree in pre-order.
    std::vector<GameObject*> tree;
    auto collect = [&] {
        tree.clear();
        tree.push_back(this);
        // The list doubles as the queue: each object's children are appended while it is walked. A
        // with children B and C, and D under B, gives A, B, C, D, so parents come before their
        // children.
        for (size_t i = 0; i < tree.size(); ++i)
            for (Transform* k : tree[i]->m_transform->m_children) tree.push_back(k->gameObject());
    };
    collect();
    // From here Destroy on any object in the subtree returns early instead of queueing it again.
    for (GameObject* g : tree) g->MarkDestroyPending();
    // Leave the hierarchy: OnDisable of every active component, parents first.
    if (m_activeInHierarchy) {
        // Switching off by the normal route runs the OnDisable hooks and takes the components off
        // the pass lists.
        m_activeSelf = false;
        Transform* p = m_transform->parent();
        UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
    }
    for (GameObject* g : tree)
        for (Component* c : g->m_componentList) c->StopAllCoroutines();
    for (GameObject* g : tree) {
        // A copy, since an OnDestroy hook may add or remove components. Those that were never
        // awake get no OnDestroy.
        std::vector<Component*> comps = g->m_componentList;
        for (Component* c : comps) {
            if (!c->m_awoken || c->IsDestroyed()) continue;
            c->m_awoken = false;  // once
            CallHook(c, &Component::OnDestroy, "OnDestroy");
        }
    }
    // Hooks may have added or moved children: end what is below now.
    collect();
    // Unlink the root from its parent or scene.
    Transform* p = m_transform->parent();
    if (m_transform->m_holdsCanvas) BumpCanvasRootStamp();
    if (p) {
        // Unlinked only after the hooks, so OnDestroy could still reach the parent and the full
        // path.
        EraseFromBack(p->m_children, m_transform);
        m_transform->m_parent = nullptr;
        if (!p->IsDestroyed()) p->OnChildrenChanged();
    } else {
        SceneManager::RemoveRoot(this);
    }
    for (GameObject* g : tree) {
        if (g->IsDestroyed()) continue;
        EngineLists& L = Lists();
        for (Component* c : g->m_componentList) {
            // A hook may have enabled or added components since the switch-off. Taking each one
            // off every list keeps destroyed components out of later passes.
            L.start.Remove(c);
            L.fixedUpdate.Remove(c);
            L.update.Remove(c);
            L.lateUpdate.Remove(c);
            c->m_enableCalled = false;
            c->MarkDestroyed();
            if (c->m_shapesCanvasRoots) BumpCanvasRootStamp();
        }
        g->MarkDestroyed();
    }
    // Buried in a separate loop, after everything in the subtree is marked. Objects a nested
    // destroy has already buried are ignored by Bury.
    for (GameObject* g : tree) ObjectRegistry::Bury(g);
}

Component* GameObject::FindInTree(bool includeInactive, Predicate pred) const {
    // Nothing below an inactive object is active in the hierarchy, so the whole branch can be
    // skipped.
    if (!includeInactive && !m_activeInHierarchy) return nullptr;
    for (Component* c : m_componentList)
        if (!c->IsDestroyed() && pred(c)) return c;
    for (Transform* k : m_transform->m_children)
        if (Component* c = k->gameObject()->FindInTree(includeInactive, pred)) return c;
    return nullptr;
}

// Same order as FindInTree: an object's own components first, then each child's subtree, so the
// first result here is the one FindInTree returns.
void GameObject::CollectInTree(bool includeInactive, Predicate pred, std::vector<Component*>& out) const {
    if (!includeInactive && !m_activeInHierarchy) return;
    for (Component* c : m_componentList)
        if (!c->IsDestroyed() && pred(c)) out.push_back(c);
    for (Transform* k : m_transform->m_children) k->gameObject()->CollectInTree(includeInactive, pred, out);
}

Component* GameObject::FindInParents(bool includeInactive, Predicate pred) const {
    for (const Transform* t = m_transform; t; t = t->parent()) {
        const GameObject* g = t->gameObject();
        // Goes on upwards instead of stopping, because an inactive object can have active
        // ancestors. The search starts with the object itself.
        if (!includeInactive && !g->m_activeInHierarchy) continue;
        for (Component* c : g->m_componentList)
            if (!c->IsDestroyed() && pred(c)) return c;
    }
    return nullptr;
}

namespace {
std::vector<Scene*> SearchScenes() {
    std::vector<Scene*> scenes;
    for (int i = 0; i < SceneManager::sceneCount(); ++i) scenes.push_back(SceneManager::GetSceneAt(i));
    // The persistent scene comes last, so on equal names an object in an ordinary scene is found
    // first.
    scenes.push_back(SceneManager::PersistentScene());
    return scenes;
}
GameObject* FindByName(GameObject* go, std::string_view name) {
    // Cuts off the whole branch. Otherwise an object is tested before its children, and the first
    // match in depth-first order wins.
    if (!go->activeInHierarchy()) return nullptr;
    if (go->name() == name) return go;
    for (Transform* k : go->transform()->children())
        if (GameObject* f = FindByName(k->gameObject(), name)) return f;
    return nullptr;
}
template <class Fn>
void VisitAll(GameObject* go, Fn& fn) {
    // Inactive objects are visited too, so the callers test for activity themselves.
    fn(go);
    for (Transform* k : go->transform()->children()) VisitAll(k->gameObject(), fn);
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    // Three forms: \"A\" matches an object at any depth, \"/A\" a root only, and \"A/B\" a path
    // tried from the roots first and then from any object.
    bool rooted = nameOrPath.front() == '/';
    if (rooted) nameOrPath.remove_prefix(1);
    size_t slash = nameOrPath.find('/');
    for (Scene* s : SearchScenes()) {
        for (GameObject* root : s->GetRootGameObjects()) {
            if (slash == std::string_view::npos && !rooted) {
                if (GameObject* f = FindByName(root, nameOrPath)) return f;
                continue;
            }
            // Without a slash, as in \"/A\", find gave npos and substr returns the whole name.
            std::string_view first = nameOrPath.substr(0, slash);
            if (root->name() != first) continue;
            GameObject* found = root;
            if (slash != std::string_view::npos) {
                Transform* t = root->transform()->Find(nameOrPath.substr(slash + 1));
                found = t ? t->gameObject() : nullptr;
            }
            // If the path fails here or leads to an inactive object, the search goes on, as
            // another root may have the same name.
            if (found && found->activeInHierarchy()) return found;
        }
    }
    if (slash != std::string_view::npos && !rooted) {
        // A relative path: any active object whose subtree holds it.
        std::string_view first = nameOrPath.substr(0, slash);
        for (Scene* s : SearchScenes()) {
            for (GameObject* root : s->GetRootGameObjects()) {
                GameObject* result = nullptr;
                auto visit = [&](GameObject* g) {
                    // The walk cannot be cut short, so once a result is set the remaining visits
                    // return at once and the first match stays.
                    if (result || g->name() != first || !g->activeInHierarchy()) return;
                    Transform* t = g->transform()->Find(nameOrPath.substr(slash + 1));
                    if (t && t->gameObject()->activeInHierarchy()) result = t->gameObject();
                };
                VisitAll(root, visit);
                if (result) return result;
            }
        }
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    // Collects every match and keeps the first, so it costs as much as the full search.
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (Scene* s : SearchScenes())
        for (GameObject* root : s->GetRootGameObjects()) {
            auto visit = [&](GameObject* g) {
                if (g->activeInHierarchy() && g->tag() == tag) out.push_back(g);
            };
            VisitAll(root, visit);
        }
    return out;
}

Component* GameObject::FindComponentAnywhere(bool includeInactive, Predicate pred) {
    for (Scene* s : SearchScenes())
        for (GameObject* root : s->GetRootGameObjects())
            if (Component* c = root->FindInTree(includeInactive, pred)) return c;
    return nullptr;
}

namespace {
// The root of the copy holds back hooks until the whole copy exists; objects
// below it are created under it and so stay quiet too.
GameObject* CloneTree(const GameObject& src, Transform* parent, bool isRoot) {
    // Children are made with the ordinary Create, but under a parent that is not active yet, so
    // their hooks wait as well.
    GameObject* dst = isRoot ? GameObject::CreateUnactivated(src.name(), parent) : GameObject::Create(src.name(), parent);
    dst->SetTag(src.tag());
    dst->SetLayer(src.layer());
    dst->SetActive(src.activeSelf());
    // Placement first, on the plain transform: a copied derived transform takes it
    // over when it replaces this one, and keeps its own copied state untouched.
    dst->transform()->SetLocalPositionAndRotation(src.transform()->localPosition(), src.transform()->localRotation());
    dst->transform()->SetLocalScale(src.transform()->localScale());
    const auto& comps = src.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i];
        if (c->IsDestroyed()) continue;
        // Only the exact base type is skipped. A derived transform is cloned below, and
        // AddComponent puts it in place of the plain one.
        if (i == 0 && c->type().typeInfo == &typeid(Transform)) continue;  // placement copied above
        if (!c->type().clone) {
            Log::Error("Instantiate: component " + c->typeName() + " on \"" + ObjectPath(&src) +
                       "\" cannot be copied; the copy lacks it");
            continue;
        }
        std::unique_ptr<Component> copy(c->type().clone(*c));
        Component* added = dst->AddComponent(std::move(copy), c->type());
        // Called while the copy is still held back, so it comes before the copied component's
        // Awake.
        added->OnCloned(*c);
    }
    for (Transform* k : src.transform()->children()) CloneTree(*k->gameObject(), dst->transform(), false);
    return dst;
}
}  // namespace

GameObject* GameObject::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    if (original.IsDestroyed()) {
        Log::Error("Instantiate: the original object is destroyed");
        return nullptr;
    }
    if (parent && parent->IsDestroyed()) parent = nullptr;
    GameObject* copy = nullptr;
    if (parent && !worldPositionStays) {
        copy = CloneTree(original, parent, true);  // the original's local values under the new parent
    } else {
        copy = CloneTree(original, nullptr, true);
        if (original.transform()->parent()) {
            // A root copy stands where the original stands in the world.
            copy->transform()->SetPosition(original.transform()->position());
            copy->transform()->SetRotation(original.transform()->rotation());
        }
        // Parented only after the world placement is set, and with the flag that keeps that
        // placement, so the copy does not jump.
        if (parent) copy->transform()->SetParent(parent, true);
    }
    // Last, so Awake and OnEnable see the complete copy in its final place.
    copy->FinishCreation();
    return copy;
}

GameObject* GameObject::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                                    Transform* parent) {
    if (original.IsDestroyed()) {
        Log::Error("Instantiate: the original object is destroyed");
        return nullptr;
    }
    if (parent && parent->IsDestroyed()) parent = nullptr;
    GameObject* copy = CloneTree(original, parent, true);
    // The position and rotation are world values even under a parent, while the scale keeps the
    // original's local value.
    copy->transform()->SetPosition(position);
    copy->transform()->SetRotation(rotation);
    copy->FinishCreation();
    return copy;
}

size_t GameObject::liveCount() { return ObjectRegistry::liveCount(); }

void GameObject::SetName(std::string name) {
    BumpHierarchyStamp();  // paths through it lead elsewhere
    // Components carry a copy of their object's name, which has to be kept in step.
    for (Component* c : m_componentList) c->m_name = name;
    m_name = std::move(name);
}

void GameObject::DontDestroyOnLoad() {
    if (IsDestroyed()) return;
    Transform* root = m_transform->root();
    GameObject* r = root->gameObject();
    if (r != this) Log::Warning("DontDestroyOnLoad of \"" + ObjectPath(this) + "\": applies to its root object");
    Scene* persistent = SceneManager::PersistentScene();
    // Already there: moving it again would only change its place among the roots.
    if (r->m_scene == persistent) return;
    SceneManager::RemoveRoot(r);
    SceneManager::AddRoot(persistent, r);
}

void DontDestroyOnLoad(Object* object) {
    if (!IsAlive(object)) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) go->DontDestroyOnLoad();
    else if (auto* c = dynamic_cast<Component*>(object); c && c->gameObject()) c->gameObject()->DontDestroyOnLoad();
}

// ---------------------------------------------------------------- Destroy

void Destroy(Object* object, float delaySeconds) {
    if (!IsAlive(object)) return;
    if (delaySeconds > 0.0f) {
        // Not marked as pending, so a plain Destroy can still end the object earlier; the delayed
        // entry then finds a null token.
        ObjectRegistry::QueueDestroy(object, Time::timeAsDouble() + delaySeconds);
        return;
    }
    // Several calls in one frame queue the object once.
    if (object->IsDestroyPending()) return;
    object->MarkDestroyPending();
    ObjectRegistry::QueueDestroy(object, -1.0);
}

void DestroyImmediate(Object* object) {
    if (!IsAlive(object)) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        go->RunDestroy();
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->gameObject()) c->gameObject()->RemoveComponentNow(c);
    }
    // Hooks have run by now, but the memory goes only if no hook, pass or frame is active.
    // Otherwise it waits for a later free, such as the one at the end of the frame.
    if (ObjectRegistry::CanFreeNow()) ObjectRegistry::FreeGraveyard();
}

// ---------------------------------------------------------------- ObjectRegistry

GameObject* ObjectRegistry::Adopt(std::unique_ptr<GameObject> go) {
    auto& all = Reg().all;
    // The object remembers its position in `all`, so Bury finds it without searching.
    go->m_registryIndex = static_cast<int32_t>(all.size());
    all.push_back(std::move(go));
    return all.back().get();
}

void ObjectRegistry::Bury(GameObject* go) {
    auto& all = Reg().all;
    int32_t i = go->m_registryIndex;
    // Ignores an object that is not in `all` at its recorded index, such as one buried before,
    // whose index is -1.
    if (i < 0 || static_cast<size_t>(i) >= all.size() || all[static_cast<size_t>(i)].get() != go) return;
    std::unique_ptr<GameObject> owned = std::move(all[static_cast<size_t>(i)]);
    if (static_cast<size_t>(i) != all.size() - 1) {
        // The last object fills the gap: burying B in A, B, C, D leaves A, D, C. Removal is cheap,
        // but `all` keeps no order, and a walk over it must not destroy objects.
        all[static_cast<size_t>(i)] = std::move(all.back());
        all[static_cast<size_t>(i)]->m_registryIndex = i;
    }
    all.pop_back();
    owned->m_registryIndex = -1;
    Reg().graveyard.push_back(std::move(owned));
}

void ObjectRegistry::Bury(std::unique_ptr<Component> c) {
    if (c) Reg().componentGraveyard.push_back(std::move(c));
}

void ObjectRegistry::QueueDestroy(Object* o, double dueTime) {
    RegistryState::Pending p{o->lifeToken(), dueTime};
    // A negative time means the end of this frame, or of the next one when no frame is running.
    if (dueTime < 0.0) Reg().pending.push_back(std::move(p));
    else Reg().delayed.push_back(std::move(p));
}

void ObjectRegistry::ProcessDestroys() {
    auto& r = Reg();
    if (!r.delayed.empty()) {
        double now = Time::timeAsDouble();
        for (size_t i = 0; i < r.delayed.size();) {
            if (r.delayed[i].due <= now) {
                if (Object* o = r.delayed[i].token->object) {
                    if (!o->IsDestroyPending()) {
                        r.pending.push_back({r.delayed[i].token, -1.0});
                    }
                }
                // The last entry fills the gap and `i` stays put, so the entry moved in is checked
                // next.
                r.delayed[i] = std::move(r.delayed.back());
                r.delayed.pop_back();
            } else {
                ++i;
            }
        }
    }
    // Destroys requested by OnDestroy hooks run in the same pass.
    for (size_t i = 0; i < r.pending.size(); ++i) {
        // Read afresh for each entry: an earlier destroy may have ended this object, and hooks may
        // have made the vector grow and move.
        Object* o = r.pending[i].token->object;
        if (!o || o->IsDestroyed()) continue;
        if (auto* go = dynamic_cast<GameObject*>(o)) go->RunDestroy();
        else if (auto* c = dynamic_cast<Component*>(o); c && c->gameObject()) c->gameObject()->RemoveComponentNow(c);
    }
    r.pending.clear();
}

void ObjectRegistry::FreeGraveyard() {
    auto& r = Reg();
    // Component destructors may destroy further objects; loop until quiet.
    while (!r.graveyard.empty() || !r.componentGraveyard.empty()) {
        // Moved into locals first, so a destructor that buries more adds to the registry's emptied
        // lists, not to the ones being cleared. The next round takes those.
        auto g = std::move(r.graveyard);
        auto c = std::move(r.componentGraveyard);
        r.graveyard.clear();
        r.componentGraveyard.clear();
        c.clear();
        g.clear();
    }
}

bool ObjectRegistry::CanFreeNow() { return Reg().dispatchDepth == 0; }

void ObjectRegistry::DestroyAll() {
    auto& r = Reg();
    // Queued destroys are dropped because every object goes now anyway.
    r.pending.clear();
    r.delayed.clear();
    // Roots first; RunDestroy takes whole subtrees.
    for (int guard = 0; guard < 8 && !r.all.empty(); ++guard) {
        // Collected first, as each RunDestroy reorders `all`. Hooks may create new objects
        // meanwhile, hence the repeated rounds, limited to 8 so that hooks which keep creating
        // cannot loop forever.
        std::vector<GameObject*> roots;
        for (auto& g : r.all)
            if (!g->transform()->parent()) roots.push_back(g.get());
        for (GameObject* g : roots)
            if (!g->IsDestroyed()) g->RunDestroy();
    }
    FreeGraveyard();
}

size_t ObjectRegistry::liveCount() { return Reg().all.size(); }
const std::vector<std::unique_ptr<GameObject>>& ObjectRegistry::all() { return Reg().all; }
int& ObjectRegistry::dispatchDepth() { return Reg().dispatchDepth; }

}  // namespace engine
