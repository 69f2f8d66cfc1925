// A map that also remembers the order in which keys were first added: a hash
// map from key to entry beside a list of the same entries in insertion
// order. Each entry is a ValueWrapper shared by both; a removed entry is
// released (default key and value) so a caller still holding it sees that.
//
// GetAt, GetEnumerator, Contains, RemoveByValue and RemoveAt follow
// insertion order; Keys, Values and GetMapEnumerator follow the hash map's
// own order. Changing the dictionary during one of its enumerations makes
// the enumeration's next step fail with InvalidOperationException.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation_extras/collections/CollectionErrors.h"

namespace QuarnCommon {

template <class TKey, class TValue>
class IListDictionaryKeyValuePair {
public:
    virtual ~IListDictionaryKeyValuePair() = default;
    virtual const TKey& key() const = 0;
    virtual const TValue& val() const = 0;
};

template <class TKey, class TValue, class Hash = std::hash<TKey>, class KeyEqual = std::equal_to<TKey>>
class ListDictionary {
public:
    class ValueWrapper final : public IListDictionaryKeyValuePair<TKey, TValue> {
    public:
        const TKey& key() const override { return key_; }
        const TValue& val() const override { return val_; }
        void key(TKey k) { key_ = std::move(k); }
        void val(TValue v) { val_ = std::move(v); }
        void Release() {
            key_ = TKey{};
            val_ = TValue{};
        }

    private:
        TKey key_{};
        TValue val_{};
    };
    using WrapperPtr = std::shared_ptr<ValueWrapper>;
    using Map = std::unordered_map<TKey, WrapperPtr, Hash, KeyEqual>;
    static constexpr const char* kModified = "Collection was modified; enumeration operation may not execute.";

    // Insertion order over the entries.
    class Enumerator {
    public:
        explicit Enumerator(const ListDictionary* d) : d_(d), version_(d->version_) {}
        bool MoveNext() {
            Check();
            if (index_ + 1 < static_cast<int>(d_->m_InnerList.size())) {
                ++index_;
                current_ = d_->m_InnerList[index_];
                return true;
            }
            index_ = static_cast<int>(d_->m_InnerList.size());
            current_.reset();
            return false;
        }
        // The entry stood on (shared: it outlives its removal, released).
        std::shared_ptr<const IListDictionaryKeyValuePair<TKey, TValue>> Current() const { return current_; }
        void Reset() {
            Check();
            index_ = -1;
            current_.reset();
        }
        void Dispose() {}

    private:
        void Check() const {
            if (version_ != d_->version_) throw InvalidOperationException(kModified);
        }
        const ListDictionary* d_;
        uint64_t version_;
        int index_ = -1;
        WrapperPtr current_;
    };

    // The hash map's order; yields keys, values or (key, wrapper) pairs.
    template <class Pick>
    class MapWalk {
    public:
        explicit MapWalk(const ListDictionary* d) : d_(d), version_(d->version_), it_(d->m_InnerDict.end()) {}
        bool MoveNext() {
            if (version_ != d_->version_) throw InvalidOperationException(kModified);
            if (!started_) {
                started_ = true;
                it_ = d_->m_InnerDict.begin();
            } else if (it_ != d_->m_InnerDict.end()) {
                ++it_;
            }
            return it_ != d_->m_InnerDict.end();
        }
        decltype(auto) Current() const { return Pick{}(*it_); }
        void Dispose() { it_ = d_->m_InnerDict.end(); }

    protected:
        const ListDictionary* d_;
        uint64_t version_;
        bool started_ = false;
        typename Map::const_iterator it_;
    };
    struct PickKey {
        const TKey& operator()(const typename Map::value_type& p) const { return p.first; }
    };
    struct PickValue {
        const TValue& operator()(const typename Map::value_type& p) const { return p.second->val(); }
    };
    struct PickPair {
        const typename Map::value_type& operator()(const typename Map::value_type& p) const { return p; }
    };
    using KeyEnumerator = MapWalk<PickKey>;
    using MapEnumerator = MapWalk<PickPair>;
    // The Values sequence: a fresh walk of the map each time; it cannot be reset.
    class ValueSequence : public MapWalk<PickValue> {
    public:
        using MapWalk<PickValue>::MapWalk;
        // The map is opened by the first step, so changes made before it count.
        bool MoveNext() {
            if (!this->started_) this->version_ = this->d_->version_;
            return MapWalk<PickValue>::MoveNext();
        }
        [[noreturn]] void Reset() { throw NotSupportedException("Specified method is not supported."); }
    };

