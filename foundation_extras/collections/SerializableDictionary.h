// A hash map whose whole state is nine plain fields (four counters, three
// integer arrays, and parallel arrays of keys and values), so that an object
// persistence can write them and restore them unchanged after the
// parameterless constructor, with no rebuild. Capacities are primes of
// PrimeHelper; entries are enumerated in slot order; freed slots are reused
// last-freed first; every change bumps a version that the enumerators check.
//
// The indexer of the library is Get (read, throws for a missing key) and Set
// (add or replace). The enumerators are value types with MoveNext, Current,
// Reset and Dispose; the key and value views read the dictionary.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/CompositeFormat.h"
#include "foundation_extras/collections/CollectionErrors.h"
#include "foundation_extras/utilities/PrimeHelper.h"

namespace QuarnCommon {

template <class TKey, class TValue>
struct KeyValuePair {
    TKey Key{};
    TValue Value{};
    bool operator==(const KeyValuePair&) const = default;
};

// Hash codes that are the same in every run for integers, enumerations and
// text (FNV-1a over the bytes), so a restored dictionary finds its keys.
template <class T>
struct StableEqualityComparer {
    // The branches are tried in order, and an enumeration is hashed as its underlying integer. The
    // result may be negative; SerializableDictionary::HashOf clears the sign bit before using it.
    int32_t GetHashCode(const T& v) const {
        if constexpr (std::is_enum_v<T>) {
            return StableEqualityComparer<std::underlying_type_t<T>>{}.GetHashCode(static_cast<std::underlying_type_t<T>>(v));
        } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
            return static_cast<int32_t>(v);
        } else if constexpr (std::is_integral_v<T>) {
            // Folds the high half into the low one so that both count: 0x100000005 gives 5 ^ 1 =
            // 4. Different keys may share a code, and Equals then tells them apart.
            const auto u = static_cast<uint64_t>(v);
            return static_cast<int32_t>(static_cast<uint32_t>(u) ^ static_cast<uint32_t>(u >> 32));
        } else if constexpr (std::is_floating_point_v<T>) {
            // The two zeros compare equal but differ in their sign bit, so hashing their bits
            // would send equal keys to different buckets.
            if (v == 0) return 0;  // +0 and -0 are equal
            uint64_t bits = 0;
            const double d = static_cast<double>(v);
            std::memcpy(&bits, &d, sizeof bits);
            return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            const std::string_view s(v);
            uint32_t h = 2166136261u;
            // Iterating as unsigned char keeps bytes above 127 from being sign-extended before the
            // xor, so the code does not depend on whether plain char is signed.
            for (unsigned char c : s) h = (h ^ c) * 16777619u;
            return static_cast<int32_t>(h);
        } else {
            // The standard promises std::hash results only within one run of a program. If a key's
            // code differs in a later run, Restore rejects the stored state because it compares
            // the stored codes with fresh ones.
            return static_cast<int32_t>(std::hash<T>{}(v));
        }
    }
    bool Equals(const T& a, const T& b) const { return a == b; }
};

// A chained hash table kept in parallel arrays. m_Buckets[hash % size] holds the first slot of a
// chain, m_Next links to the following slot and -1 ends it. Slots are handed out upwards from 0
// and m_Count is how many were ever taken, so removal leaves holes, which are threaded through
// m_Next as a free list. A live slot has a hash code of 0 or more and a freed one has -1; each
// scan over the slots relies on that test.
template <class TKey, class TValue, class Comparer = StableEqualityComparer<TKey>>
class SerializableDictionary {
public:
    using Pair = KeyValuePair<TKey, TValue>;
    static constexpr const char* kVersionMismatch = "迭代器Version值不匹配，字典可能已被修改。迭代器({0})，字典({1})。";

