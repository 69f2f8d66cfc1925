// A binary min-heap of values with 32-bit float priorities, one-based in a
// list whose slot 0 holds a placeholder. Equal priorities never swap, so the
// heap is not stable. An empty heap answers Peek, PeekTuple and Pop with
// default values.
#pragma once

#include <utility>
#include <vector>

namespace Quarn {

template <class ValueType>
class MinHeap {
public:
    using Pair = std::pair<float, ValueType>;

    explicit MinHeap(int capacity = 0) {
        m_list.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0) + 1);
        m_list.emplace_back(0.0f, ValueType{});
    }
    // All pairs of the sequence, in heap order from the first Peek.
    template <class Seq>
        requires requires(const Seq& s) { s.begin(); s.end(); }
    explicit MinHeap(const Seq& collection) {
        m_list.reserve(static_cast<size_t>(std::distance(collection.begin(), collection.end())) + 1);
        m_list.emplace_back(0.0f, ValueType{});
        for (const auto& p : collection) {
            m_list.emplace_back(p.first, p.second);
            BottomToTopHeapify(Count());
        }
    }

    int Count() const { return static_cast<int>(m_list.size()) - 1; }

    void Add(float key, ValueType value) {
        m_list.emplace_back(key, std::move(value));
        BottomToTopHeapify();
    }
    ValueType Peek() const { return Count() > 0 ? m_list[1].second : ValueType{}; }
    Pair PeekTuple() const { return Count() > 0 ? m_list[1] : Pair{0.0f, ValueType{}}; }
    ValueType Pop() {
        if (Count() == 0) return ValueType{};
        ValueType top = std::move(m_list[1].second);
        RemoveAt(1);
        return top;
    }
    void Clear() { m_list.resize(1); }

private:
    void BottomToTopHeapify() { BottomToTopHeapify(Count()); }
    void BottomToTopHeapify(int prev) {
        while (prev > 1) {
            const int p = prev / 2;
            if (m_list[p].first <= m_list[prev].first) return;
            std::swap(m_list[p], m_list[prev]);
            prev = p;
        }
    }
    void TopToBottomHeapify() {
        int a = 1, b = 2;
        const int n = Count();
        while (b <= n) {
            if (b + 1 <= n && m_list[b].first > m_list[b + 1].first) ++b;
            if (m_list[b].first >= m_list[a].first) return;
            std::swap(m_list[a], m_list[b]);
            a = b;
            b = 2 * a;
        }
    }
    // Only the top is removed (for Pop); other indexes are ignored.
    void RemoveAt(int index) {
        if (index < 1 || index > Count()) return;
        m_list[index] = std::move(m_list.back());
        m_list.pop_back();
        TopToBottomHeapify();
    }

    std::vector<Pair> m_list;
};

}  // namespace Quarn
