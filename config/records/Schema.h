#pragma once
// Description of every configuration table, record and enumeration: names,
// files, JSON keys and field types, in load and field order. Tools and
// validators walk it instead of repeating the lists.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace cfg::schema {

enum class TableKind { Map, Indexed, Union, OneRow };

struct FieldInfo {
    std::string_view name;     // C++ member name
    std::string_view jsonKey;  // exact JSON key
    std::string_view type;     // int, float, bool, string, E_*, a value record, list<T>, array<T>, dict<K,V>
};

struct RecordInfo {
    std::string_view name;
    bool isValueRecord;
    std::span<const FieldInfo> fields;
};

struct TableInfo {
    int order;  // 1-based load order
    std::string_view name;
    std::string_view file;
    std::string_view record;
    TableKind kind;
    std::array<std::string_view, 2> keyFields;  // map: [key, ""]; indexed: both; else empty
    std::array<std::string_view, 2> lookups;    // indexed: GetBy... names
    int recordIndex;                            // into AllRecords()
};

struct EnumMember {
    std::string_view name;
    int32_t value;
};

struct EnumInfo {
    std::string_view name;
    bool isBitSet;
    std::span<const EnumMember> members;
};

std::span<const TableInfo> AllTables();
std::span<const RecordInfo> AllRecords();  // value records first, then table records in load order
std::span<const EnumInfo> AllEnums();
const RecordInfo& RecordOf(const TableInfo& table);

}  // namespace cfg::schema
