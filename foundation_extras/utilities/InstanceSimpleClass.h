// One lazily constructed instance per type, kept for the life of the
// process (ResetForTests drops it so a test starts clean). Header-only, so
// any layer above foundation_extras (the battle included) can use it.
#pragma once

#include <memory>
#include <mutex>

namespace QuarnCommon {

template <class T>
class InstanceSimpleClass {
public:
    static T& Instance() {
        std::lock_guard lock(Mutex());
        if (!Holder()) Holder() = std::make_unique<T>();
        return *Holder();
    }
    static void ResetForTests() {
        std::lock_guard lock(Mutex());
        Holder().reset();
    }

private:
    static std::unique_ptr<T>& Holder() {
        static std::unique_ptr<T> h;
        return h;
    }
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
};

}  // namespace QuarnCommon
