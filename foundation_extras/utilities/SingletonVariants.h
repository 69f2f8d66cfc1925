// Singleton variants beside those of the foundation: a plain singleton with
// an initialisation state, and a scene-component singleton that is never
// found or created on demand (with and without an initialisation state).
#pragma once

#include <mutex>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "foundation/Singleton.h"
#include "foundation/TypeName.h"

namespace QuarnCommon {

template <class T>
class SingletonManagerPlain : public SingletonPlain<T>, public IInitable {
public:
    InitableState InitState() const override { return m_InitState; }
    void Init() override { m_InitState = InitableState::Standby; }
    void ResetAll() override { m_InitState = InitableState::Standby; }
    void UnInit() override { m_InitState = InitableState::NotInited; }

protected:
    void SetInitState(InitableState s) { m_InitState = s; }

private:
    InitableState m_InitState = InitableState::NotInited;
};

// The instance exists only when a scene or code adds the component; a second
// live one throws InvalidOperationException when it is created.
template <class T>
class SingletonComponentNoAlloc : public engine::Component {
public:
    static T* InstanceNoAlloc() { return static_cast<T*>(m_Instance.Get()); }
    static void ResetInstance() { m_Instance.Reset(); }

    void Awake() override { OnAwakeCalled(); }
    void OnDestroy() override {
        if (m_Instance.Get() == this) m_Instance.Reset();
        OnDestroyCalled();
    }

protected:
    SingletonComponentNoAlloc() {
        if (m_Instance.Get()) {
            throw InvalidOperationException("Can't create singleton instance of type" + Quarn::TypeNameOf<T>::Qualified() +
                                            "more than once.");
        }
        m_Instance = engine::WeakRef<SingletonComponentNoAlloc>(this);
    }
    ~SingletonComponentNoAlloc() override {
        if (m_Instance.Get() == this) m_Instance.Reset();
    }
    virtual void OnDestroyCalled() {}
    virtual void OnAwakeCalled() {}

private:
    static inline engine::WeakRef<SingletonComponentNoAlloc> m_Instance;
    static inline std::mutex m_LockHelper;  // kept for the library's layout; never locked
};

template <class T>
class SingletonManagerComponentNoAlloc : public SingletonComponentNoAlloc<T>, public IInitable {
public:
    InitableState InitState() const override { return m_InitState; }

protected:
    void SetInitState(InitableState s) { m_InitState = s; }

private:
    InitableState m_InitState = InitableState::NotInited;
};

}  // namespace QuarnCommon