    // The live key view of the hash map.
    class KeyView {
    public:
        explicit KeyView(const ListDictionary* d) : d_(d) {}
        int Count() const { return static_cast<int>(d_->m_InnerDict.size()); }
        bool Contains(const TKey& k) const { return d_->ContainsKey(k); }
        KeyEnumerator GetEnumerator() const { return KeyEnumerator(d_); }

    private:
        const ListDictionary* d_;
    };

    ListDictionary() = default;
    ListDictionary(const ListDictionary&) = delete;
    ListDictionary& operator=(const ListDictionary&) = delete;

    const TValue& Get(const TKey& key) const {
        CheckKey(key);
        auto it = m_InnerDict.find(key);
        if (it == m_InnerDict.end()) {
            throw KeyNotFoundException("The given key '" + KeyToText(key) + "' was not present in the dictionary.");
        }
        return it->second->val();
    }
    const TValue& operator[](const TKey& key) const { return Get(key); }

    int Count() const { return static_cast<int>(m_InnerList.size()); }
    KeyView Keys() const { return KeyView(this); }
    ValueSequence Values() const { return ValueSequence(this); }

    bool ContainsKey(const TKey& key) const {
        CheckKey(key);
        return m_InnerDict.count(key) != 0;
    }
    // Front to back; both absent or equal by the value's own equality.
    bool Contains(const TValue& val) const { return IndexOfValue(val) >= 0; }

    const TValue& GetAt(int index) const {
        CheckIndex(index);
        return m_InnerList[index]->val();
    }

    bool TryGetValue(const TKey& key, TValue& val) const {
        CheckKey(key);
        auto it = m_InnerDict.find(key);
        if (it == m_InnerDict.end()) {
            val = TValue{};
            return false;
        }
        val = it->second->val();
        return true;
    }

    // A new key is appended; an existing one keeps its place.
    void Set(const TKey& key, TValue val) {
        CheckKey(key);
        auto [it, added] = m_InnerDict.try_emplace(key);
        if (added) {
            it->second = std::make_shared<ValueWrapper>();
            it->second->key(key);
            m_InnerList.push_back(it->second);
            ++version_;
        }
        // Replacing a value changes only the shared entry, neither container.
        it->second->val(std::move(val));
    }

    void Add(const TKey& key, TValue val) {
        CheckKey(key);
        if (m_InnerDict.count(key)) {
            throw ArgumentException("An item with the same key has already been added. Key: " + KeyToText(key), "key");
        }
        auto w = std::make_shared<ValueWrapper>();
        w->key(key);
        w->val(std::move(val));
        m_InnerDict.emplace(key, w);
        m_InnerList.push_back(std::move(w));
        ++version_;
    }

    bool RemoveByKey(const TKey& key) {
        CheckKey(key);
        auto it = m_InnerDict.find(key);
        if (it == m_InnerDict.end()) return false;
        WrapperPtr w = it->second;
        m_InnerDict.erase(it);
        for (auto li = m_InnerList.begin(); li != m_InnerList.end(); ++li) {
            if (*li == w) {
                m_InnerList.erase(li);
                break;
            }
        }
        w->Release();
        ++version_;
        return true;
    }

    bool RemoveByValue(const TValue& val) {
        const int i = IndexOfValue(val);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    void RemoveAt(int index) {
        CheckIndex(index);
        WrapperPtr w = m_InnerList[index];
        m_InnerList.erase(m_InnerList.begin() + index);
        m_InnerDict.erase(w->key());
        w->Release();
        ++version_;
    }

    // Empties both; the entries are not released.
    void Clear() {
        m_InnerDict.clear();
        m_InnerList.clear();
        ++version_;
    }

    Enumerator GetEnumerator() const { return Enumerator(this); }
    MapEnumerator GetMapEnumerator() const { return MapEnumerator(this); }

private:
    static void CheckKey(const TKey& key) {
        if (detail::IsAbsent(key)) throw ArgumentNullException("key");
    }
    void CheckIndex(int index) const {
        if (index < 0 || index >= Count()) {
            throw ArgumentOutOfRangeException(
                "index", "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter 'index')");
        }
    }
    int IndexOfValue(const TValue& val) const {
        for (size_t i = 0; i < m_InnerList.size(); ++i) {
            const TValue& v = m_InnerList[i]->val();
            if ((detail::IsAbsent(v) && detail::IsAbsent(val)) || v == val) return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<WrapperPtr> m_InnerList;
    Map m_InnerDict;
    uint64_t version_ = 0;
};

}  // namespace QuarnCommon