    // Walks live slots in ascending order; fails once the dictionary changed.
    template <class Item, class Pick>
    class EnumeratorBase {
    public:
        // The version is taken at construction, so a change made between creating the enumerator
        // and its first step already makes that step throw. The dictionary is held by plain
        // pointer and must outlive the enumerator.
        explicit EnumeratorBase(const SerializableDictionary* d) : _Dictionary(d), _Version(d->m_Version) {}
        bool MoveNext() {
            CheckVersion();
            while (_Index < _Dictionary->m_Count) {
                const int32_t i = _Index++;
                if (_Dictionary->m_HashCodes[i] >= 0) {
                    // The item is copied out of the slot, so Current keeps its value even if the
                    // dictionary changes afterwards; only the next MoveNext or Reset notices the
                    // change.
                    _Current = Pick{}(*_Dictionary, i);
                    return true;
                }
            }
            // Parks the index beyond the loop's bound, so further calls keep returning false until
            // Reset.
            _Index = _Dictionary->m_Count + 1;
            _Current = Item{};
            return false;
        }
        // Unchecked: the default before the first step and after the end.
        const Item& Current() const { return _Current; }
        void Reset() {
            // Reset does not adopt the new version: after a change the enumerator stays unusable
            // and a new one has to be made.
            CheckVersion();
            _Index = 0;
            _Current = Item{};
        }
        void Dispose() {}

    private:
        void CheckVersion() const {
            if (_Version != _Dictionary->m_Version) {
                throw InvalidOperationException(Quarn::FormatComposite(
                    kVersionMismatch, {std::to_string(_Version), std::to_string(_Dictionary->m_Version)}));
            }
        }
        const SerializableDictionary* _Dictionary;
        int32_t _Version;
        int32_t _Index = 0;
        Item _Current{};
    };

    struct PickPair {
        Pair operator()(const SerializableDictionary& d, int32_t i) const { return Pair{d.m_Keys[i], d.m_Values[i]}; }
    };
    struct PickKey {
        TKey operator()(const SerializableDictionary& d, int32_t i) const { return d.m_Keys[i]; }
    };
    struct PickValue {
        TValue operator()(const SerializableDictionary& d, int32_t i) const { return d.m_Values[i]; }
    };
    using KeyValuePairEnumerator = EnumeratorBase<Pair, PickPair>;
    using KeyEnumerator = EnumeratorBase<TKey, PickKey>;
    using ValueEnumerator = EnumeratorBase<TValue, PickValue>;

    // Read-only views: Add, Clear and Remove fail with an invalid operation.
    class KeyCollection {
    public:
        explicit KeyCollection(const SerializableDictionary* d) : _Dictionary(d) {}
        int32_t Count() const { return _Dictionary->Count(); }
        bool IsReadOnly() const { return true; }
        [[noreturn]] void Add(const TKey&) const { throw InvalidOperationException("KeyCollection is read-only."); }
        [[noreturn]] void Clear() const { throw InvalidOperationException("KeyCollection is read-only."); }
        [[noreturn]] bool Remove(const TKey&) const { throw InvalidOperationException("KeyCollection is read-only."); }
        // Goes through the hash lookup, so an absent key throws here as it does in ContainsKey.
        bool Contains(const TKey& item) const { return _Dictionary->ContainsKey(item); }
        void CopyTo(std::vector<TKey>* array, int32_t arrayIndex) const { _Dictionary->CopyKeysTo(array, arrayIndex); }
        KeyEnumerator GetEnumerator() const { return _Dictionary->GetKeyEnumerator(); }

    private:
        const SerializableDictionary* _Dictionary;
    };
    class ValueCollection {
    public:
        explicit ValueCollection(const SerializableDictionary* d) : _Dictionary(d) {}
        int32_t Count() const { return _Dictionary->Count(); }
        bool IsReadOnly() const { return true; }
        [[noreturn]] void Add(const TValue&) const { throw InvalidOperationException("ValueCollection is read-only."); }
        [[noreturn]] void Clear() const { throw InvalidOperationException("ValueCollection is read-only."); }
        [[noreturn]] bool Remove(const TValue&) const { throw InvalidOperationException("ValueCollection is read-only."); }
        // Unlike the key view's Contains, this is a linear scan over the slots.
        bool Contains(const TValue& item) const { return _Dictionary->ContainsValue(item); }
        void CopyTo(std::vector<TValue>* array, int32_t arrayIndex) const { _Dictionary->CopyValuesTo(array, arrayIndex); }
        ValueEnumerator GetEnumerator() const { return _Dictionary->GetValueEnumerator(); }

