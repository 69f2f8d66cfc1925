/*
 * Stores the listeners behind the typed templates of EventModule, with one slot per event id in a
 * single shared instance. Entries arrive with their signature erased to a target and a plain
 * function pointer, and the broadcast casts the pointer back using the signature of the same id,
 * so an entry must never end up in another id's slot. Stored lists are never edited: adding and
 * removing build a new list and swap the slot's pointer, which lets listeners subscribe and
 * unsubscribe while a broadcast runs. The queries read the same slots, and the name lookup is
 * generated from the catalogue.
 */
#include "framework/events/EventModule.h"

EventModule& EventModule::Instance() {
    static EventModule instance;
    return instance;
}

// Duplicates are not filtered: a listener added twice is called twice per broadcast and needs two
// removals. The index is trusted to be a catalogued id.
void EventModule::Add(int index, Entry entry) {
    Slot& slot = m_slots[static_cast<size_t>(index)];
    // Set on the first subscription and left alone by Remove, so HasKey can be true while
    // ListenerCount is 0. Only Reset clears it.
    slot.hasKey = true;
    // A new list each time: a broadcast in progress keeps the old one.
    auto next = std::make_shared<List>();
    if (slot.list) {
        // Room for the old entries plus the new one, so the append below does not have to
        // reallocate.
        next->reserve(slot.list->size() + 1);
        *next = *slot.list;
    }
    next->push_back(std::move(entry));
    slot.list = std::move(next);
}

// Matches on target and invoker together, the same identity QVEventDeliver::operator== uses, so a
// deliver bound afresh to the same object and member finds its entry. The search runs from the
// back: with A, B, A stored, removing A leaves A, B.
void EventModule::Remove(int index, void* target, RawInvoker invoke) {
    Slot& slot = m_slots[static_cast<size_t>(index)];
    if (!slot.hasKey || !slot.list) return;
    const List& cur = *slot.list;
    // The last occurrence goes; a callback that is not there changes nothing.
    for (size_t i = cur.size(); i-- > 0;) {
        if (cur[i].target == target && cur[i].invoke == invoke) {
            if (cur.size() == 1) {
                // An emptied slot holds null instead of an empty list, which Deliver and
                // ListenerCount both test for. This may free the list that cur refers to, so cur
                // must not be read afterwards. If a broadcast is still walking that list, its own
                // pointer keeps the entries, and any closure they own, alive until it finishes.
                slot.list.reset();
                return;
            }
            auto next = std::make_shared<List>();
            next->reserve(cur.size() - 1);
            for (size_t j = 0; j < cur.size(); ++j)
                if (j != i) next->push_back(cur[j]);
            // Replacing the pointer can end the life of the list behind cur, so the function
            // returns at once instead of continuing the loop.
            slot.list = std::move(next);
            return;
        }
    }
}

bool EventModule::HasKey(E_GameEvent id) {
    int i = Index(id);
    // An id cast from an arbitrary integer can lie outside the array, so it is reported as never
    // subscribed rather than used as an index.
    if (i < 0 || i >= kGameEventCount) return false;
    return Instance().m_slots[static_cast<size_t>(i)].hasKey;
}

int EventModule::ListenerCount(E_GameEvent id) {
    int i = Index(id);
    if (i < 0 || i >= kGameEventCount) return 0;
    const auto& list = Instance().m_slots[static_cast<size_t>(i)].list;
    return list ? static_cast<int>(list->size()) : 0;
}

void EventModule::Reset() {
    // Assigning a fresh Slot clears the key as well as the list, unlike removing the last
    // listener. A broadcast already under way still finishes its own list.
    for (Slot& s : Instance().m_slots) s = Slot{};
}

const char* GameEventName(E_GameEvent id) {
    switch (id) {
#define GAME_EVENT_NAME(name, idv, ...) \
    case E_GameEvent::name:             \
        return #name;
        // Expands to one case per row, each returning a string literal, so the pointer stays valid
        // for the whole run and the caller frees nothing.
        GAME_EVENT_LIST(GAME_EVENT_NAME)
#undef GAME_EVENT_NAME
    }
    // Reached only by values that match no row, such as an integer cast to the enumeration; the
    // result is an empty string and never null.
    return "";
}
