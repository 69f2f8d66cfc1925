// Bounds-safe access, cheap unordered removal, sorted searches, key sorts,
// running sums with weighted random picks and shuffles over indexable
// sequences (Quarn::ArrayUtil), list helpers of the global ArrayUtil,
// ArrayHelper::Random and the reference-access list Quarn::RefList<T>.
// Main thread only.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <span>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/EngineBridge.h"

namespace Quarn {

// A fixed two-dimensional array: dimension 0 indexed by firstIndex, 1 by secondIndex.
template <class T>
class Array2D {
public:
    Array2D() = default;
    // The first length is widened to size_t before multiplying, so the element count is not
    // computed in int. Every element starts value-initialised, for example 0 for numbers.
    Array2D(int length0, int length1) : n0_(length0), n1_(length1), data_(static_cast<size_t>(length0) * length1) {}
    int GetLength(int dim) const { return dim == 0 ? n0_ : n1_; }
    // Rows lie one after another: with lengths 2 and 3, (1, 2) lands in slot 1 * 3 + 2 = 5.
    // Nothing is checked here, and a second index that is too large can land in the next row, so
    // unsure callers go through HasIndex or TryGetItem.
    T& operator()(int i, int j) { return data_[static_cast<size_t>(i) * n1_ + j]; }
    const T& operator()(int i, int j) const { return data_[static_cast<size_t>(i) * n1_ + j]; }

private:
    int n0_ = 0, n1_ = 0;
    std::vector<T> data_;
};

namespace detail {
template <class C>
using ElemT = std::remove_cvref_t<decltype(std::declval<C&>()[0])>;

// Mixes the clock, a process-wide counter and the thread id. The counter moves on with each call,
// so two calls on one thread within the same clock tick still get different seeds.
inline uint64_t FreshSeed() {
    static std::atomic<uint64_t> counter{0};
    uint64_t t = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    uint64_t c = counter.fetch_add(0x9E3779B97F4A7C15ull);
    return t ^ c ^ (std::hash<std::thread::id>{}(std::this_thread::get_id()) << 1);
}
}  // namespace detail

class ArrayUtil {
public:
    // ---- index checks and safe access ----
    template <class C>
    static bool HasIndex(const C& sequence, int index) {
        // The sign is tested before the cast, so a negative index is rejected and never compared
        // as a huge unsigned number.
        return index >= 0 && static_cast<size_t>(index) < std::size(sequence);
    }
    template <class T>
    static bool HasIndex(const Array2D<T>& grid, int firstIndex, int secondIndex) {
        return firstIndex >= 0 && firstIndex < grid.GetLength(0) && secondIndex >= 0 && secondIndex < grid.GetLength(1);
    }

    template <class C, class T = detail::ElemT<const C>>
    static bool TryGetItem(const C& sequence, int index, T& item) {
        if (HasIndex(sequence, index)) {
            item = sequence[static_cast<size_t>(index)];
            return true;
        }
        // A miss overwrites item with T{}, so whatever the caller had stored there does not
        // survive a false result.
        item = T{};
        return false;
    }
    template <class T>
    static bool TryGetItem(const Array2D<T>& grid, int firstIndex, int secondIndex, T& item) {
        if (HasIndex(grid, firstIndex, secondIndex)) {
            item = grid(firstIndex, secondIndex);
            return true;
        }
        item = T{};
        return false;
    }
    template <class C>
    static auto GetItemOrDefault(const C& sequence, int index) {
        // The result of TryGetItem can be ignored because it leaves T{} in item on a miss. A
        // caller that must tell a stored default from a missing one needs TryGetItem itself.
        detail::ElemT<const C> item{};
        TryGetItem(sequence, index, item);
        return item;
    }
    template <class T>
    static T GetItemOrDefault(const Array2D<T>& grid, int firstIndex, int secondIndex) {
        T item{};
        TryGetItem(grid, firstIndex, secondIndex, item);
        return item;
    }

    template <class C, class T>
    static bool TrySetItem(C& sequence, int index, T&& item) {
        // The check comes before the forward, so an rvalue that is refused has not been moved from
        // and the caller can still use it.
        if (!HasIndex(sequence, index)) return false;
        sequence[static_cast<size_t>(index)] = std::forward<T>(item);
        return true;
    }

