// A list walked by index while its members may be added or removed: members
// appended during a walk are reached in it, members removed are not called
// again and never make another member be skipped (a removal during a walk
// leaves a hole that is closed when the outermost walk ends).
#pragma once

#include <cstddef>
#include <vector>

template <class T>
class SafeList {
public:
    void Add(T* item) { m_items.push_back(item); }

    bool Remove(const T* item) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i] == item) {
                if (m_depth > 0) {
                    m_items[i] = nullptr;
                    m_holes = true;
                } else {
                    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
                }
                return true;
            }
        }
        return false;
    }

    bool Contains(const T* item) const {
        if (item == nullptr) return false;
        for (T* x : m_items)
            if (x == item) return true;
        return false;
    }

    template <class Fn>
    void ForEach(Fn&& fn) {
        // Most actors have no member in most passes: nothing to walk or close.
        if (m_items.empty()) return;
        ++m_depth;
        struct Guard {
            SafeList* self;
            ~Guard() {
                if (--self->m_depth == 0 && self->m_holes) {
                    std::erase(self->m_items, nullptr);
                    self->m_holes = false;
                }
            }
        } guard{this};
        for (size_t i = 0; i < m_items.size(); ++i)
            if (T* item = m_items[i]) fn(item);
    }

    size_t Count() const {
        size_t n = 0;
        for (T* x : m_items) n += (x != nullptr);
        return n;
    }
    std::vector<T*> Items() const {
        std::vector<T*> out;
        out.reserve(m_items.size());
        for (T* x : m_items)
            if (x) out.push_back(x);
        return out;
    }
    void Clear() {
        if (m_depth > 0) {
            for (T*& x : m_items) x = nullptr;
            m_holes = !m_items.empty();
        } else {
            m_items.clear();
        }
    }

private:
    std::vector<T*> m_items;
    int m_depth = 0;
    bool m_holes = false;
};
