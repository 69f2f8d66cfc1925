// Ordered lists of pass members, called once per pass in registration order.
//
// Members may be added or removed while a pass runs: a member appended during
// a pass is called in that pass when its turn comes; a member removed during
// a pass is not called again and no other member is skipped (removal leaves a
// hole that is closed when the outermost pass ends). The lists do not own
// their members. A pass allocates nothing.
#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/GameObject.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

// How a pass list tells whether a member is on. Most members are actor
// components whose Enabled() is ActorComponent<void>'s own (switched on and
// initialised): for those the list reads the two flags itself, so a walk
// makes no call through the interface for members it skips or runs. Such a
// member asleep (ActorComponent<void>::SetPassAwake) is passed over too.
struct PassGate {
    const ActorComponent<void>* plain = nullptr;  // null: ask the member
    template <class I>
    bool On(const I* m) const {
        return plain ? plain->enabled() && plain->PassOn() : m->Enabled();
    }
    template <class T>
    static PassGate Of(T* comp) {
        if constexpr (std::is_base_of_v<ActorComponent<void>, T>) {
            const ActorComponent<void>* c = comp;
            // The class's description is its own (not a base's), and it
            // keeps the base's Enabled().
            if (c->gameObject() != nullptr && (c->type().classBits & kPlainPassGate) != 0 &&
                c->type().typeInfo != nullptr && *c->type().typeInfo == typeid(*c))
                return PassGate{c};
        }
        return PassGate{};
    }
};

// The list of one pass, walked by SafeList's rules (members added during a
// walk are reached in it, removed ones are not called again and make none
// be skipped: holes are closed when the outermost walk ends).
template <class I>
class UpdatePassList {
public:
    void Add(I* m, PassGate gate = {}) {
        m_items.push_back({m, gate});
        ++m_count;
    }
    // Removes the first occurrence; true when there was one.
    bool Remove(I* m) {
        if (m == nullptr) return false;
        size_t i = 0;
        while (i < m_items.size() && m_items[i].member != m) ++i;
        if (i >= m_items.size()) return false;
        --m_count;
        if (m_depth > 0) {
            m_items[i] = Entry{};
            m_holes = true;
        } else {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }
    template <class Call>
    void Run(Call&& call) {
        // Most actors have no member in most passes: nothing to walk or close.
        if (m_items.empty()) return;
        ++m_depth;
        struct Guard {
            UpdatePassList* self;
            ~Guard() {
                if (--self->m_depth == 0 && self->m_holes) self->Compact();
            }
        } guard{this};
        for (size_t i = 0; i < m_items.size(); ++i) {
            const Entry e = m_items[i];
            if (e.member && e.gate.On(e.member)) call(e.member);
        }
    }
    size_t Count() const { return m_count; }
    bool Contains(const I* m) const {
        if (m == nullptr) return false;
        for (const Entry& e : m_items)
            if (e.member == m) return true;
        return false;
    }
    std::vector<I*> Members() const {
        std::vector<I*> out;
        out.reserve(m_count);
        for (const Entry& e : m_items)
            if (e.member) out.push_back(e.member);
        return out;
    }
    // The members are not told: some may be gone already.
    void Clear() {
        m_count = 0;
        if (m_depth > 0) {
            for (Entry& e : m_items) e = Entry{};
            m_holes = !m_items.empty();
        } else {
            m_items.clear();
            m_holes = false;
        }
    }

private:
    struct Entry {
        I* member = nullptr;
        PassGate gate;
    };
    void Compact() {
        size_t w = 0;
        for (size_t r = 0; r < m_items.size(); ++r)
            if (m_items[r].member) m_items[w++] = m_items[r];
        m_items.resize(w);
        m_holes = false;
    }

    std::vector<Entry> m_items;
    size_t m_count = 0;
    int m_depth = 0;
    bool m_holes = false;
};

class UpdateProcesser {
public:
    // Adds comp to the list of every pass interface it implements, in the
    // order IUpdate, IFixedUpdate, ILateFixedUpdate, ILateUpdate. No duplicate
    // test: a member added twice runs twice per pass. An object that
    // implements none of the interfaces is ignored.
    template <class T>
    void AddUpdater(T* comp) {
        if (comp == nullptr) return;
        const PassGate gate = PassGate::Of(comp);
        if (auto* u = As<IUpdate>(comp)) m_updateComponents.Add(u, gate);
        if (auto* u = As<IFixedUpdate>(comp)) m_fixUpdatesComponents.Add(u, gate);
        if (auto* u = As<ILateFixedUpdate>(comp)) m_lateFixUpdatesComponents.Add(u, gate);
        if (auto* u = As<ILateUpdate>(comp)) m_lateUpdatesComponents.Add(u, gate);
    }

    // Removes the first occurrence of comp from each list that holds it.
    template <class T>
    void RemoveUpdater(T* comp) {
        if (comp == nullptr) return;
        if (auto* u = As<IUpdate>(comp)) m_updateComponents.Remove(u);
        if (auto* u = As<IFixedUpdate>(comp)) m_fixUpdatesComponents.Remove(u);
        if (auto* u = As<ILateFixedUpdate>(comp)) m_lateFixUpdatesComponents.Remove(u);
        if (auto* u = As<ILateUpdate>(comp)) m_lateUpdatesComponents.Remove(u);
    }

    void OnUpdate(float delta) {
        m_updateComponents.Run([delta](IUpdate* m) { m->OnUpdate(delta); });
    }
    void OnLateUpdate(float delta) {
        m_lateUpdatesComponents.Run([delta](ILateUpdate* m) { m->OnLateUpdate(delta); });
    }
    void OnFixedUpdate(float delta) {
        m_fixUpdatesComponents.Run([delta](IFixedUpdate* m) { m->OnFixedUpdate(delta); });
    }
    void OnLateFixedUpdate(float delta) {
        m_lateFixUpdatesComponents.Run([delta](ILateFixedUpdate* m) { m->OnLateFixedUpdate(delta); });
    }

    const UpdatePassList<IUpdate>& UpdateList() const { return m_updateComponents; }
    const UpdatePassList<ILateUpdate>& LateUpdateList() const { return m_lateUpdatesComponents; }
    const UpdatePassList<IFixedUpdate>& FixedUpdateList() const { return m_fixUpdatesComponents; }
    const UpdatePassList<ILateFixedUpdate>& LateFixedUpdateList() const { return m_lateFixUpdatesComponents; }

    void Clear() {
        m_updateComponents.Clear();
        m_fixUpdatesComponents.Clear();
        m_lateFixUpdatesComponents.Clear();
        m_lateUpdatesComponents.Clear();
    }

private:
    template <class I, class T>
    static I* As(T* comp) {
        if constexpr (std::is_base_of_v<I, T>) return static_cast<I*>(comp);
        else if constexpr (std::is_base_of_v<engine::Component, T>)
            return engine::ComponentCast<I>(static_cast<engine::Component*>(comp));  // remembered per class
        else if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<I*>(comp);
        else return nullptr;
    }

    UpdatePassList<IUpdate> m_updateComponents;
    UpdatePassList<IFixedUpdate> m_fixUpdatesComponents;
    UpdatePassList<ILateFixedUpdate> m_lateFixUpdatesComponents;
    UpdatePassList<ILateUpdate> m_lateUpdatesComponents;
};