    // ---- removal ----
    template <class T>
    static T Pop(std::vector<T>& list) {
        // An empty list yields T{}, which looks the same as a popped default value; test for
        // emptiness first where that matters.
        if (list.empty()) return T{};
        T last = std::move(list.back());
        list.pop_back();
        return last;
    }
    template <class C>
    static void RemoveLast(C& sequence) {
        if (!sequence.empty()) sequence.pop_back();
    }
    template <class C>
    static void SwapAndRemoveLast(C& sequence, int index) {
        if (!HasIndex(sequence, index)) return;
        // The last element fills the gap: removing index 1 from a, b, c, d leaves a, d, c. When
        // the index is already the last one, the move is skipped so that no element is
        // move-assigned to itself.
        if (static_cast<size_t>(index) != sequence.size() - 1) sequence[static_cast<size_t>(index)] = std::move(sequence.back());
        sequence.pop_back();
    }
    // Removes, in one pass, the elements at the leading strictly increasing run
    // of `indexs` that lies below the list's count; the rest keep their order.
    template <class T, class I>
    static void RemoveByIndexs(std::vector<T>& list, const I& indexs) {
        // Example: from a, b, c, d, e with indexs 1, 3, the loop starts at 1, moves c to slot 1
        // and e to slot 2, and the resize leaves a, c, e. A negative first index removes nothing.
        if (std::size(indexs) == 0 || indexs[0] < 0) return;
        size_t k = 0;
        const size_t ni = std::size(indexs);
        const int count = static_cast<int>(list.size());
        for (int i = indexs[0]; i < count; ++i) {
            // k counts the removals so far and is also the distance each survivor moves left.
            // Since i only rises, a repeated or smaller entry in indexs can't match again and
            // blocks the ones after it: 1, 1, 3 removes only index 1.
            if (k < ni && i == indexs[k]) {
                ++k;
            } else {
                list[static_cast<size_t>(i) - k] = std::move(list[static_cast<size_t>(i)]);
            }
        }
        list.resize(list.size() - k);
    }

    // ---- filling and copying ----
    template <class T>
    static void CompleteList(std::vector<T>& list, int count, const T& defaultValue) {
        while (static_cast<int>(list.size()) < count) list.push_back(defaultValue);
    }
    template <class S, class D>
    static void CopyTo(const S& source, D& destination, int first, int end) {
        // The range is half-open and the same index is used on both sides. Neither size is
        // checked, so end must not exceed either one; CopyToIList meets this by taking the smaller
        // size.
        for (int i = first; i < end; ++i) destination[static_cast<size_t>(i)] = source[static_cast<size_t>(i)];
    }
    template <class S, class D>
    static void CopyToIList(const S& source, D& destination) {
        CopyTo(source, destination, 0, static_cast<int>(std::min(std::size(source), std::size(destination))));
    }

