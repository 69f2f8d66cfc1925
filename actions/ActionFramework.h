// The action framework's own small bases: a singleton base for its managers,
// a disposable base that reports objects never disposed, and the tagged
// framework log. They serve the framework's classes only; game code uses the
// maker's singletons and LogUtil.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace Tessary::ActionEngine {

// Base of the framework's managers: one instance per type, created by
// parameterless construction on first use and kept for the process.
// ResetInstance gives tests a fresh one.
template <class T>
class Singleton {
public:
    static T& Instance() {
        if (!Slot()) Slot() = new T();
        return *Slot();
    }
    static T* InstanceNonAlloc() { return Slot(); }
    static void ResetInstance() {
        delete Slot();
        Slot() = nullptr;
    }

protected:
    Singleton() = default;
    virtual ~Singleton() = default;

private:
    static T*& Slot() {
        static T* instance = nullptr;
        return instance;
    }
};

// A component singleton: the stored component, else one of type T found in
// the loaded scenes, else a new scene object carrying one.
template <class T>
class ComponentSingleton : public engine::Component {
public:
    static T* Instance() {
        if (T* t = Stored().Get()) return t;
        T* found = engine::GameObject::FindObjectOfType<T>(true);
        if (!found) found = engine::GameObject::Create(engine::ShortTypeName(typeid(T)))->template AddComponent<T>();
        Stored() = found;
        return found;
    }

protected:
    ComponentSingleton() = default;
    ComponentSingleton(const ComponentSingleton& o) : engine::Component(o) {}

private:
    static engine::WeakRef<T>& Stored() {
        static engine::WeakRef<T> stored;
        return stored;
    }
};

// A disposable object. Dispose runs OnDispose once; an object destroyed
// without having been disposed reports a leak to the framework log.
class XObject {
public:
    XObject() = default;
    XObject(const XObject&) = delete;
    XObject& operator=(const XObject&) = delete;
    virtual ~XObject();

    virtual void Dispose();
    bool disposed() const { return m_disposed; }

protected:
    virtual void OnDispose() = 0;

private:
    bool m_disposed = false;
};

enum class ELogType { ELT_NONE = 0, ELT_DEBUG = 1, ELT_WARNING = 2, ELT_ERROR = 3 };

// The framework log: writes a line only for an enabled tag. Nothing in the
// game calls Init, so the tag table stays empty and every line is dropped.
class LogMgr : public Singleton<LogMgr> {
public:
    bool mLogEnable = true;
    bool mLogUI = false;
    bool mLogDisk = false;
    bool mLogTime = false;  // lines start with the local time of Quarn::DateClock
    bool mLogServer = false;

    bool CheckLog(std::string_view tag) const;
    void Log(ELogType type, std::string_view tag, std::string_view log);
    // "{0}" placeholders filled in order with the arguments.
    void Logf(ELogType type, std::string_view tag, std::string_view format, const std::vector<std::string>& objs);
    // Enables the framework's tags; mLogEnable from the setting "LogEnable"
    // (true unless given as false).
    void Init(bool logEnableSetting = true);
    void Destroy() {}
    void SetTag(const std::string& tag, bool enabled) { m_tags[tag] = enabled; }
    const std::vector<std::string>& lines() const { return m_lines; }
    // The on-screen lines as labels at x 0, y 100 + 22 n, 300 x 20 (callers draw them).
    struct Label {
        float x, y, width, height;
        std::string text;
    };
    std::vector<Label> OnGUI() const;

private:
    std::map<std::string, bool, std::less<>> m_tags;
    std::vector<std::string> m_lines;
};

}  // namespace Tessary::ActionEngine
