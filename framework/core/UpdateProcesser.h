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
#include <vector>

#include "engine/core/GameObject.h"
#include "framework/core/IUpdate.h"
#include "framework/core/SafeList.h"

template <class I>
class UpdatePassList {
public:
    void Add(I* m) { m_list.Add(m); }
    // Removes the first occurrence; true when there was one.
    bool Remove(I* m) { return m_list.Remove(m); }
    template <class Call>
    void Run(Call&& call) {
        m_list.ForEach([&call](I* m) {
            if (m->Enabled()) call(m);
        });
    }
    size_t Count() const { return m_list.Count(); }
    bool Contains(const I* m) const { return m_list.Contains(m); }
    std::vector<I*> Members() const { return m_list.Items(); }
    void Clear() { m_list.Clear(); }

private:
    SafeList<I> m_list;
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
        if (auto* u = As<IUpdate>(comp)) m_updateComponents.Add(u);
        if (auto* u = As<IFixedUpdate>(comp)) m_fixUpdatesComponents.Add(u);
        if (auto* u = As<ILateFixedUpdate>(comp)) m_lateFixUpdatesComponents.Add(u);
        if (auto* u = As<ILateUpdate>(comp)) m_lateUpdatesComponents.Add(u);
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