    // ---- searches in a sorted sequence: the lower bound of value ----
    template <class C, class T>
    static int BinarySearch(const C& sequence, const T& value) {
        // Throughout the loop, elements below lo are less than value and elements above hi are
        // not. For 3 in 1, 3, 3, 7 the search ends with hi at 0 and returns 1, the first 3. A
        // value above all elements gives the size, and an empty sequence gives 0.
        int lo = 0;
        int hi = static_cast<int>(std::size(sequence)) - 1;
        while (lo <= hi) {
            // Halving the distance instead of the sum keeps the midpoint from overflowing int on
            // very long sequences.
            int mid = lo + ((hi - lo) >> 1);
            if (sequence[static_cast<size_t>(mid)] < value) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return hi + 1;
    }
    template <class C, class T>
    static int IndexOfSearch(const C& sequence, const T& value) {
        // Walks back from the end to the last element below value; the slot after it is the lower
        // bound. On sorted input this equals the result of BinarySearch, including the size when
        // every element is smaller.
        for (int i = static_cast<int>(std::size(sequence)) - 1; i >= 0; --i) {
            if (sequence[static_cast<size_t>(i)] < value) return i + 1;
        }
        return 0;
    }
    template <class C, class T>
    static int SmartSearch(const C& sequence, const T& value) {
        // The length decides only how the search runs, not its answer: up to 8 elements are
        // scanned, longer sequences are halved.
        return std::size(sequence) <= 8 ? IndexOfSearch(sequence, value) : BinarySearch(sequence, value);
    }

    // ---- sorting by computed float keys (ascending, not stable) ----
    template <class T, class F>
    static void KeySort(std::span<T> array, F&& compare) {
        std::vector<float> keys;
        KeySortWith(array, compare, keys);
    }
    template <class T>
    static void MulKeySort(std::span<T> array, const std::vector<std::function<float(const T&)>>& compares) {
        std::vector<float> keys;  // one buffer reused by every pass
        for (const auto& f : compares) KeySortWith(array, f, keys);
    }

    // ---- element-wise equality and hashing ----
    template <class A, class B>
    static bool ValueEquals(const A& self, const B& other) {
        // Sizes are compared first, so one index is valid for both sequences in the loop. Elements
        // need only ==, so a float NaN makes a sequence unequal even to itself.
        if (std::size(self) != std::size(other)) return false;
        for (size_t i = 0; i < std::size(self); ++i) {
            if (!(self[i] == other[i])) return false;
        }
        return true;
    }
    template <class C>
    static int32_t GetValueHashCode(const C& sequence) {
        using T = detail::ElemT<const C>;
        if (std::size(sequence) == 0) return 0;
        std::hash<T> h;
        uint32_t acc = static_cast<uint32_t>(h(sequence[0]));
        // Elements after the first are combined by XOR, so reordering them leaves the hash
        // unchanged. Equal sequences hash alike, but equal hashes still need ValueEquals. The
        // unsigned type keeps the shift well defined.
        for (size_t i = 1; i < std::size(sequence); ++i) acc ^= static_cast<uint32_t>(h(sequence[i])) << 2;
        return static_cast<int32_t>(acc);
    }

    // ---- running sums and weighted picks ----
    template <class C, class T = detail::ElemT<const C>>
        requires(std::is_same_v<T, int> || std::is_same_v<T, float>)
    static std::vector<T> GetSumArray(const C& weights) {
        std::vector<T> s(std::size(weights));
        // Weights 2, 0, 3 become 2, 2, 5: the last entry is the total and a zero weight repeats
        // the sum before it.
        for (size_t i = 0; i < s.size(); ++i) s[i] = i == 0 ? weights[0] : static_cast<T>(s[i - 1] + weights[i]);
        return s;
    }
    template <class C>
    static void ToSumList(C& list) {
        // Does the same in place, overwriting the weights. Running it twice on one list would sum
        // the sums.
        for (size_t i = 1; i < std::size(list); ++i) list[i] = list[i] + list[i - 1];
    }
    // The first index whose running sum reaches a draw in 1..total; -1 for an
    // empty table or a total of 0 or less.
    static int RandomBySumArray(const std::vector<int>& sumArray) {
        if (sumArray.empty() || sumArray.back() <= 0) return -1;
        // With sums 2, 2, 5, draws 1 and 2 pick index 0 and draws 3 to 5 pick index 2. Index 1 has
        // weight 0 and is never picked, because the lower bound stops at the earlier equal sum.
        // The sums must not decrease, so weights must not be negative.
        int r = Bridge::RandomRange(0, sumArray.back()) + 1;
        return BinarySearch(sumArray, r);
    }
    static int RandomBySumArray(const std::vector<float>& sumArray) {
        // Writing the test as a negation also sends a NaN total to -1, which a plain <= 0 test
        // would let through.
        if (sumArray.empty() || !(sumArray.back() > 0.0f)) return -1;
        float r = Bridge::RandomRange(0.0f, sumArray.back());
        return BinarySearch(sumArray, r);
    }
    template <class C, class T = detail::ElemT<const C>>
        requires(std::is_same_v<T, int> || std::is_same_v<T, float>)
    static int RandomByWeight(const C& weightArray) {
        // Builds the sums anew on each call. For repeated picks from fixed weights, keep the
        // GetSumArray result and call RandomBySumArray.
        return RandomBySumArray(GetSumArray(weightArray));
    }

    // ---- shuffles on a fresh generator per call ----
    template <class C>
    static void ShuffleSelf(C& sequence, int count) {
        const int n = static_cast<int>(std::size(sequence));
        // Only the last count positions are settled: with n = 10 and count = 3, stop is 6 and i
        // runs over 9, 8, 7. A caller wanting count random elements must therefore read them from
        // the end. A count of n - 1 or more shuffles everything.
        const int stop = std::max(n - count - 1, 0);
        std::mt19937_64 rng(detail::FreshSeed());
        for (int i = n - 1; i >= stop + 1; --i) {
            // The range includes i itself, so an element may stay where it is, unlike in the
            // global ArrayUtil::Shuffle.
            int j = static_cast<int>(std::uniform_int_distribution<int>(0, i)(rng));
            using std::swap;
            swap(sequence[static_cast<size_t>(i)], sequence[static_cast<size_t>(j)]);
        }
    }
    template <class C>
    static void ShuffleSelf(C& sequence) {
        ShuffleSelf(sequence, static_cast<int>(std::size(sequence)));
    }

private:
    template <class T, class F>
    static void KeySortWith(std::span<T> array, F& compare, std::vector<float>& keys) {
        const size_t n = array.size();
        keys.resize(n);
        // Each key is computed once per element before sorting, so a costly key function isn't
        // called again for every comparison.
        for (size_t i = 0; i < n; ++i) keys[i] = compare(array[i]);
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        // Sorts indexes, not elements, so keys and elements can be rearranged together afterwards.
        // Keys must not be NaN, since < would then give std::sort no consistent order.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        std::vector<T> sorted;
        sorted.reserve(n);
        std::vector<float> sortedKeys(n);
        for (size_t i = 0; i < n; ++i) {
            // Elements go through a second buffer because writing straight into array would
            // overwrite some that have not been placed yet.
            sorted.push_back(std::move(array[order[i]]));
            sortedKeys[i] = keys[order[i]];
        }
        for (size_t i = 0; i < n; ++i) array[i] = std::move(sorted[i]);
        keys.swap(sortedKeys);
    }
};

// A growable array list whose slots can be reached by reference, so value
// elements are changed in place. Indexes are bounded by the capacity.
template <class T>
class RefList {
public:
    static constexpr int DefaultCapacity = 4;
    static constexpr int kMaxDoubling = 65536;