    private:
        const SerializableDictionary* _Dictionary;
    };

    SerializableDictionary() : SerializableDictionary(0, Comparer{}) {}
    explicit SerializableDictionary(int32_t capacity) : SerializableDictionary(capacity, Comparer{}) {}
    explicit SerializableDictionary(Comparer comparer) : SerializableDictionary(0, std::move(comparer)) {}
    SerializableDictionary(int32_t capacity, Comparer comparer)
        : m_Comparer(std::move(comparer)), m_KeyCollection(this), m_ValueCollection(this) {
        if (capacity < 0) throw ArgumentOutOfRangeException("capacity");
        // Even a capacity of 0 goes through Initialize, which takes the array size from
        // PrimeHelper::GetPrime.
        Initialize(capacity);
    }
    // Copies the source's pairs in its enumeration order through Add.
    template <class Source>
    explicit SerializableDictionary(const Source* dictionary, Comparer comparer = Comparer{})
        : SerializableDictionary(dictionary ? dictionary->Count() : 0, std::move(comparer)) {
        // The delegated constructor runs before this check, which is why the initializer list
        // passes 0 instead of calling Count() on a null source.
        if (!dictionary) throw ArgumentNullException("dictionary");
        // Since the pairs go through Add, two source keys that this dictionary's comparer treats
        // as equal make the construction throw.
        auto e = dictionary->GetEnumerator();
        while (e.MoveNext()) Add(e.Current().Key, e.Current().Value);
    }
    // The views point at their dictionary, so a copy gets its own.
    SerializableDictionary(const SerializableDictionary& o)
        : m_Buckets(o.m_Buckets), m_HashCodes(o.m_HashCodes), m_Next(o.m_Next), m_Count(o.m_Count),
          m_Version(o.m_Version), m_FreeList(o.m_FreeList), m_FreeCount(o.m_FreeCount), m_Keys(o.m_Keys),
          m_Values(o.m_Values), m_Comparer(o.m_Comparer), m_KeyCollection(this), m_ValueCollection(this) {}
    // Memberwise assignment would also copy the pointers inside the two views, leaving Keys() and
    // Values() of the target reading the other dictionary.
    SerializableDictionary& operator=(const SerializableDictionary&) = delete;

    // Indexer get: a missing key throws KeyNotFoundException with the key's text.
    const TValue& Get(const TKey& key) const {
        const int32_t i = FindIndex(key);
        if (i < 0) throw KeyNotFoundException(KeyToText(key));
        // The reference points into m_Values. An insertion that grows the arrays invalidates it,
        // and removing the key or replacing its value changes what it shows, so copy the value if
        // it must outlast a change.
        return m_Values[i];
    }
    const TValue& operator[](const TKey& key) const { return Get(key); }
    // Indexer get with a default for a missing key (an absent key still throws).
    TValue Get(const TKey& key, const TValue& defaultValue) const {
        const int32_t i = FindIndex(key);
        return i >= 0 ? m_Values[i] : defaultValue;
    }
    // Indexer set: replaces or adds.
    void Set(const TKey& key, const TValue& value) { Insert(key, value, false); }
    // A key that is already present throws ArgumentException and leaves the stored value and the
    // version as they were.
    void Add(const TKey& key, const TValue& value) { Insert(key, value, true); }
    void Add(const Pair& pair) { Add(pair.Key, pair.Value); }

