// Singleton bases of plain objects: SingletonPlain<T> (lazily created under a
// lock; a second construction throws) and InstanceClass<T> (the constructor
// publishes the object). The component singletons live in SingletonComponent.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace QuarnCommon {

// A programming error in the use of an object (a second singleton).
class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An argument that must not be absent; names the parameter.
class ArgumentNullException : public std::invalid_argument {
public:
    explicit ArgumentNullException(const std::string& paramName)
        : std::invalid_argument("Value cannot be null. (Parameter '" + paramName + "')"), ParamName(paramName) {}
    std::string ParamName;
};

enum class InitableState : int32_t { NotInited = 0, Initing = 1, Standby = 2, Reseting = 3, UnIniting = 4, UnInited = 5 };

class IInitable {
public:
    virtual ~IInitable() = default;
    virtual InitableState InitState() const = 0;
    virtual void Init() = 0;
    virtual void ResetAll() = 0;
    virtual void UnInit() = 0;
};

// T derives from SingletonPlain<T> and has a parameterless constructor.
template <class T>
class SingletonPlain {
public:
    // The instance, created on first use; safe from any thread.
    static T& Instance() {
        T* p = m_Instance.load(std::memory_order_acquire);
        if (p) return *p;
        std::lock_guard lock(LockHelper());
        p = m_Instance.load(std::memory_order_relaxed);
        if (!p) {
            p = new T();
            m_Instance.store(p, std::memory_order_release);
        }
        return *p;
    }

    // The instance, or nothing when none has been created; never creates.
    static T* InsanceNonAlloc() { return m_Instance.load(std::memory_order_acquire); }

    // Destroys the instance so the next Instance() creates a fresh one (tests).
    static void ResetInstance() {
        std::lock_guard lock(LockHelper());
        delete m_Instance.exchange(nullptr, std::memory_order_acq_rel);
    }

protected:
    SingletonPlain() {
        if (m_Instance.load(std::memory_order_acquire)) {
            throw InvalidOperationException("Can't create singleton instance more than once.");
        }
    }
    virtual ~SingletonPlain() = default;

private:
    static std::mutex& LockHelper() {
        static std::mutex m;
        return m;
    }
    static inline std::atomic<T*> m_Instance{nullptr};
};

}  // namespace QuarnCommon

namespace Quarn {

// The last object constructed is the instance. A destroyed instance is no
// longer published (the instance reads as nothing until the next one).
template <class T>
class InstanceClass {
public:
    static T* Instance() { return static_cast<T*>(s_instance); }

protected:
    // Kept as the base until the object is whole; read back as T.
    InstanceClass() { s_instance = this; }
    virtual ~InstanceClass() {
        if (s_instance == this) s_instance = nullptr;
    }

private:
    static inline InstanceClass* s_instance = nullptr;
};

}  // namespace Quarn