    explicit RefList(int capacity = 0) {
        if (capacity < 0) throw std::out_of_range("capacity");
        // Every slot up to the capacity holds a constructed T, not only the first _size. Later
        // code can therefore assign into unused slots directly.
        _items.resize(static_cast<size_t>(capacity));
    }

    int Capacity() const { return static_cast<int>(_items.size()); }
    void Capacity(int value) {
        // Refusing a capacity below the count means that no live element is dropped. It also means
        // _size is 0 whenever the branch for value <= 0 is reached.
        if (value < _size) throw std::out_of_range("value");
        if (value == Capacity()) return;
        if (value <= 0) {
            _items = std::vector<T>();
            return;
        }
        std::vector<T> next(static_cast<size_t>(value));
        // Only the live elements move across; anything written by reference into a slot beyond the
        // count is replaced by a default T.
        for (int i = 0; i < _size; ++i) next[static_cast<size_t>(i)] = std::move(_items[static_cast<size_t>(i)]);
        _items.swap(next);
    }
    int Count() const { return _size; }

    // The bound is the capacity, so an index between Count() and Capacity() is accepted and
    // reaches an unused slot.
    const T& operator[](int index) const { return _items.at(CheckSlot(index)); }
    T& operator[](int index) { return _items.at(CheckSlot(index)); }
    // Valid until the next Add, Insert or capacity change.
    T& GetRefItem(int index) { return _items.at(CheckSlot(index)); }

