// A synchronous keyed event hub. Each key carries listeners of one exact
// signature (no argument up to five typed arguments); adds, removals and
// sends of another signature are ignored. Lists are immutable once stored:
// every change stores a new list, so a send walks the list as it stood when
// it began. A listener's exception ends the send and reaches the sender.
// One thread at a time; no lock.
#pragma once

#include <algorithm>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "foundation_extras/patterns/Delegate.h"

namespace Quarn {

template <class KeyType, class Hash = std::hash<KeyType>>
class EventManager {
public:
    template <class... A>
        requires(sizeof...(A) <= 5)
    void OnEvent(const KeyType& key, const Delegate<A...>& event) {
        auto it = m_events.find(key);
        if (it == m_events.end() || it->second->Empty()) {
            auto list = std::make_shared<List<A...>>();
            if (event) list->items.push_back(event);
            m_events[key] = std::move(list);
            return;
        }
        auto* same = dynamic_cast<const List<A...>*>(it->second.get());
        if (!same || !event) return;
        auto list = std::make_shared<List<A...>>(*same);
        list->items.push_back(event);
        it->second = std::move(list);
    }

    void OffEvent() { m_events.clear(); }
    void OffEvent(const KeyType& key) { m_events.erase(key); }

    // Removes the most recently added occurrence.
    template <class... A>
        requires(sizeof...(A) <= 5)
    void OffEvent(const KeyType& key, const Delegate<A...>& event) {
        auto it = m_events.find(key);
        if (it == m_events.end()) return;
        auto* same = dynamic_cast<const List<A...>*>(it->second.get());
        if (!same || same->items.empty()) return;
        auto pos = std::find(same->items.rbegin(), same->items.rend(), event);
        if (pos == same->items.rend()) return;
        auto list = std::make_shared<List<A...>>(*same);
        list->items.erase(list->items.begin() + (std::distance(pos, same->items.rend()) - 1));
        if (list->items.empty()) {
            m_events.erase(it);
        } else {
            it->second = std::move(list);
        }
    }

    template <class... A>
        requires(sizeof...(A) <= 5)
    void SendEvent(const KeyType& key, const A&... args) {
        auto it = m_events.find(key);
        if (it == m_events.end()) return;
        std::shared_ptr<const ListBase> held = it->second;  // the list as it stands now
        auto* list = dynamic_cast<const List<std::decay_t<A>...>*>(held.get());
        if (!list) return;
        for (const auto& d : list->items) d(args...);
    }

    bool HasKey(const KeyType& key) const {
        auto it = m_events.find(key);
        return it != m_events.end() && !it->second->Empty();
    }

private:
    struct ListBase {
        virtual ~ListBase() = default;
        virtual bool Empty() const = 0;
    };
    template <class... A>
    struct List final : ListBase {
        std::vector<Delegate<A...>> items;
        bool Empty() const override { return items.empty(); }
    };

    std::unordered_map<KeyType, std::shared_ptr<const ListBase>, Hash> m_events;
};

}  // namespace Quarn
