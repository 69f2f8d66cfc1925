#pragma once
// Construction of the table templates of TableTemplates.h. Include this only
// where tables are built (the aggregate, tests); readers need only the tables'
// own headers.
#include <nlohmann/json.hpp>

#include "config/records/RecordReader.h"
#include "config/tables/TableTemplates.h"

namespace cfg::tbl::detail {

using json = nlohmann::json;

// The rows of a file node: an array, or nothing for the null node of a file
// the loader does not have (the game's loaders refuse a missing file
// instead, TableLoading.h; a test's loader may leave tables out). Anything
// else is not a table.
inline const json& RowsOf(const json& node, std::string_view file) {
    static const json kEmpty = json::array();
    if (node.is_null()) return kEmpty;
    if (!node.is_array()) {
        auto e = SerializationException::WithDetail(std::string("a table file must hold a JSON array of rows, found ") +
                                                    read::KindName(node));
        e.SetFile(std::string(file));
        throw e;
    }
    return node;
}

// Builds the record of one row, adding the row and file to any error.
template <class R>
void AppendRow(std::vector<R>& list, const json& row, std::size_t index, std::string_view file) {
    try {
        if (!row.is_object()) read::FailKind("an object (one row)", row);
        list.emplace_back(row);
    } catch (ConfigError& e) {
        e.SetRow(static_cast<int>(index));
        e.SetFile(std::string(file));
        throw;
    }
}

[[noreturn]] inline void ThrowDuplicate(std::string_view file, std::size_t row, const char* keyJson,
                                        const std::string& keyText) {
    DuplicateKeyException e("duplicate key " + keyText + " (an earlier row has it)", keyJson);
    e.SetRow(static_cast<int>(row));
    e.SetFile(std::string(file));
    throw e;
}

}  // namespace cfg::tbl::detail

namespace cfg::tbl {

template <class R, auto KeyMember>
MapTable<R, KeyMember>::MapTable(const nlohmann::json& node, std::string_view file, const char* keyJson)
    : _file(file) {
    const auto& rows = detail::RowsOf(node, file);
    _dataList.reserve(rows.size());
    _dataMap.reserve(rows.size());
    std::size_t i = 0;
    for (const auto& row : rows) {
        detail::AppendRow(_dataList, row, i, file);
        const R& rec = _dataList.back();
        if (!_dataMap.emplace(rec.*KeyMember, &rec).second)
            detail::ThrowDuplicate(file, i, keyJson, KeyToText(rec.*KeyMember));
        ++i;
    }
}

template <class R, auto Key1, auto Key2>
IndexedListTable<R, Key1, Key2>::IndexedListTable(const nlohmann::json& node, std::string_view file,
                                                  const char* key1Json, const char* key2Json) {
    const auto& rows = detail::RowsOf(node, file);
    _dataList.reserve(rows.size());
    std::size_t i = 0;
    for (const auto& row : rows) detail::AppendRow(_dataList, row, i++, file);
    _dataMap_1.reserve(rows.size());
    _dataMap_2.reserve(rows.size());
    for (i = 0; i < _dataList.size(); ++i) {
        const R& rec = _dataList[i];
        if (!_dataMap_1.emplace(rec.*Key1, &rec).second)
            detail::ThrowDuplicate(file, i, key1Json, KeyToText(rec.*Key1));
        if (!_dataMap_2.emplace(rec.*Key2, &rec).second)
            detail::ThrowDuplicate(file, i, key2Json, KeyToText(rec.*Key2));
    }
}

template <class R>
UnionTable<R>::UnionTable(const nlohmann::json& node, std::string_view file) {
    const auto& rows = detail::RowsOf(node, file);
    _dataList.reserve(rows.size());
    std::size_t i = 0;
    for (const auto& row : rows) detail::AppendRow(_dataList, row, i++, file);
    for (i = 0; i < _dataList.size(); ++i) {
        const R& r = _dataList[i];
        UnionKey key{r.TowerId, r.Hierarchy, r.SubHierarchy, r.AddBulletNumber};
        if (!_dataMapUnion.emplace(key, &r).second)
            detail::ThrowDuplicate(file, i, "TowerId/Hierarchy/SubHierarchy/AddBulletNumber",
                                   "(" + std::to_string(key.TowerId) + ", " + std::to_string(key.Hierarchy) +
                                       ", " + std::to_string(key.SubHierarchy) + ", " +
                                       std::to_string(key.AddBulletNumber) + ")");
    }
}

namespace detail {
template <class R>
R BuildSingleRow(const json& node, std::string_view file) {
    const auto& rows = RowsOf(node, file);
    if (rows.size() != 1) {
        SerializationException e("table mode=one, but size != 1");
        e.SetDetail("found " + std::to_string(rows.size()) + " rows");
        e.SetFile(std::string(file));
        throw e;
    }
    std::vector<R> one;
    one.reserve(1);
    AppendRow(one, rows[0], 0, file);
    return std::move(one.front());
}
}  // namespace detail

template <class R>
OneRowTable<R>::OneRowTable(const nlohmann::json& node, std::string_view file)
    : _data(detail::BuildSingleRow<R>(node, file)) {}

}  // namespace cfg::tbl