    bool ContainsKey(const TKey& key) const { return FindIndex(key) >= 0; }
    bool ContainsValue(const TValue& value) const {
        for (int32_t i = 0; i < m_Count; ++i) {
            // The hash test must come first: a freed slot holds a default value, so after removing
            // an entry from an int dictionary, a search for 0 would otherwise match the hole.
            if (m_HashCodes[i] >= 0 && m_Values[i] == value) return true;
        }
        return false;
    }
    bool TryGetValue(const TKey& key, TValue& value) const {
        const int32_t i = FindIndex(key);
        if (i >= 0) {
            value = m_Values[i];
            return true;
        }
        // The output is overwritten on a miss too, so a caller cannot preload it with a fallback;
        // the two-argument Get serves that purpose.
        value = TValue{};
        return false;
    }
    bool Contains(const Pair& pair) const {
        const int32_t i = FindIndex(pair.Key);
        return i >= 0 && m_Values[i] == pair.Value;
    }
    bool Remove(const TKey& key);
    // Removes by the key alone, whatever the value.
    bool Remove(const Pair& pair) { return Remove(pair.Key); }

    // m_Count includes freed slots. After five additions and two removals it is still 5 with
    // m_FreeCount 2, giving 3 entries. Loops over slots must therefore run to m_Count and not to
    // Count().
    int32_t Count() const { return m_Count - m_FreeCount; }
    bool IsReadOnly() const { return false; }
    const KeyCollection& Keys() const { return m_KeyCollection; }
    const ValueCollection& Values() const { return m_ValueCollection; }
    void Clear();

    // Into another dictionary, in slot order: through its Set when
    // overwriting, else its Add (whose failure leaves earlier copies there).
    template <class Dest>
    void CopyTo(Dest* dict, bool overwrite) const {
        if (!dict) throw ArgumentNullException("dict");
        // Slot order equals insertion order only until a freed slot is reused: add A, B, C, remove
        // A, add D, and the order is D, B, C.
        for (int32_t i = 0; i < m_Count; ++i) {
            if (m_HashCodes[i] < 0) continue;
            if (overwrite) {
                dict->Set(m_Keys[i], m_Values[i]);
            } else {
                dict->Add(m_Keys[i], m_Values[i]);
            }
        }
    }
    void CopyTo(std::vector<Pair>* array, int32_t index) const {
        CheckArray(array, index);
        CopyOut(*array, index, PickPair{});
    }
    // These one-argument forms append to the list and grow it, whereas the forms with an index
    // write over elements that must already exist.
    void CopyKeysTo(std::vector<TKey>* list) const { AppendTo(list, PickKey{}); }
    void CopyValuesTo(std::vector<TValue>* list) const { AppendTo(list, PickValue{}); }
    void CopyKeysTo(std::vector<TKey>* array, int32_t index) const {
        CheckArray(array, index);
        CopyOut(*array, index, PickKey{});
    }
    void CopyValuesTo(std::vector<TValue>* array, int32_t index) const {
        CheckArray(array, index);
        CopyOut(*array, index, PickValue{});
    }

    KeyValuePairEnumerator GetEnumerator() const { return KeyValuePairEnumerator(this); }
    KeyEnumerator GetKeyEnumerator() const { return KeyEnumerator(this); }
    ValueEnumerator GetValueEnumerator() const { return ValueEnumerator(this); }

    // The persisted fields, in declaration order. Persistence writes these
    // and restores them with Restore, which checks them first.
    struct Persisted {
        // A default-constructed Persisted, with empty arrays and m_FreeList -1, passes Restore's
        // checks. The dictionary then has no buckets at all, the case that FindIndex, Insert and
        // Remove test for before taking a remainder.
        std::vector<int32_t> m_Buckets, m_HashCodes, m_Next;
        int32_t m_Count = 0, m_Version = 0, m_FreeList = -1, m_FreeCount = 0;
        std::vector<TKey> m_Keys;
        std::vector<TValue> m_Values;
    };
    Persisted Save() const {
        // The braces fill Persisted by position, so this list must keep the order in which its
        // fields are declared; several neighbours share a type, and swapping them would still
        // compile.
        return Persisted{m_Buckets, m_HashCodes, m_Next, m_Count, m_Version, m_FreeList, m_FreeCount, m_Keys, m_Values};
    }
    // Overwrites the nine fields with a stored state, unchanged (no rehash).
    // A state no dictionary could have written (arrays of different lengths,
    // links out of range or in a loop, counters that disagree) throws
    // ArgumentException naming the field, and the dictionary stays as it was.
    void Restore(Persisted state);

