// Singletons of scene components: SingletonComponent<T> (found in the loaded
// scenes or created on a child of the persistent "SingletonRoot"; a second
// component of T fails when it is created) and SingletonManagerComponent<T>
// with an initialisation state. Main thread only.
#pragma once

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "foundation/Singleton.h"
#include "foundation/TypeName.h"

namespace QuarnCommon {

inline constexpr const char* kSingletonRootName = "SingletonRoot";

// The persistent root of created singletons, found or created.
engine::GameObject* FindOrCreateSingletonRoot();

template <class T>
class SingletonComponent : public engine::Component {
public:
    // The instance, found or created when there is none.
    static T* Instance() {
        if (T* t = InstanceNoAlloc()) return t;
        T* found = engine::GameObject::FindObjectOfType<T>(false);
        if (!found) {
            engine::GameObject* root = FindOrCreateSingletonRoot();
            engine::GameObject* go = engine::GameObject::Create(Quarn::TypeNameOf<T>::Simple());
            go->transform()->SetParent(root->transform(), true);
            found = go->AddComponent<T>();
        }
        m_Instance = engine::WeakRef<SingletonComponent>(found);
        return found;
    }

    // The stored instance, or nothing; never searches or creates. A destroyed
    // component counts as absent.
    static T* InstanceNoAlloc() { return static_cast<T*>(m_Instance.Get()); }

    // Forgets the stored instance (tests; the engine reset destroys the objects).
    static void ResetInstance() { m_Instance.Reset(); }

    void Awake() override { OnAwakeCalled(); }
    void OnDestroy() override {
        if (m_Instance.Get() == this) m_Instance.Reset();
        OnDestroyCalled();
    }

protected:
    SingletonComponent() { Claim(); }
    SingletonComponent(const SingletonComponent& other) : engine::Component(other) { Claim(); }
    ~SingletonComponent() override {
        if (m_Instance.Get() == this) m_Instance.Reset();
    }

    virtual void OnDestroyCalled() {}
    virtual void OnAwakeCalled() {}

private:
    void Claim() {
        // A component made only to check a template's fields (the template of
        // a second map loaded while a map stands) is no instance.
        if (engine::ComponentRegistry::CheckingFields()) return;
        if (m_Instance.Get()) {
            throw InvalidOperationException("Can't create singleton instance of type" + Quarn::TypeNameOf<T>::Qualified() +
                                            "more than once.");
        }
        m_Instance = engine::WeakRef<SingletonComponent>(this);
    }
    static inline engine::WeakRef<SingletonComponent> m_Instance;
};

template <class T>
class SingletonManagerComponent : public SingletonComponent<T>, public IInitable {
public:
    InitableState InitState() const override { return m_InitState; }
    void Init() override { m_InitState = InitableState::Standby; }
    void ResetAll() override { m_InitState = InitableState::Standby; }
    void UnInit() override { m_InitState = InitableState::NotInited; }

protected:
    SingletonManagerComponent() = default;
    SingletonManagerComponent(const SingletonManagerComponent& other) : SingletonComponent<T>(other) {}
    void SetInitState(InitableState s) { m_InitState = s; }

private:
    InitableState m_InitState = InitableState::NotInited;
};

}  // namespace QuarnCommon
