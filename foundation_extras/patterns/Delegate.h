// A callback of any argument list that compares by identity: two delegates
// are equal when they call the same member on the same object (Bind), the
// same free function (Static), or carry the same owner and key (Make).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Quarn {

template <class... A>
class Delegate {
public:
    Delegate() = default;

    // Delegate<int>::Bind<&C::OnValue>(this)
    template <auto Method, class C>
    static Delegate Bind(C* obj) {
        static const char tag = 0;  // one address per (class, member)
        Delegate d;
        d.target_ = obj;
        d.key_ = reinterpret_cast<uintptr_t>(&tag);
        d.fn_ = std::make_shared<const std::function<void(A...)>>([obj](A... a) { (obj->*Method)(a...); });
        return d;
    }
    static Delegate Static(void (*fn)(A...)) {
        Delegate d;
        d.key_ = reinterpret_cast<uintptr_t>(fn);
        d.fn_ = std::make_shared<const std::function<void(A...)>>(fn);
        return d;
    }
    // Any callable, identified by an owner and a key chosen by the owner.
    static Delegate Make(const void* owner, uintptr_t key, std::function<void(A...)> fn) {
        Delegate d;
        d.target_ = owner;
        d.key_ = key;
        d.made_ = true;
        if (fn) d.fn_ = std::make_shared<const std::function<void(A...)>>(std::move(fn));
        return d;
    }

    void operator()(A... a) const { (*fn_)(a...); }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    const void* Target() const { return target_; }

    bool operator==(const Delegate& o) const {
        if (!fn_ || !o.fn_) return !fn_ && !o.fn_;
        return target_ == o.target_ && key_ == o.key_ && made_ == o.made_;
    }

private:
    const void* target_ = nullptr;
    uintptr_t key_ = 0;
    bool made_ = false;
    std::shared_ptr<const std::function<void(A...)>> fn_;
};

}  // namespace Quarn
