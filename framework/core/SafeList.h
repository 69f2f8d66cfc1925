// A list walked by index while its members may be added or removed: members
// appended during a walk are reached in it, members removed are not called
// again and never make another member be skipped (a removal during a walk
// leaves a hole that is closed when the outermost walk ends).
#pragma once

#include <cstddef>
#include <vector>

// How a list finds the member it removes. The default searches from the
// front; a list of many members whose members keep their own slot (the
// world's actors) passes a policy that finds them at once. A policy is told
// where each member stands whenever that changes.
struct SafeListSearch {
    static constexpr bool kTracksSlots = false;
    template <class T>
    static void Added(T*, size_t) {}
    template <class T>
    static void Moved(T*, size_t) {}
    template <class T>
    static void Removed(T*) {}
    template <class T>
    static size_t Find(const std::vector<T*>& items, T* item) {
        size_t i = 0;
        while (i < items.size() && items[i] != item) ++i;
        return i;
    }
};

template <class T, class Slots = SafeListSearch>
class SafeList {
public:
    void Add(T* item) {
        Slots::Added(item, m_items.size());
        m_items.push_back(item);
        ++m_count;
    }

    // Removes the first entry of `item`.
    bool Remove(T* item) {
        if (item == nullptr) return false;
        const size_t i = Slots::Find(m_items, item);
        if (i >= m_items.size()) return false;
        Slots::Removed(item);
        --m_count;
        if (m_depth > 0) {
            m_items[i] = nullptr;
            m_holes = true;
        } else {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            if constexpr (Slots::kTracksSlots)
                for (size_t k = i; k < m_items.size(); ++k)
                    if (T* x = m_items[k]) Slots::Moved(x, k);
        }
        return true;
    }

    bool Contains(const T* item) const {
        if (item == nullptr) return false;
        for (T* x : m_items)
            if (x == item) return true;
        return false;
    }

    template <class Fn>
    void ForEach(Fn&& fn) {
        ForEach(static_cast<Fn&&>(fn), [](T*, T*) {});
    }

    // ForEach that also shows `ahead` the members kFar and kNear places
    // further on (either may be null) before each call: a walk over a
    // thousand members spends most of its time waiting for their memory,
    // which the caller can ask for early.
    static constexpr size_t kFar = 8, kNear = 4;
    template <class Fn, class Ahead>
    void ForEach(Fn&& fn, Ahead&& ahead) {
        // Most actors have no member in most passes: nothing to walk or close.
        if (m_items.empty()) return;
        ++m_depth;
        struct Guard {
            SafeList* self;
            ~Guard() {
                if (--self->m_depth == 0 && self->m_holes) self->Compact();
            }
        } guard{this};
        for (size_t i = 0; i < m_items.size(); ++i) {
            const size_t n = m_items.size();
            ahead(i + kFar < n ? m_items[i + kFar] : nullptr, i + kNear < n ? m_items[i + kNear] : nullptr);
            if (T* item = m_items[i]) fn(item);
        }
    }

    // Members that are not holes.
    size_t Count() const { return m_count; }
    std::vector<T*> Items() const {
        std::vector<T*> out;
        out.reserve(m_count);
        for (T* x : m_items)
            if (x) out.push_back(x);
        return out;
    }
    // The members are not told: some may be gone already.
    void Clear() {
        m_count = 0;
        if (m_depth > 0) {
            for (T*& x : m_items) x = nullptr;
            m_holes = !m_items.empty();
        } else {
            m_items.clear();
            m_holes = false;
        }
    }

private:
    void Compact() {
        size_t w = 0;
        for (size_t r = 0; r < m_items.size(); ++r)
            if (T* x = m_items[r]) {
                if constexpr (Slots::kTracksSlots) Slots::Moved(x, w);
                m_items[w++] = x;
            }
        m_items.resize(w);
        m_holes = false;
    }

    std::vector<T*> m_items;
    size_t m_count = 0;
    int m_depth = 0;
    bool m_holes = false;
};