    void Add(T item) {
        // The item was taken by value, so adding an element of this same list works even when
        // growing replaces the storage.
        if (_size == Capacity()) EnsureCapacity(Capacity() + 1);
        _items[static_cast<size_t>(_size)] = std::move(item);
        ++_size;
    }
    void Insert(int index, T item) {
        if (index < 0 || index > _size) throw std::out_of_range("index");
        if (_size == Capacity()) EnsureCapacity(_size + 1);
        // Shifts from the top down so that each element is read before its slot is overwritten.
        // With index equal to _size nothing shifts and the call appends.
        for (int i = _size; i > index; --i) _items[static_cast<size_t>(i)] = std::move(_items[static_cast<size_t>(i - 1)]);
        _items[static_cast<size_t>(index)] = std::move(item);
        ++_size;
    }
    void RemoveAt(int index) {
        if (index < 0 || index >= _size) throw std::out_of_range("index");
        --_size;
        for (int i = index; i < _size; ++i) _items[static_cast<size_t>(i)] = std::move(_items[static_cast<size_t>(i + 1)]);
        // The freed slot is reset so that it stops holding the resources of the removed element,
        // such as a string or shared pointer.
        _items[static_cast<size_t>(_size)] = T{};
    }
    void Clear() {
        if (_size > 0) {
            // Resets the live slots but keeps the capacity, so refilling the list does not
            // allocate slots again.
            for (int i = 0; i < _size; ++i) _items[static_cast<size_t>(i)] = T{};
            _size = 0;
        }
    }
    void CopyTo(std::span<T> array, int arrayIndex) const {
        // The whole range is checked before anything is written, so a failed call leaves array
        // untouched. The sum is taken in size_t so that it can't overflow int.
        if (static_cast<int>(array.size()) < _size || arrayIndex < 0 ||
            static_cast<size_t>(arrayIndex) + static_cast<size_t>(_size) > array.size()) {
            throw std::invalid_argument("array");
        }
        for (int i = 0; i < _size; ++i) array[static_cast<size_t>(arrayIndex + i)] = _items[static_cast<size_t>(i)];
    }

private:
    size_t CheckSlot(int index) const {
        if (index < 0 || index >= Capacity()) throw std::out_of_range("index");
        return static_cast<size_t>(index);
    }
    void EnsureCapacity(int min) {
        if (Capacity() >= min) return;
        int next = Capacity() == 0 ? DefaultCapacity : Capacity() * 2;
        // Capacity goes 4, 8, 16 and so on up to 65536. When that is full, Add asks for 65537; the
        // doubled value is cut back to 65536 and then raised to 65537, so from there each Add
        // reallocates. Set Capacity beforehand for larger lists.
        if (next > kMaxDoubling) next = kMaxDoubling;
        if (next < min) next = min;
        Capacity(next);
    }

    std::vector<T> _items;
    int _size = 0;
};

}  // namespace Quarn

// List helpers of the global namespace.
class ArrayUtil {
public:
    // Unordered removal of the first element that is the same object as t.
    template <class T>
    static void RemoveAndSwap(std::vector<T*>& list, const T* t) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == t) {
                // Only the first match goes, and the loop returns at once because the list has
                // just changed. The pointed-to object is not deleted.
                list[i] = list.back();
                list.pop_back();
                return;
            }
        }
    }
    // Unordered removal at an index; a bad index is a range error.
    template <class T>
    static void RemoveAndSwap(std::vector<T>& list, int idx) {
        if (idx < 0 || static_cast<size_t>(idx) >= list.size()) throw std::out_of_range("idx");
        list[static_cast<size_t>(idx)] = std::move(list.back());
        list.pop_back();
    }
    // A random cyclic permutation on the engine's random source: position i
    // swaps with one of 0..i-1, so every element moves.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        for (int i = static_cast<int>(list.size()) - 1; i >= 1; --i) {
            int j = Quarn::Bridge::RandomRange(0, i);
            using std::swap;
            swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        }
    }
    // Null-aware list equality.
    template <class T>
    static bool Equals(const std::vector<T>* list1, const std::vector<T>* list2) {
        // Two null lists are equal, but a null list differs from an empty one.
        if (!list1 && !list2) return true;
        if (!list1 || !list2) return false;
        return *list1 == *list2;
    }
};

class ArrayHelper {
public:
    // One element at a uniformly drawn index; an empty sequence is a range error.
    template <class C>
    static const auto& Random(const C& sequence) {
        // The check must come before the draw, since no index is valid in an empty sequence. The
        // result refers into the sequence and lasts only as long as that element does.
        if (std::size(sequence) == 0) throw std::out_of_range("sequence");
        int i = Quarn::Bridge::RandomRange(0, static_cast<int>(std::size(sequence)));
        return sequence[static_cast<size_t>(i)];
    }
};
