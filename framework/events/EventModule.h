// The game's synchronous publish-subscribe bus.
//
// A broadcast calls every listener of the id at once, in subscription order,
// before it returns. The payload signature of an id is fixed by the catalogue
// (E_GameEvent.h): a listener or a broadcast of another signature does not
// compile. A broadcast walks the listener list as it was when it started:
// listeners removed meanwhile are still called in it, listeners added are
// first called by the next one. Main thread only; no lock.
#pragma once

#include <array>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/events/E_GameEvent.h"

class EventModule {
public:
    // True once the bus exists; it is created on first use and kept.
    static bool IsValid() { return true; }

    template <E_GameEvent Id>
    static void AddListener(const GameEventDeliver<Id>& callback) {
        if (!callback) return;
        Instance().Add(Index(Id), Erase(callback));
    }
    // (object, member) shorthand: AddListener<E_GameEvent::X, &C::OnX>(this).
    template <E_GameEvent Id, auto Method, class C>
    static void AddListener(C* object) {
        AddListener<Id>(GameEventDeliver<Id>::template Bind<Method>(object));
    }

    template <E_GameEvent Id>
    static void RemoveListener(const GameEventDeliver<Id>& callback) {
        if (!callback) return;
        Instance().Remove(Index(Id), callback.Target(), reinterpret_cast<RawInvoker>(callback.Method()));
    }
    template <E_GameEvent Id, auto Method, class C>
    static void RemoveListener(C* object) {
        RemoveListener<Id>(GameEventDeliver<Id>::template Bind<Method>(object));
    }

    template <E_GameEvent Id>
    static void SetListener(const GameEventDeliver<Id>& callback, bool add) {
        if (add) AddListener<Id>(callback);
        else RemoveListener<Id>(callback);
    }
    template <E_GameEvent Id, auto Method, class C>
    static void SetListener(C* object, bool add) {
        SetListener<Id>(GameEventDeliver<Id>::template Bind<Method>(object), add);
    }

    // BroadCast<E_GameEvent::WaveStart>(passId, waveIndex). The values must
    // convert to the id's payload types; an int where an enumeration is
    // expected does not.
    template <E_GameEvent Id, class... A>
    static void BroadCast(A&&... args) {
        Dispatch<Id>(typename GameEventDeliver<Id>::Payload{}, std::forward<A>(args)...);
    }

    // Diagnostics and tests: whether the id has ever been subscribed (a key,
    // once made, stays), and how many listener entries it holds now.
    static bool HasKey(E_GameEvent id);
    static int ListenerCount(E_GameEvent id);

    // Drops every listener and key, so each test starts with an empty bus.
    static void Reset();

private:
    using RawInvoker = void (*)();
    struct Entry {
        void* target;
        RawInvoker invoke;
        std::shared_ptr<void> owned;
    };
    using List = std::vector<Entry>;
    struct Slot {
        bool hasKey = false;
        std::shared_ptr<const List> list;  // null: no callback stored
    };

    static EventModule& Instance();
    static constexpr int Index(E_GameEvent id) { return static_cast<int>(id); }

    template <class D>
    static Entry Erase(const D& d) {
        return Entry{d.Target(), reinterpret_cast<RawInvoker>(d.Method()), d.Owned()};
    }

    template <E_GameEvent Id, class... P, class... A>
    static void Dispatch(QVTypeList<P...>, A&&... args) {
        static_assert(sizeof...(P) == sizeof...(A), "wrong number of payload values for this event");
        static_assert((std::is_convertible_v<A&&, P> && ...), "payload values do not match this event's types");
        Deliver<P...>(Index(Id), AsPayload<P>(std::forward<A>(args))...);
    }

    // A value of the payload type itself is passed on by reference (no copy
    // per broadcast); anything else is converted once.
    template <class P, class A>
    static decltype(auto) AsPayload(A&& a) {
        if constexpr (std::is_same_v<std::remove_cvref_t<A>, P>) return static_cast<const P&>(a);
        else return P(std::forward<A>(a));
    }

    template <class... P>
    static void Deliver(int index, const P&... args) {
        // Copy of the list pointer: the broadcast keeps the list it started with.
        std::shared_ptr<const List> list = Instance().m_slots[static_cast<size_t>(index)].list;
        if (!list) return;
        using Invoker = typename QVEventDeliver<P...>::Invoker;
        for (const Entry& e : *list) reinterpret_cast<Invoker>(e.invoke)(e.target, args...);
    }

    void Add(int index, Entry entry);
    void Remove(int index, void* target, RawInvoker invoke);

    std::array<Slot, kGameEventCount> m_slots{};
};
