// A growable array list for hot paths: the storage is handed out directly,
// removal can swap in the last element, freed slots of value element types
// are not cleared, the size can change without touching elements, and the
// value-type enumerator fails once the list changed under it. Handle element
// types (pointers, shared pointers) count as reference types: their freed
// slots are reset so the list keeps nothing alive. FastListPool<T> is the
// shared, lock-guarded pool of such lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/ObjectPool.h"
#include "foundation_extras/collections/CollectionErrors.h"

namespace QuarnCommon {

namespace detail {
template <class T>
struct IsHandleType : std::is_pointer<T> {};
template <class T>
struct IsHandleType<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

template <class T>
class FastList {
public:
    static constexpr int32_t k_DefaultCapacity = 16;
    static constexpr int32_t k_GrowthFactor = 2;
    static constexpr const char* kModified = "在遍历List时，List已被修改";

    class Enumerator {
    public:
        explicit Enumerator(FastList* owner) : m_Owner(owner), m_Version(owner->m_Version) {}
        bool MoveNext() {
            Check();
            if (m_Idx + 1 < m_Owner->m_Count) {
                ++m_Idx;
                return true;
            }
            return false;
        }
        // The element stood on; before the first step it is out of range,
        // after the end still the last element.
        const T& Current() const {
            Check();
            if (m_Idx < 0 || m_Idx >= static_cast<int32_t>(m_Owner->m_Buffer.size())) {
                throw ArgumentOutOfRangeException("index", "Index was outside the bounds of the array.");
            }
            return m_Owner->m_Buffer[m_Idx];
        }
        void Reset() { m_Idx = -1; }
        void Dispose() { m_Owner = nullptr; }

    private:
        void Check() const {
            if (!m_Owner) throw ObjectDisposedException("Enumerator");
            if (m_Version != m_Owner->m_Version) throw InvalidOperationException(kModified);
        }
        FastList* m_Owner;
        int32_t m_Idx = -1;
        int32_t m_Version;
    };

    FastList() : FastList(k_DefaultCapacity) {}
    explicit FastList(int32_t capacity) {
        if (capacity < 0) throw ArgumentOutOfRangeException("capacity");
        m_Buffer.resize(static_cast<size_t>(capacity));
    }

    // The storage itself; its length is the capacity.
    T* buffer() { return m_Buffer.data(); }
    const T* buffer() const { return m_Buffer.data(); }
    int32_t capacity() const { return static_cast<int32_t>(m_Buffer.size()); }
    int32_t Count() const { return m_Count; }
    bool IsReadOnly() const { return false; }
    int32_t Version() const { return m_Version; }

    const T& operator[](int32_t index) const {
        CheckIndex(index, "index");
        return m_Buffer[index];
    }
    // A write through the indexer is not counted as a change.
    T& operator[](int32_t index) {
        CheckIndex(index, "index");
        return m_Buffer[index];
    }

    bool Contains(const T& item) const { return m_Count != 0 && IndexOf(item) >= 0; }
    int32_t IndexOf(const T& item) const {
        for (int32_t i = 0; i < m_Count; ++i)
            if (m_Buffer[i] == item) return i;
        return -1;
    }

    void Add(T item) {
        EnsureCapacity(m_Count + 1);
        m_Buffer[m_Count++] = std::move(item);
        ++m_Version;
    }
    template <class Seq>
    void AddRange(const Seq& items) {
        for (const auto& i : items) Add(i);
    }
    void Insert(int32_t index, T item) {
        if (index < 0 || index > m_Count) throw ArgumentOutOfRangeException("index");
        EnsureCapacity(m_Count + 1);
        std::move_backward(m_Buffer.begin() + index, m_Buffer.begin() + m_Count, m_Buffer.begin() + m_Count + 1);
        m_Buffer[index] = std::move(item);
        ++m_Count;
        ++m_Version;
    }

    bool Remove(const T& item) {
        const int32_t i = IndexOf(item);
        if (i < 0) return false;
        RemoveAtUnchecked(i);
        return true;
    }
    void RemoveAt(int32_t index) {
        CheckIndex(index, "index");
        RemoveAtUnchecked(index);
    }
    bool RemoveSwapBack(const T& item) {
        const int32_t i = IndexOf(item);
        if (i < 0) return false;
        SwapBackUnchecked(i);
        return true;
    }
    void RemoveAtSwapBack(int32_t index) {
        CheckIndex(index, "index");
        SwapBackUnchecked(index);
    }