    int32_t Capacity() const { return static_cast<int32_t>(m_Buckets.size()); }
    int32_t Version() const { return m_Version; }

private:
    // Clearing the sign bit keeps the remainder usable as an array index and leaves negative
    // values free to mark freed slots. A code of -1 becomes 0x7FFFFFFF.
    int32_t HashOf(const TKey& key) const { return m_Comparer.GetHashCode(key) & 0x7FFFFFFF; }

    // Gives all five arrays the same length, a rule that Insert, Resize and Restore also keep. The
    // counters m_Count and m_FreeCount are not reset, so this is meant for a dictionary whose
    // counters are already 0.
    void Initialize(int32_t capacity) {
        const int32_t size = PrimeHelper::GetPrime(capacity);
        // Buckets start at -1 because 0 is a real slot number and would link each empty bucket to
        // slot 0.
        m_Buckets.assign(size, -1);
        m_Keys.assign(size, TKey{});
        m_Values.assign(size, TValue{});
        m_HashCodes.assign(size, 0);
        m_Next.assign(size, 0);
        m_FreeList = -1;
    }

    int32_t FindIndex(const TKey& key) const {
        if (detail::IsAbsent(key)) throw ArgumentNullException("key");
        // With no buckets the remainder below would divide by zero; this happens after restoring a
        // state with empty arrays.
        if (m_Buckets.empty()) return -1;
        const int32_t hash = HashOf(key);
        for (int32_t i = m_Buckets[hash % static_cast<int32_t>(m_Buckets.size())]; i >= 0; i = m_Next[i]) {
            // Comparing the stored hash first spares a key comparison for most neighbours that
            // merely share the bucket. Both tests are needed, since different keys can have the
            // same hash.
            if (m_HashCodes[i] == hash && m_Comparer.Equals(m_Keys[i], key)) return i;
        }
        return -1;
    }

    void Insert(const TKey& key, const TValue& value, bool add);
    void Resize();

    template <class V>
    void CheckArray(const std::vector<V>* array, int32_t index) const {
        if (!array) throw ArgumentNullException("array");
        const auto length = static_cast<int32_t>(array->size());
        // An index equal to the length passes this test, which lets an empty dictionary be copied
        // to the end of an array or into an empty one.
        if (index < 0 || index > length) {
            throw ArgumentOutOfRangeException(
                "index", Quarn::FormatComposite("index越界。index = {0}。传入数组大小 = {1}",
                                                {std::to_string(index), std::to_string(length)}));
        }
        // The index is already known to lie in 0..length, so the subtraction cannot go negative.
        // With length 10, index 7 and 4 entries, 3 < 4 throws before anything is written.
        if (length - index < Count()) {
            throw ArgumentException(Quarn::FormatComposite(
                "传入的数组太小，无法容纳字典中的数据。字典数据个数({0}) 传入数组大小({1}), 起始index = {2}",
                {std::to_string(Count()), std::to_string(length), std::to_string(index)}));
        }
    }
    template <class V, class Pick>
    void CopyOut(std::vector<V>& array, int32_t index, Pick pick) const {
        // Does no bounds checking of its own: callers run CheckArray first. Live entries are
        // packed together from index on, skipping holes, and the array's other elements stay
        // untouched.
        for (int32_t i = 0; i < m_Count; ++i) {
            if (m_HashCodes[i] >= 0) array[index++] = pick(*this, i);
        }
    }
    template <class V, class Pick>
    void AppendTo(std::vector<V>* list, Pick pick) const {
        if (!list) throw ArgumentNullException("list");
        for (int32_t i = 0; i < m_Count; ++i) {
            if (m_HashCodes[i] >= 0) list->push_back(pick(*this, i));
        }
    }

