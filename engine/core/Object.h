// Base of everything that lives in a scene: scene objects and their components.
// Every object has an instance id, unique for the life of the process (ids are
// never reused), and can be referred to across frames through a WeakRef that
// empties as soon as the object is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared between an object and its weak references; cleared on destruction.
struct LifeToken {
    Object* object = nullptr;
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique among all objects ever created in this process; never 0.
    int32_t GetInstanceID() const { return m_instanceId; }

    const std::string& name() const { return m_name; }
    virtual void SetName(std::string name) { m_name = std::move(name); }

    // True once destroyed (immediately, or at the end of the frame for Destroy()).
    bool IsDestroyed() const { return m_destroyed; }
    // True between Destroy() and the end of the frame.
    bool IsDestroyPending() const { return m_destroyPending; }

    // The token weak references keep; created on first use.
    const std::shared_ptr<detail::LifeToken>& lifeToken() const;

protected:
    void MarkDestroyed();
    void MarkDestroyPending() { m_destroyPending = true; }
    friend class GameObject;
    friend class Component;
    friend class ObjectRegistry;
    friend void Destroy(Object*, float);

    std::string m_name;

private:
    int32_t m_instanceId;
    bool m_destroyed = false;
    bool m_destroyPending = false;
    mutable std::shared_ptr<detail::LifeToken> m_token;
};

// Destroys a scene object (with its children) or a component at the end of the
// current frame. Null and already destroyed objects are ignored. `delaySeconds`
// > 0 destroys it after that many seconds of scaled time.
void Destroy(Object* object, float delaySeconds = 0.0f);
// Destroys at once: hooks run now, the object leaves its scene and parent, and
// weak references empty. The memory is released at a safe point later in the frame,
// so a component may destroy its own object from inside one of its hooks.
void DestroyImmediate(Object* object);

// A reference that does not keep its object alive and reads null once the object
// is destroyed. Cheap to copy; safe to hold across frames.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}  // NOLINT
    WeakRef(T* object) {        // NOLINT: implicit like a pointer
        if (object && !object->IsDestroyed()) {
            m_token = object->lifeToken();
            m_ptr = object;
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakRef(const WeakRef<U>& other) : m_token(other.m_token), m_ptr(other.m_ptr) {}  // NOLINT

    // The object, or null when it was destroyed (or never set).
    T* Get() const { return (m_token && m_token->object) ? m_ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    // Was this ever set to an object (even one destroyed since)?
    bool WasSet() const { return m_token != nullptr; }
    void Reset() { m_token.reset(); m_ptr = nullptr; }

    friend bool operator==(const WeakRef& a, const WeakRef& b) { return a.Get() == b.Get(); }
    friend bool operator==(const WeakRef& a, const T* b) { return a.Get() == b; }

private:
    template <class U>
    friend class WeakRef;
    std::shared_ptr<detail::LifeToken> m_token;
    T* m_ptr = nullptr;
};

// True when the object exists and is not destroyed (the engine's "!= null").
inline bool IsAlive(const Object* o) { return o && !o->IsDestroyed(); }

}  // namespace engine
