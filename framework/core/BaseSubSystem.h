// The base of the meta-game sub-systems that the sub-system host owns.
// BaseSubSystem<> is the untyped base; BaseSubSystem<T> (T the sub-system
// itself) keeps the singleton Instance, set by InitSystem.
#pragma once

class GameSaveData;

template <class T = void>
class BaseSubSystem;

template <>
class BaseSubSystem<void> {
public:
    virtual ~BaseSubSystem() = default;
    // Called once, right after construction.
    virtual void InitSystem() = 0;
    virtual void ReleaseSystem() = 0;
    // Never called: the host's forwarder has no caller.
    virtual void OnPlayerDataLoad(GameSaveData* playerData) = 0;
    // The configuration tables have been built.
    virtual void OnDataTableLoaded() = 0;
    // A new day has begun.
    virtual void OnNewDayReset() {}
};

template <class T>
class BaseSubSystem : public BaseSubSystem<void> {
public:
    static T* Instance() { return m_instance; }
    // A concrete sub-system calls this from its own InitSystem.
    void InitSystem() override {
        m_instance = static_cast<T*>(this);
        m_self = this;
    }
    ~BaseSubSystem() override {
        if (m_self == this) {
            m_instance = nullptr;
            m_self = nullptr;
        }
    }

private:
    static inline T* m_instance = nullptr;
    static inline const BaseSubSystem* m_self = nullptr;  // compared in the destructor, where T is gone
};