    // Persisted.
    std::vector<int32_t> m_Buckets;
    // The masked hash of a live slot, or -1 for a freed one. Values at m_Count and above carry no
    // meaning.
    std::vector<int32_t> m_HashCodes;
    // Serves two lists: for a live slot the next slot in its bucket's chain, for a freed slot the
    // next free one. In both, -1 is the end.
    std::vector<int32_t> m_Next;
    int32_t m_Count = 0;
    int32_t m_Version = 0;
    // The most recently freed slot, or -1 when there is none; m_FreeCount is the length of the
    // list that starts here.
    int32_t m_FreeList = -1;
    int32_t m_FreeCount = 0;
    std::vector<TKey> m_Keys;
    std::vector<TValue> m_Values;
    // Not persisted.
    Comparer m_Comparer;
    KeyCollection m_KeyCollection;
    ValueCollection m_ValueCollection;
};

// Shared by Set and Add: looks for the key on its chain, and if it is missing takes a slot,
// preferring a freed one, and links it at the head of the chain.
template <class TKey, class TValue, class C>
void SerializableDictionary<TKey, TValue, C>::Insert(const TKey& key, const TValue& value, bool add) {
    if (detail::IsAbsent(key)) throw ArgumentNullException("key");
    if (m_Buckets.empty()) Initialize(0);
    const int32_t hash = HashOf(key);
    int32_t target = hash % static_cast<int32_t>(m_Buckets.size());
    for (int32_t i = m_Buckets[target]; i >= 0; i = m_Next[i]) {
        if (m_HashCodes[i] == hash && m_Comparer.Equals(m_Keys[i], key)) {
            if (add) throw ArgumentException(Quarn::FormatComposite("key已存在: {0}", {KeyToText(key)}));
            m_Values[i] = value;
            // Replacing a value counts as a change, so calling Set on an existing key during an
            // enumeration makes the enumerator's next step throw.
            ++m_Version;
            return;
        }
    }
    int32_t index;
    if (m_FreeCount > 0) {
        // Pops the head of the free list. If slot 2 and then slot 0 were removed, m_FreeList is 0
        // and m_Next[0] is 2, so the next two insertions take 0 and then 2. The link must be read
        // here, before m_Next[index] is reused for the chain.
        index = m_FreeList;
        m_FreeList = m_Next[index];
        --m_FreeCount;
    } else {
        if (m_Count == static_cast<int32_t>(m_Keys.size())) {
            Resize();
            // The bucket depends on the array size, so it must be worked out again after growth:
            // hash 10 falls in bucket 1 of 3 but in bucket 3 of 7.
            target = hash % static_cast<int32_t>(m_Buckets.size());
        }
        index = m_Count;
        ++m_Count;
    }
    m_HashCodes[index] = hash;
    // The old head must be saved in the new slot before m_Buckets is overwritten below, or the
    // rest of the chain would be lost.
    m_Next[index] = m_Buckets[target];
    m_Keys[index] = key;
    m_Values[index] = value;
    m_Buckets[target] = index;
    ++m_Version;
}

// Grows the arrays and relinks the chains from the stored hashes, without calling the comparer or
// moving an entry to another slot. It must run only when no slot is free: a freed slot's -1 would
// give a negative bucket index, and relinking would overwrite the free list. Insert ensures this
// by reaching it only with m_FreeCount at 0.
template <class TKey, class TValue, class C>
void SerializableDictionary<TKey, TValue, C>::Resize() {
    const int32_t newSize = PrimeHelper::ExpandPrime(m_Count);
    std::vector<int32_t> buckets(newSize, -1);
    m_Values.resize(newSize);
    m_Keys.resize(newSize);
    m_HashCodes.resize(newSize, 0);
    m_Next.resize(newSize, 0);
    for (int32_t i = 0; i < m_Count; ++i) {
        const int32_t b = m_HashCodes[i] % newSize;
        // Each slot is pushed onto the head of its chain, so higher slots come first in the new
        // chains.
        m_Next[i] = buckets[b];
        buckets[b] = i;
    }
    m_Buckets = std::move(buckets);
}

