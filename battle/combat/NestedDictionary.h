// Maps of two and three keys whose reads of a missing key give a default
// value and create nothing.
//
// Each level is an OrderedMap: its entries enumerate in the order their keys
// were first added, which is the order the tower modifier systems sum in. The
// maps hold a handful of keys (modes, counts, merge levels), so a level is a
// small vector searched in place; a removed key leaves the order of the
// others as it was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class K, class V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    const V* Find(const K& key) const {
        for (const Entry& e : m_entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    V* Find(const K& key) {
        for (Entry& e : m_entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    // The entry of `key`, appended with a default value when missing.
    V& GetOrAdd(const K& key) {
        if (V* v = Find(key)) return *v;
        m_entries.emplace_back(key, V{});
        return m_entries.back().second;
    }
    bool Contains(const K& key) const { return Find(key) != nullptr; }
    bool Erase(const K& key) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.first == key; });
        if (it == m_entries.end()) return false;
        m_entries.erase(it);
        return true;
    }
    void Clear() { m_entries.clear(); }
    size_t Count() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};

template <class T, class U, class V>
class NestedDictionary {
public:
    using Inner = OrderedMap<U, V>;

    // Reads give the default value when either key is missing.
    V operator()(const T& key1, const U& key2) const { return GetValueOrDefault(key1, key2, V{}); }

    void AddOrUpdate(const T& key1, const U& key2, const V& value) { _dictionary.GetOrAdd(key1).GetOrAdd(key2) = value; }
    V GetValueOrDefault(const T& key1, const U& key2, const V& defaultValue) const {
        const Inner* inner = _dictionary.Find(key1);
        const V* v = inner ? inner->Find(key2) : nullptr;
        return v ? *v : defaultValue;
    }
    // The inner map of `key`; null when missing.
    const Inner* TryGetValue(const T& key) const { return _dictionary.Find(key); }
    bool TryGetValue(const T& key, const Inner*& inner) const {
        inner = _dictionary.Find(key);
        return inner != nullptr;
    }
    bool TryGetValue(const T& key1, const U& key2, V& value) const {
        const Inner* inner = _dictionary.Find(key1);
        const V* v = inner ? inner->Find(key2) : nullptr;
        value = v ? *v : V{};
        return v != nullptr;
    }
    bool ContainsKeys(const T& key1, const U& key2) const {
        const Inner* inner = _dictionary.Find(key1);
        return inner && inner->Contains(key2);
    }
    bool ContainsKey(const T& key) const { return _dictionary.Contains(key); }
    bool Remove(const T& key) { return _dictionary.Erase(key); }
    // Removes the entry; an inner map left empty goes with it.
    bool Remove(const T& key1, const U& key2) {
        Inner* inner = _dictionary.Find(key1);
        if (!inner || !inner->Erase(key2)) return false;
        if (inner->Empty()) _dictionary.Erase(key1);
        return true;
    }
    void Clear() { _dictionary.Clear(); }
    // The number of outer keys, not of entries.
    size_t Count() const { return _dictionary.Count(); }

private:
    OrderedMap<T, Inner> _dictionary;
};

template <class T, class U, class V, class W>
class TriplyNestedDictionary {
public:
    using Inner = OrderedMap<V, W>;
    using Middle = OrderedMap<U, Inner>;

    W operator()(const T& key1, const U& key2, const V& key3) const { return GetValueOrDefault(key1, key2, key3, W{}); }

    void AddOrUpdate(const T& key1, const U& key2, const V& key3, const W& value) {
        _dictionary.GetOrAdd(key1).GetOrAdd(key2).GetOrAdd(key3) = value;
    }
    W GetValueOrDefault(const T& key1, const U& key2, const V& key3, const W& defaultValue) const {
        const Inner* inner = TryGetValue(key1, key2);
        const W* w = inner ? inner->Find(key3) : nullptr;
        return w ? *w : defaultValue;
    }
    bool ContainsKeys(const T& key1, const U& key2) const { return TryGetValue(key1, key2) != nullptr; }
    bool ContainsKeys(const T& key1, const U& key2, const V& key3) const {
        const Inner* inner = TryGetValue(key1, key2);
        return inner && inner->Contains(key3);
    }
    // The inner map below `key1`, `key2`; null when missing.
    const Inner* TryGetValue(const T& key1, const U& key2) const {
        const Middle* middle = _dictionary.Find(key1);
        return middle ? middle->Find(key2) : nullptr;
    }
    bool TryGetValue(const T& key1, const U& key2, const Inner*& inner) const {
        inner = TryGetValue(key1, key2);
        return inner != nullptr;
    }
    bool TryGetValue(const T& key1, const U& key2, const V& key3, W& value) const {
        const Inner* inner = TryGetValue(key1, key2);
        const W* w = inner ? inner->Find(key3) : nullptr;
        value = w ? *w : W{};
        return w != nullptr;
    }
    // Removes the middle entry with its inner map; a middle map left empty goes too.
    bool Remove(const T& key1, const U& key2) {
        Middle* middle = _dictionary.Find(key1);
        if (!middle || !middle->Erase(key2)) return false;
        if (middle->Empty()) _dictionary.Erase(key1);
        return true;
    }
    // Removes the entry; the maps above it that it leaves empty go too.
    bool Remove(const T& key1, const U& key2, const V& key3) {
        Middle* middle = _dictionary.Find(key1);
        Inner* inner = middle ? middle->Find(key2) : nullptr;
        if (!inner || !inner->Erase(key3)) return false;
        if (inner->Empty()) middle->Erase(key2);
        if (middle->Empty()) _dictionary.Erase(key1);
        return true;
    }
    void Clear() { _dictionary.Clear(); }
    size_t Count() const { return _dictionary.Count(); }

private:
    OrderedMap<T, Middle> _dictionary;
};
