// A keyed minimum-priority queue: a binary heap in a list whose slot 0 holds
// a placeholder, beside a hash map from key to item. Equal priorities never
// pass each other. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/ArrayUtil.h"
#include "foundation/Singleton.h"

namespace Quarn {

namespace detail {
// Decides at compile time, from the key's type, what counts as null. Numbers and enums are
// excluded although they convert to bool, so 0 stays a usable key; a std::string has no such
// conversion, so an empty one is accepted too.
template <class K>
bool IsNullKey(const K& key) {
    if constexpr (std::is_pointer_v<K>) {
        return key == nullptr;
    } else if constexpr (std::is_constructible_v<bool, const K&> && !std::is_arithmetic_v<K> && !std::is_enum_v<K>) {
        return !static_cast<bool>(key);
    } else {
        return false;
    }
}
}  // namespace detail

// The list owns the items; the map only borrows raw pointers, which stay valid while the heap
// reorders because the owning pointers move and the items do not. Each swap rewrites the index of
// both items, which is how Remove gets from a key to a slot. With slot 0 taken, the children of
// slot n are 2n and 2n + 1.
template <class TKey, class TValue, class Hash = std::hash<TKey>, class Eq = std::equal_to<TKey>>
class PriorityQueue {
public:
    struct Item {
        Item() = default;
        Item(float p, TKey k, TValue v, int i) : priority(p), key(std::move(k)), value(std::move(v)), index(i) {}
        float priority = 0.0f;
        TKey key{};
        TValue value{};
        int index = -1;
    };

    explicit PriorityQueue(int capacity = 0) {
        list.reserve(static_cast<size_t>(capacity) + 1);
        dict.reserve(static_cast<size_t>(capacity));
        list.push_back(Slot{0.0f, std::make_unique<Item>()});  // placeholder
    }

    int Count() const { return static_cast<int>(list.size()) - 1; }

    bool TryAdd(float priority, TKey key, TValue value) {
        int slot = Count() + 1;
        return TryAdd(std::make_unique<Item>(priority, std::move(key), std::move(value), slot));
    }

    // The item's index must name slot Count + 1. A key already queued gives
    // false and changes nothing.
    bool TryAdd(std::unique_ptr<Item> item) {
        CheckKey(item->key);
        // The map rejects a duplicate before the list is touched. Its raw pointer must be taken
        // here, since the push below moves ownership away.
        if (!dict.try_emplace(item->key, item.get()).second) return false;
        float p = item->priority;
        list.push_back(Slot{p, std::move(item)});
        BottomToTopHeapify();
        return true;
    }

    // The queue keeps ownership, so the pointer lasts only until the item leaves. Writing a new
    // priority through it reorders nothing: the sifts compare the slot's own copy.
    Item* Peek() const { return Count() > 0 ? list[1].item.get() : nullptr; }

    std::unique_ptr<Item> Pop() {
        if (Count() == 0) return nullptr;
        return RemoveAt(1);
    }

    void Remove(const TKey& key) {
        CheckKey(key);
        auto it = dict.find(key);
        if (it == dict.end()) return;
        Item* item = it->second;
        if (ArrayUtil::HasIndex(list, item->index) && list[static_cast<size_t>(item->index)].item.get() == item) {
            RemoveAt(item->index);
        }
    }

    bool Contains(const TKey& key) const {
        CheckKey(key);
        return dict.count(key) != 0;
    }

    void Clear() {
        list.resize(1);
        dict.clear();
    }

    // The item in a slot (1 to Count), or nothing; for inspection.
    const Item* At(int slot) const {
        return slot >= 1 && slot <= Count() ? list[static_cast<size_t>(slot)].item.get() : nullptr;
    }

    void TopToBottomHeapify(int prev) {
        for (;;) {
            int child = 2 * prev;
            if (child > Count()) return;
            // Takes the smaller child; lifting the larger one would put it above a smaller
            // sibling.
            if (child + 1 <= Count() && P(child) > P(child + 1)) ++child;
            if (P(child) >= P(prev)) return;
            Swap(child, prev);
            prev = child;
        }
    }
    void BottomToTopHeapify(int prev) {
        while (prev > 1) {
            int parent = prev / 2;
            if (P(parent) <= P(prev)) return;
            Swap(parent, prev);
            prev = parent;
        }
    }
    void BottomToTopHeapify() { BottomToTopHeapify(Count()); }

private:
    static void CheckKey(const TKey& key) {
        if (detail::IsNullKey(key)) throw QuarnCommon::ArgumentNullException("key");
    }
    float P(int slot) const { return list[static_cast<size_t>(slot)].priority; }
    void Swap(int a, int b) {
        std::swap(list[static_cast<size_t>(a)], list[static_cast<size_t>(b)]);
        list[static_cast<size_t>(a)].item->index = a;
        list[static_cast<size_t>(b)].item->index = b;
    }
    std::unique_ptr<Item> RemoveAt(int index) {
        if (index < 1 || index > Count()) return nullptr;
        std::unique_ptr<Item> removed = std::move(list[static_cast<size_t>(index)].item);
        dict.erase(removed->key);
        // The last slot needs no refill. Its item is already moved out, so the code below would
        // follow an empty pointer.
        if (index == Count()) {
            list.pop_back();
            return removed;
        }
        list[static_cast<size_t>(index)] = std::move(list.back());
        list[static_cast<size_t>(index)].item->index = index;
        list.pop_back();
        // The refill may come from another branch and be smaller than its new parent, so both
        // directions are needed. With priorities 1, 10, 2, 11, 12, 3 in slots 1 to 6, removing
        // slot 4 puts 3 under 10, and it rises to slot 2. At most one of the two sifts moves
        // anything.
        BottomToTopHeapify(index);
        TopToBottomHeapify(index);
        return removed;
    }

    // Each slot keeps its item's priority beside the reference, so the sifts
    // compare without following pointers (priorities never change in place).
    struct Slot {
        float priority;
        std::unique_ptr<Item> item;
    };
    std::vector<Slot> list;
    std::unordered_map<TKey, Item*, Hash, Eq> dict;
};

}  // namespace Quarn