template <class TKey, class TValue, class C>
bool SerializableDictionary<TKey, TValue, C>::Remove(const TKey& key) {
    if (detail::IsAbsent(key)) throw ArgumentNullException("key");
    if (m_Buckets.empty()) return false;
    const int32_t hash = HashOf(key);
    const int32_t bucket = hash % static_cast<int32_t>(m_Buckets.size());
    int32_t last = -1;
    // last trails one slot behind i, because a singly linked chain can only be unlinked through
    // the predecessor; -1 means the match is the chain's first slot.
    for (int32_t i = m_Buckets[bucket]; i >= 0; last = i, i = m_Next[i]) {
        if (m_HashCodes[i] == hash && m_Comparer.Equals(m_Keys[i], key)) {
            if (last < 0) {
                m_Buckets[bucket] = m_Next[i];
            } else {
                m_Next[last] = m_Next[i];
            }
            m_HashCodes[i] = -1;
            // m_Next[i] switches from the bucket's chain to the free list here, so the unlinking
            // above, which still needs the old link, has to come first.
            m_Next[i] = m_FreeList;
            // Resetting the key and value lets go of whatever they held, since the slot itself
            // stays in the arrays until it is reused. m_Count does not shrink.
            m_Keys[i] = TKey{};
            m_Values[i] = TValue{};
            m_FreeList = i;
            ++m_FreeCount;
            ++m_Version;
            return true;
        }
    }
    return false;
}

template <class TKey, class TValue, class C>
void SerializableDictionary<TKey, TValue, C>::Clear() {
    // Tests the slots taken and not Count(): a dictionary whose entries were all removed still has
    // holes and a free list to reset. If no slot was ever taken, the version stays the same.
    if (m_Count == 0) return;
    // The buckets are cleared in full because a chain can start in any of them, while the other
    // arrays need it only up to m_Count. The capacity is kept.
    std::fill(m_Buckets.begin(), m_Buckets.end(), -1);
    std::fill_n(m_Keys.begin(), m_Count, TKey{});
    std::fill_n(m_Values.begin(), m_Count, TValue{});
    std::fill_n(m_HashCodes.begin(), m_Count, 0);
    std::fill_n(m_Next.begin(), m_Count, 0);
    m_FreeList = -1;
    m_FreeCount = 0;
    m_Count = 0;
    ++m_Version;
}

