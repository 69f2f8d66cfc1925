#pragma once
// The four kinds of configuration table. Each is built once from the JSON
// node of its file (a JSON array of row objects; a null node, from a missing
// file, gives an empty table) and only read afterwards. Rows live in
// `DataList` in file order; the maps point at those rows, so lookups hand
// out references that stay valid as long as the table.
//
// The constructors are defined in TableBuild.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/records/ConfigErrors.h"

namespace cfg {
class Tables;
}

namespace cfg::tbl {

template <class R, auto Member>
using FieldType = std::remove_cvref_t<decltype(std::declval<const R&>().*Member)>;

// Text of a key for messages.
std::string KeyToText(int32_t v);
std::string KeyToText(const std::string& v);
template <class E>
    requires std::is_enum_v<E>
std::string KeyToText(E v) {
    return std::to_string(static_cast<int32_t>(v));
}

// Map table: unique key -> row. `Get` and the indexer throw
// KeyNotFoundException for an absent key, `GetOrDefault` returns null.
template <class R, auto KeyMember>
class MapTable {
public:
    using Record = R;
    using Key = FieldType<R, KeyMember>;

    MapTable(const MapTable&) = delete;
    MapTable& operator=(const MapTable&) = delete;

    const std::unordered_map<Key, const R*>& DataMap() const { return _dataMap; }
    const std::vector<R>& DataList() const { return _dataList; }

    const R* GetOrDefault(const Key& key) const {
        auto it = _dataMap.find(key);
        return it == _dataMap.end() ? nullptr : it->second;
    }
    const R& Get(const Key& key) const {
        if (const R* r = GetOrDefault(key)) return *r;
        throw KeyNotFoundException(_file + ": no row with key " + KeyToText(key));
    }
    const R& operator[](const Key& key) const { return Get(key); }

    void ResolveRef(const Tables& tables) const {
        for (const R& r : _dataList) r.ResolveRef(tables);
    }

protected:
    MapTable(const nlohmann::json& node, std::string_view file, const char* keyJson);

private:
    std::unordered_map<Key, const R*> _dataMap;
    std::vector<R> _dataList;
    std::string _file;
};

// List table with two unique indexes; the derived table names the lookups
// (`GetByKey`, `GetById`, ...), each returning null for an absent value.
template <class R, auto Key1, auto Key2>
class IndexedListTable {
public:
    using Record = R;
    using Key1Type = FieldType<R, Key1>;
    using Key2Type = FieldType<R, Key2>;

    IndexedListTable(const IndexedListTable&) = delete;
    IndexedListTable& operator=(const IndexedListTable&) = delete;

    const std::vector<R>& DataList() const { return _dataList; }

    void ResolveRef(const Tables& tables) const {
        for (const R& r : _dataList) r.ResolveRef(tables);
    }

protected:
    IndexedListTable(const nlohmann::json& node, std::string_view file, const char* key1Json,
                     const char* key2Json);

    const R* Find1(const Key1Type& v) const {
        auto it = _dataMap_1.find(v);
        return it == _dataMap_1.end() ? nullptr : it->second;
    }
    const R* Find2(const Key2Type& v) const {
        auto it = _dataMap_2.find(v);
        return it == _dataMap_2.end() ? nullptr : it->second;
    }

private:
    std::vector<R> _dataList;
    std::unordered_map<Key1Type, const R*> _dataMap_1;
    std::unordered_map<Key2Type, const R*> _dataMap_2;
};

// Key of the merge table: all four integers must match.
struct UnionKey {
    int32_t TowerId;
    int32_t Hierarchy;
    int32_t SubHierarchy;
    int32_t AddBulletNumber;
    bool operator==(const UnionKey&) const = default;
};
struct UnionKeyHash {
    std::size_t operator()(const UnionKey& k) const noexcept {
        uint64_t h = 1469598103934665603ull;
        for (int32_t v : {k.TowerId, k.Hierarchy, k.SubHierarchy, k.AddBulletNumber}) {
            h ^= static_cast<uint32_t>(v);
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

// List table keyed by (TowerId, Hierarchy, SubHierarchy, AddBulletNumber).
template <class R>
class UnionTable {
public:
    using Record = R;

    UnionTable(const UnionTable&) = delete;
    UnionTable& operator=(const UnionTable&) = delete;

    const std::vector<R>& DataList() const { return _dataList; }

    // null unless a row has exactly these four values
    const R* Get(int32_t towerId, int32_t hierarchy, int32_t subHierarchy, int32_t addBulletNumber) const {
        auto it = _dataMapUnion.find(UnionKey{towerId, hierarchy, subHierarchy, addBulletNumber});
        return it == _dataMapUnion.end() ? nullptr : it->second;
    }

    void ResolveRef(const Tables& tables) const {
        for (const R& r : _dataList) r.ResolveRef(tables);
    }

protected:
    UnionTable(const nlohmann::json& node, std::string_view file);

private:
    std::vector<R> _dataList;
    std::unordered_map<UnionKey, const R*, UnionKeyHash> _dataMapUnion;
};

// Table of exactly one row; the derived table offers one accessor per field.
template <class R>
class OneRowTable {
public:
    using Record = R;

    OneRowTable(const OneRowTable&) = delete;
    OneRowTable& operator=(const OneRowTable&) = delete;

    const R& Data() const { return _data; }
    void ResolveRef(const Tables& tables) const { _data.ResolveRef(tables); }

protected:
    OneRowTable(const nlohmann::json& node, std::string_view file);
    R _data;
};

}  // namespace cfg::tbl
