// A callback without arguments that compares by identity: two Actions are
// equal when they call the same method on the same object. Made from an
// (object, member) pair, from a free function (bound to no object), or from
// an explicit owner and key with any callable.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>

namespace Quarn {

class Action {
public:
    Action() = default;

    template <class C>
    static Action Bind(C* obj, void (C::*method)()) { return BindMember(obj, method); }
    template <class C>
    static Action Bind(const C* obj, void (C::*method)() const) { return BindMember(obj, method); }
    // A free or static function: bound to no object.
    static Action Static(void (*fn)()) {
        Action a;
        a.type_ = &typeid(fn);
        std::memcpy(a.method_.data(), &fn, sizeof fn);
        a.fn_ = std::make_shared<const std::function<void()>>(fn);
        return a;
    }
    // Any callable, identified by its owner and a key chosen by the owner.
    static Action Make(const void* owner, uintptr_t key, std::function<void()> fn) {
        Action a;
        a.target_ = owner;
        a.type_ = &typeid(Action);
        std::memcpy(a.method_.data(), &key, sizeof key);
        if (fn) a.fn_ = std::make_shared<const std::function<void()>>(std::move(fn));
        return a;
    }

    void operator()() const { (*fn_)(); }
    void Invoke() const { (*fn_)(); }
    // Not null.
    explicit operator bool() const { return static_cast<bool>(fn_); }
    // The object the action is bound to; nothing for a free function.
    const void* Target() const { return target_; }

    bool operator==(const Action& o) const {
        if (!fn_ || !o.fn_) return !fn_ && !o.fn_;
        return target_ == o.target_ && *type_ == *o.type_ && method_ == o.method_;
    }

    size_t Hash() const {
        size_t h = std::hash<const void*>{}(target_);
        for (unsigned char b : method_) h = h * 131 + b;
        return h;
    }

private:
    // Both Bind forms: identity is the object, the member pointer's type and its bytes.
    template <class Obj, class Method>
    static Action BindMember(Obj* obj, Method method) {
        Action a;
        a.target_ = obj;
        a.type_ = &typeid(method);
        std::memcpy(a.method_.data(), &method, std::min(sizeof method, a.method_.size()));
        a.fn_ = std::make_shared<const std::function<void()>>([obj, method] { (obj->*method)(); });
        return a;
    }

    const void* target_ = nullptr;
    const std::type_info* type_ = nullptr;
    std::array<unsigned char, 16> method_{};
    std::shared_ptr<const std::function<void()>> fn_;  // shared: copies are cheap
};

}  // namespace Quarn

template <>
struct std::hash<Quarn::Action> {
    size_t operator()(const Quarn::Action& a) const { return a.Hash(); }
};