// Works on its own copy of the state and checks it in stages, each relying on the ones before:
// lengths, counters, link ranges, the shape of the chains and free list, and finally the keys. The
// dictionary's fields are assigned only after all of them pass.
template <class TKey, class TValue, class C>
void SerializableDictionary<TKey, TValue, C>::Restore(Persisted s) {
    // Always throws, so the code after a failed check does not run; later steps index the arrays
    // on that basis.
    auto bad = [](const char* field, const std::string& why) {
        throw ArgumentException(std::string("SerializableDictionary: stored field ") + field + " " + why, field);
    };
    const size_t n = s.m_Buckets.size();
    if (s.m_HashCodes.size() != n) bad("m_HashCodes", "differs in length from m_Buckets");
    if (s.m_Next.size() != n) bad("m_Next", "differs in length from m_Buckets");
    if (s.m_Keys.size() != n) bad("m_Keys", "differs in length from m_Buckets");
    if (s.m_Values.size() != n) bad("m_Values", "differs in length from m_Buckets");
    if (n > static_cast<size_t>(PrimeHelper::MaxPrimeArrayLength)) bad("m_Buckets", "is too long");
    const auto len = static_cast<int32_t>(n);
    if (s.m_Count < 0 || s.m_Count > len) bad("m_Count", "is outside 0.." + std::to_string(len));
    if (s.m_FreeCount < 0 || s.m_FreeCount > s.m_Count) bad("m_FreeCount", "is outside 0..m_Count");
    if (n == 0 && s.m_Count != 0) bad("m_Count", "is not 0 for empty arrays");
    // Links must stay below m_Count, not just below the array length, as slots from there on have
    // not been handed out. Checking the ranges first lets the walks below follow links without
    // leaving the arrays.
    for (size_t i = 0; i < n; ++i) {
        if (s.m_Buckets[i] < -1 || s.m_Buckets[i] >= s.m_Count) bad("m_Buckets", "links outside the taken slots at " + std::to_string(i));
    }
    for (int32_t i = 0; i < s.m_Count; ++i) {
        if (s.m_HashCodes[i] < -1) bad("m_HashCodes", "holds a negative code at " + std::to_string(i));
        if (s.m_Next[i] < -1 || s.m_Next[i] >= s.m_Count) bad("m_Next", "links outside the taken slots at " + std::to_string(i));
    }
    // Every live slot sits once on the chain of its own bucket; every free slot once on the free list.
    std::vector<char> seen(n, 0);
    int32_t live = 0;
    for (size_t b = 0; b < n; ++b) {
        for (int32_t i = s.m_Buckets[b]; i >= 0; i = s.m_Next[i]) {
            // Also what ends a looped chain: with m_Next[0] = 1 and m_Next[1] = 0 the walk comes
            // back to slot 0, finds it seen and throws.
            if (seen[i]) bad("m_Next", "links slot " + std::to_string(i) + " twice");
            seen[i] = 1;
            if (s.m_HashCodes[i] < 0 || static_cast<size_t>(s.m_HashCodes[i]) % n != b)
                bad("m_HashCodes", "does not match the bucket of slot " + std::to_string(i));
            ++live;
        }
    }
    int32_t free = 0;
    for (int32_t i = s.m_FreeList; i >= 0; i = s.m_Next[i]) {
        // Only the starting value can fail this, since the links in m_Next were range-checked
        // above; it must be tested before seen and m_Next are indexed.
        if (i >= s.m_Count) bad("m_FreeList", "links outside the taken slots");
        if (seen[i]) bad("m_FreeList", "links slot " + std::to_string(i) + " twice");
        seen[i] = 1;
        if (s.m_HashCodes[i] != -1) bad("m_HashCodes", "marks free slot " + std::to_string(i) + " as live");
        if (++free > s.m_FreeCount) break;
    }
    // A value below -1 skips the walk above just as -1 does, so it needs its own check.
    if (s.m_FreeList < -1) bad("m_FreeList", "is below -1");
    if (free != s.m_FreeCount) bad("m_FreeCount", "does not match the free list");
    // Catches slots that belong to no list: with m_Count 3, one live slot and one free slot, the
    // third was reached by neither walk.
    if (live + free != s.m_Count) bad("m_Count", "does not match the slots on the chains");
    // Every live key is found at its own slot: its stored hash is the
    // comparer's, and no earlier slot of its chain holds an equal key.
    for (int32_t i = 0; i < s.m_Count; ++i) {
        if (s.m_HashCodes[i] < 0) continue;
        const TKey& key = s.m_Keys[i];
        if (detail::IsAbsent(key)) bad("m_Keys", "holds an absent key at " + std::to_string(i));
        const int32_t hash = HashOf(key);
        // Uses this dictionary's comparer, so a state saved under a comparer that produces other
        // hash codes is refused here; its entries could not be found by lookup.
        if (hash != s.m_HashCodes[i]) bad("m_HashCodes", "does not match the key of slot " + std::to_string(i));
        // The walk is certain to reach slot i, because the earlier pass proved that each live slot
        // is on the chain of its own bucket.
        for (int32_t j = s.m_Buckets[static_cast<size_t>(hash) % n]; j >= 0 && j != i; j = s.m_Next[j]) {
            if (s.m_HashCodes[j] == hash && m_Comparer.Equals(s.m_Keys[j], key)) {
                bad("m_Keys", "holds the key of slot " + std::to_string(i) + " twice");
            }
        }
    }
    m_Buckets = std::move(s.m_Buckets);
    m_HashCodes = std::move(s.m_HashCodes);
    m_Next = std::move(s.m_Next);
    m_Count = s.m_Count;
    // The stored version is taken over as it is, not incremented, so a Save right after Restore
    // gives back the same nine fields.
    m_Version = s.m_Version;
    m_FreeList = s.m_FreeList;
    m_FreeCount = s.m_FreeCount;
    m_Keys = std::move(s.m_Keys);
    m_Values = std::move(s.m_Values);
}

}  // namespace QuarnCommon
