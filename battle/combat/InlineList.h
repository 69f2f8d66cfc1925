// A short list of plain values kept inside its owner up to N of them, on the
// heap beyond: a bullet's contacts and damage cooldowns are read every frame
// and seldom number more than a few, so they share the bullet's own lines
// instead of costing a load from a buffer somewhere else on the heap each.
// The order of the values is the order they were put in (as a vector's).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <class T, size_t N>
class InlineList {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = size_t;

    InlineList() = default;
    InlineList(const InlineList& o) { Append(o.begin(), o.end()); }
    InlineList& operator=(const InlineList& o) {
        if (this != &o) {
            clear();
            Append(o.begin(), o.end());
        }
        return *this;
    }

    T* data() { return m_heap ? m_heap.get() : m_inline; }
    const T* data() const { return m_heap ? m_heap.get() : m_inline; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& back() { return data()[m_size - 1]; }
    const T& back() const { return data()[m_size - 1]; }

    template <class... A>
    T& emplace_back(A&&... a) {
        if (m_size == m_capacity) Grow();
        T* slot = data() + m_size++;
        *slot = T{std::forward<A>(a)...};
        return *slot;
    }
    void push_back(const T& v) { emplace_back(v); }
    void pop_back() { --m_size; }
    // Keeps what it holds on the heap, for the next use of a pooled owner.
    void clear() { m_size = 0; }
    void assign(size_t n, const T& v) {
        clear();
        for (size_t i = 0; i < n; ++i) push_back(v);
    }
    // Removes every value equal to `v`, the others keeping their order.
    void erase_value(const T& v) { m_size = static_cast<uint32_t>(std::remove(begin(), end(), v) - begin()); }

    friend bool operator==(const InlineList& a, const InlineList& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
    friend bool operator==(const InlineList& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void Append(const T* first, const T* last) {
        for (; first != last; ++first) push_back(*first);
    }
    void Grow() {
        const uint32_t capacity = m_capacity * 2;
        std::unique_ptr<T[]> heap(new T[capacity]);
        const T* const from = data();
        for (uint32_t i = 0; i < m_size; ++i) heap[i] = from[i];
        m_heap = std::move(heap);
        m_capacity = capacity;
    }

    uint32_t m_size = 0;
    uint32_t m_capacity = N;
    std::unique_ptr<T[]> m_heap;
    T m_inline[N];
};
