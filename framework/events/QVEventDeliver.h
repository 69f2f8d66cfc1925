// One listener of the event bus: a target plus a method, compared by identity.
//
// A QVEventDeliver<Args...> is made either from an (object, member function)
// pair, from a free function, or from a closure. Two delivers are equal when
// they have the same target and the same method, so a deliver made afresh for
// the same object and member equals one made earlier and removes it from the
// bus. A closure gets its own target when it is wrapped, so it equals only
// copies of that one deliver: keep the deliver to remove it later.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

template <class... Ts>
struct QVTypeList {};

namespace qv_detail {

template <class M>
struct MemberTraits;
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...)> {
    using Class = C;
    using Params = QVTypeList<std::remove_cvref_t<P>...>;
};
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...) const> {
    using Class = const C;
    using Params = QVTypeList<std::remove_cvref_t<P>...>;
};
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...) noexcept> : MemberTraits<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...) const noexcept> : MemberTraits<R (C::*)(P...) const> {};

template <class F>
struct FunctionTraits;
template <class R, class... P>
struct FunctionTraits<R (*)(P...)> {
    using Params = QVTypeList<std::remove_cvref_t<P>...>;
};
template <class R, class... P>
struct FunctionTraits<R (*)(P...) noexcept> : FunctionTraits<R (*)(P...)> {};

}  // namespace qv_detail

template <class... Args>
class QVEventDeliver {
public:
    // Payload values reach every listener as const references; a listener that
    // takes a parameter by value gets its own copy, so record payloads are
    // copied per listener and nothing a listener does reaches the sender.
    using Invoker = void (*)(void* target, const Args&... args);
    using Payload = QVTypeList<Args...>;

    QVEventDeliver() = default;

    // An (object, member function) pair. The member's parameters must be
    // exactly the payload types (up to const and reference); anything else
    // does not compile.
    template <auto Method, class C>
    static QVEventDeliver Bind(C* object) {
        using Traits = qv_detail::MemberTraits<decltype(Method)>;
        static_assert(std::is_same_v<typename Traits::Params, Payload>,
                      "listener parameters differ from the event's payload signature");
        static_assert(std::is_base_of_v<std::remove_const_t<typename Traits::Class>, std::remove_const_t<C>>,
                      "the object is not of the member's class");
        QVEventDeliver d;
        d.m_target = const_cast<void*>(static_cast<const void*>(object));
        d.m_invoke = &MemberStub<Method, typename Traits::Class>;
        return d;
    }

    // A free (or static member) function; its target is none.
    template <auto Function>
    static QVEventDeliver Bind() {
        using Traits = qv_detail::FunctionTraits<decltype(Function)>;
        static_assert(std::is_same_v<typename Traits::Params, Payload>,
                      "listener parameters differ from the event's payload signature");
        QVEventDeliver d;
        d.m_invoke = &FunctionStub<Function>;
        return d;
    }

    // A closure (lambda with captures). The deliver owns it; every call of
    // FromClosure makes a new, distinct listener.
    template <class F>
    static QVEventDeliver FromClosure(F&& f) {
        using Fn = std::decay_t<F>;
        static_assert(std::is_invocable_v<Fn&, const Args&...>,
                      "closure cannot take the event's payload");
        QVEventDeliver d;
        auto holder = std::make_shared<Fn>(std::forward<F>(f));
        d.m_target = holder.get();
        d.m_owned = std::move(holder);
        d.m_invoke = &ClosureStub<Fn>;
        return d;
    }

    explicit operator bool() const { return m_invoke != nullptr; }
    bool operator==(const QVEventDeliver& o) const {
        return m_target == o.m_target && m_invoke == o.m_invoke;
    }

    void operator()(const Args&... args) const {
        if (m_invoke) m_invoke(m_target, args...);
    }

    void* Target() const { return m_target; }
    Invoker Method() const { return m_invoke; }
    const std::shared_ptr<void>& Owned() const { return m_owned; }

private:
    template <auto Method, class C>
    static void MemberStub(void* target, const Args&... args) {
        (static_cast<C*>(target)->*Method)(args...);
    }
    template <auto Function>
    static void FunctionStub(void*, const Args&... args) {
        Function(args...);
    }
    template <class Fn>
    static void ClosureStub(void* target, const Args&... args) {
        (*static_cast<Fn*>(target))(args...);
    }

    void* m_target = nullptr;
    Invoker m_invoke = nullptr;
    std::shared_ptr<void> m_owned;  // keeps a closure alive
};
