// A synchronous message bus keyed by an enumeration. Each key has plain
// listeners (no argument) and, separately, data listeners of one payload
// type fixed by the key's first data listener until ClearEventDict. A data
// listener or send of another payload type is refused with the logged error
// "消息参数类型错误 [name]" and changes nothing. Lists are immutable once
// stored, so a running send keeps the list it began with. One thread.
#pragma once

#include <algorithm>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "foundation/Action.h"
#include "foundation/ObjectPool.h"
#include "foundation_extras/patterns/Delegate.h"
#include "foundation_extras/utilities/EnumInfo.h"

namespace Quarn {

// The two kinds of listeners live in separate maps, so a send without a payload never reaches data
// listeners, and a send with one never reaches plain listeners.
template <class T>
    requires std::is_enum_v<T>
class Messager {
public:
    void AddListener(T message, const Action& callback) {
        auto& entry = m_messagers[message];
        // The stored list is copied and replaced, never appended to, because a send further up the
        // call stack may be iterating it. A key seen for the first time has a null list and starts
        // from an empty one.
        auto list = std::make_shared<std::vector<Action>>(entry.m_action ? *entry.m_action : std::vector<Action>{});
        list->push_back(callback);
        entry.m_action = std::move(list);
    }

    template <class M>
    void AddListener(T message, const Delegate<M>& callback) {
        auto it = m_messagersHasData.find(message);
        if (it == m_messagersHasData.end()) {
            auto entry = std::make_unique<MessageDataHasDataT<M>>();
            // This first listener fixes the payload type: the entry is created as the holder for
            // M, and later calls are checked against it.
            entry->m_action = std::make_shared<const std::vector<Delegate<M>>>(std::vector<Delegate<M>>{callback});
            m_messagersHasData.emplace(message, std::move(entry));
            return;
        }
        // The cast gives null when the stored holder was made for another payload type; that is
        // the whole type check.
        auto* typed = dynamic_cast<MessageDataHasDataT<M>*>(it->second.get());
        if (!typed) {
            LogMismatch(message);
            return;
        }
        auto list = std::make_shared<std::vector<Delegate<M>>>(*typed->m_action);
        list->push_back(callback);
        typed->m_action = std::move(list);
    }

    // Removes the most recently added occurrence.
    void RemoveListener(T message, const Action& callback) {
        auto it = m_messagers.find(message);
        if (it == m_messagers.end() || !it->second.m_action) return;
        it->second.m_action = Without(*it->second.m_action, callback);
    }

    template <class M>
    void RemoveListener(T message, const Delegate<M>& callback) {
        // A lookup with find, unlike operator[], leaves no empty entry behind for an unknown key.
        // A payload type that does not match is ignored here without the log that adding and
        // sending write.
        auto it = m_messagersHasData.find(message);
        if (it == m_messagersHasData.end()) return;
        auto* typed = dynamic_cast<MessageDataHasDataT<M>*>(it->second.get());
        if (!typed) return;
        // Removing the last listener leaves an empty list in place, so the key keeps its payload
        // type.
        typed->m_action = Without(*typed->m_action, callback);
    }

    void Send(T message) {
        auto it = m_messagers.find(message);
        if (it == m_messagers.end() || !it->second.m_action) return;
        // The shared copy keeps the vector alive while callbacks add, remove or clear listeners. A
        // listener removed by an earlier callback is therefore still called in this round, and one
        // added waits for the next send.
        auto held = it->second.m_action;
        for (const Action& a : *held) a();
    }

    template <class M>
    void Send(T message, const M& messageData) {
        auto it = m_messagersHasData.find(message);
        if (it == m_messagersHasData.end()) return;
        // The payload type must match exactly, with no numeric conversion: sending an int to a key
        // whose listeners take a long is a mismatch. A key without any data entry has already
        // returned above, whatever the type.
        auto* typed = dynamic_cast<MessageDataHasDataT<std::decay_t<M>>*>(it->second.get());
        if (!typed) {
            LogMismatch(message);
            return;
        }
        auto held = typed->m_action;
        for (const auto& d : *held) d(messageData);
    }

    void ClearEventDict() {
        m_messagers.clear();
        m_messagersHasData.clear();
    }

private:
    struct MessageData {
        std::shared_ptr<const std::vector<Action>> m_action;
    };
    // The virtual destructor lets the map delete typed holders through this base and makes the
    // type polymorphic, which dynamic_cast needs.
    struct MessageDataHasData {
        virtual ~MessageDataHasData() = default;
    };
    template <class M>
    struct MessageDataHasDataT final : MessageDataHasData {
        std::shared_ptr<const std::vector<Delegate<M>>> m_action;
    };

    template <class C>
    static std::shared_ptr<const std::vector<C>> Without(const std::vector<C>& list, const C& callback) {
        auto pos = std::find(list.rbegin(), list.rend(), callback);
        auto out = std::make_shared<std::vector<C>>(list);
        // Turns the reverse position into a forward index. In the list A, B, A a search for A
        // stops at the last element, the distance to rend is 3, and index 2 is erased. Without a
        // match the copy equals the old list.
        if (pos != list.rend()) out->erase(out->begin() + (std::distance(pos, list.rend()) - 1));
        return out;
    }

    static void LogMismatch(T message) {
        QuarnCommon::PoolLog(nullptr, QuarnLogLevel::Error,
                             "消息参数类型错误 [" + QuarnCommon::EnumInfo<T>::NameOf(message) + "]");
    }

    struct EnumHash {
        size_t operator()(T v) const { return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(v)); }
    };
    std::unordered_map<T, MessageData, EnumHash> m_messagers;
    std::unordered_map<T, std::unique_ptr<MessageDataHasData>, EnumHash> m_messagersHasData;
};

}  // namespace Quarn