    void Clear() {
        if (m_Count > 0 && kReference) std::fill_n(m_Buffer.begin(), m_Count, T{});
        m_Count = 0;
        ++m_Version;
    }
    // The shared collection pool empties lists through this.
    void clear() { Clear(); }

    void CopyTo(std::vector<T>& array, int32_t arrayIndex) const {
        if (arrayIndex < 0 || arrayIndex >= static_cast<int32_t>(array.size())) throw ArgumentOutOfRangeException("arrayIndex");
        if (m_Count == 0) return;
        if (static_cast<int32_t>(array.size()) - arrayIndex < m_Count) {
            throw ArgumentException("Destination array was not long enough.", "array");
        }
        std::copy_n(m_Buffer.begin(), m_Count, array.begin() + arrayIndex);
    }
    void CopyTo(FastList& list, int32_t listIndex) {
        if (listIndex < 0 || listIndex >= list.Count()) throw ArgumentOutOfRangeException("listIndex");
        if (&list == this) {
            // Copying into itself inserts the elements as they were, once.
            const std::vector<T> snapshot(m_Buffer.begin(), m_Buffer.begin() + m_Count);
            for (size_t i = 0; i < snapshot.size(); ++i) list.Insert(listIndex + static_cast<int32_t>(i), snapshot[i]);
            return;
        }
        for (int32_t i = 0; i < m_Count; ++i) list.Insert(listIndex + i, m_Buffer[i]);
    }

    void EnsureCapacity(int32_t capacity) {
        if (static_cast<int32_t>(m_Buffer.size()) >= capacity) return;
        std::vector<T> grown(static_cast<size_t>(capacity) * k_GrowthFactor);
        std::move(m_Buffer.begin(), m_Buffer.end(), grown.begin());
        m_Buffer.swap(grown);  // the old storage (reset by the move for handles) is dropped
        ++m_Version;
    }

    // Sets the count without touching any slot.
    void SetSize(int32_t size) {
        if (size == m_Count) return;
        if (size < 0 || size > capacity()) throw ArgumentOutOfRangeException("size");
        m_Count = size;
        ++m_Version;
    }
    void ChangeSize(int32_t size, bool resetDirtyData) {
        if (size < 0) throw ArgumentOutOfRangeException("size");
        if (size == m_Count) return;
        if (size > m_Count) {
            EnsureCapacity(size);
            if (resetDirtyData) std::fill(m_Buffer.begin() + m_Count, m_Buffer.begin() + size, T{});
        } else if (kReference) {
            std::fill(m_Buffer.begin() + size, m_Buffer.begin() + m_Count, T{});
        }
        m_Count = size;
        ++m_Version;
    }
    void SetDirty() { ++m_Version; }

    Enumerator GetEnumerator() { return Enumerator(this); }
    // Plain iteration over the elements (no change check).
    T* begin() { return m_Buffer.data(); }
    T* end() { return m_Buffer.data() + m_Count; }
    const T* begin() const { return m_Buffer.data(); }
    const T* end() const { return m_Buffer.data() + m_Count; }

private:
    static constexpr bool kReference = detail::IsHandleType<T>::value;

    void CheckIndex(int32_t index, const char* name) const {
        if (index < 0 || index >= m_Count) throw ArgumentOutOfRangeException(name);
    }
    void RemoveAtUnchecked(int32_t index) {
        std::move(m_Buffer.begin() + index + 1, m_Buffer.begin() + m_Count, m_Buffer.begin() + index);
        --m_Count;
        if (kReference) m_Buffer[m_Count] = T{};
        ++m_Version;
    }
    void SwapBackUnchecked(int32_t index) {
        if (index < m_Count - 1) m_Buffer[index] = m_Buffer[m_Count - 1];
        --m_Count;
        if (kReference) m_Buffer[m_Count] = T{};
        ++m_Version;
    }

    int32_t m_Count = 0;
    std::vector<T> m_Buffer;
    int32_t m_Version = 0;
};

// One shared pool of fast lists per element type; a released list comes
// back empty with its capacity kept.
template <class T>
class FastListPool : public detail::SharedCollectionPool<FastList<T>> {};

}  // namespace QuarnCommon
