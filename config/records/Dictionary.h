#pragma once
// Dictionary field of a record: entries in file order, unique keys.
// These dictionaries are small (a handful of pairs), so lookups walk them.
#include <utility>
#include <vector>

namespace cfg {

template <class K, class V>
class Dictionary {
public:
    using Entry = std::pair<K, V>;

    Dictionary() = default;

    const V* Find(const K& key) const {
        for (const auto& e : m_entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    bool ContainsKey(const K& key) const { return Find(key) != nullptr; }
    std::size_t Count() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    const std::vector<Entry>& Entries() const { return m_entries; }

    // Adds an entry; false (and nothing added) when the key is present.
    bool TryAdd(K key, V value) {
        if (ContainsKey(key)) return false;
        m_entries.emplace_back(std::move(key), std::move(value));
        return true;
    }
    void Reserve(std::size_t n) { m_entries.reserve(n); }

    bool operator==(const Dictionary&) const = default;

private:
    std::vector<Entry> m_entries;
};

}  // namespace cfg
