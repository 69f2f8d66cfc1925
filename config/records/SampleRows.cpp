/*
 * Generates JSON rows and whole table texts from the schema description, with no random input, so
 * the same arguments give the same output. SampleTexts walks the tables, SampleTable makes the
 * rows, and SampleRow fills each field, leaving plain fields to SampleValue, which recurses
 * through the type's text. The seed that starts as the row index varies the values, while key
 * fields get separate treatment so that they stay distinct.
 */
#include "config/records/SampleRows.h"

#include <stdexcept>

namespace cfg::schema {
namespace {

const RecordInfo* FindRecord(std::string_view name) {
    for (const auto& r : AllRecords())
        if (r.name == name) return &r;
    return nullptr;
}

const EnumInfo* FindEnum(std::string_view name) {
    for (const auto& e : AllEnums())
        if (e.name == name) return &e;
    return nullptr;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// "list<X>" -> "X" (also array and dict).
std::string_view Inner(std::string_view type) {
    // Takes the first '<' and drops the last character, so nested types survive: "list<int>" has
    // '<' at 4 and length 9, which gives 3 characters from 5, "int". The type must contain a '<'.
    auto open = type.find('<');
    return type.substr(open + 1, type.size() - open - 2);
}

// Splits at the first comma outside angle brackets: "int,dict<int,float>" gives "int" and
// "dict<int,float>". The depth count skips commas that belong to a nested type.
std::pair<std::string_view, std::string_view> SplitPair(std::string_view args) {
    int depth = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == '<') ++depth;
        if (args[i] == '>') --depth;
        if (args[i] == ',' && depth == 0) return {args.substr(0, i), args.substr(i + 1)};
    }
    throw std::logic_error("bad dict type");
}

nlohmann::json SampleKey(std::string_view type, int seed) {
    if (type == "string") return "k" + std::to_string(seed);
    // An enumeration takes its members' values (the reader refuses others),
    // distinct for distinct seeds up to the member count.
    if (const EnumInfo* e = FindEnum(type)) return e->members[static_cast<size_t>(seed) % e->members.size()].value;
    // Not reduced modulo 100 as SampleValue does for ints, because keys would then repeat after
    // 100 rows.
    return seed;  // int
}

}  // namespace

const TableInfo* FindTable(std::string_view name) {
    for (const auto& t : AllTables())
        if (t.name == name) return &t;
    return nullptr;
}

// Returns null when no table has this file; otherwise the pointer refers to the schema's own
// entry.
const TableInfo* FindTableByFile(std::string_view file) {
    for (const auto& t : AllTables())
        if (t.file == file) return &t;
    return nullptr;
}

// With seed 7 an int is 7, a float 3.5, a bool false and a string "s7". A list or array holds two
// elements, made from seed and seed + 1. A record passes the same seed to all its fields, and a
// type that matches nothing throws.
nlohmann::json SampleValue(std::string_view type, int seed) {
    if (type == "int") return seed % 100;
    if (type == "float") return (seed % 10) * 0.5;
    if (type == "bool") return seed % 2 == 0;
    if (type == "string") return "s" + std::to_string(seed);
    if (StartsWith(type, "list<") || StartsWith(type, "array<")) {
        auto inner = Inner(type);
        return nlohmann::json::array({SampleValue(inner, seed), SampleValue(inner, seed + 1)});
    }
    if (StartsWith(type, "dict<")) {
        auto [k, v] = SplitPair(Inner(type));
        auto out = nlohmann::json::array();
        // Dictionaries are written as [key, value] pairs, the form the reader expects. The two
        // consecutive seeds give different keys, except for an enumeration with a single member.
        for (int i = 0; i < 2; ++i) out.push_back({SampleKey(k, seed + i), SampleValue(v, seed + i)});
        return out;
    }
    if (const EnumInfo* e = FindEnum(type)) return e->members[seed % e->members.size()].value;
    if (const RecordInfo* r = FindRecord(type)) {
        auto obj = nlohmann::json::object();
        for (const auto& f : r->fields) obj[std::string(f.jsonKey)] = SampleValue(f.type, seed);
        return obj;
    }
    throw std::logic_error("unknown schema type " + std::string(type));
}

nlohmann::json SampleRow(const TableInfo& table, int index) {
    const RecordInfo& rec = RecordOf(table);
    auto row = nlohmann::json::object();
    for (const auto& f : rec.fields) {
        const std::string key(f.jsonKey);
        // A table can have up to two key fields, and a match with either makes this field a key.
        const bool isKey = f.name == table.keyFields[0] || f.name == table.keyFields[1];
        // The Union cases come before the general key rule and override it: TowerId alone tells
        // the rows apart, with the index itself, while the three other named fields stay 0.
        if (table.kind == TableKind::Union && f.name == "TowerId")
            row[key] = index;
        else if (table.kind == TableKind::Union &&
                 (f.name == "Hierarchy" || f.name == "SubHierarchy" || f.name == "AddBulletNumber"))
            row[key] = 0;
        else if (isKey && f.type == "string")
            row[key] = std::string(rec.name) + "_" + std::to_string(index);
        else if (isKey)
            row[key] = SampleKey(f.type, index + 1);  // int and enumeration keys
        else
            row[key] = SampleValue(f.type, index);
    }
    return row;
}

// A OneRow table gets exactly one row whatever was asked for, even 0, because the loader rejects
// any other count.
nlohmann::json SampleTable(const TableInfo& table, int rows) {
    if (table.kind == TableKind::OneRow) rows = 1;
    auto out = nlohmann::json::array();
    for (int i = 0; i < rows; ++i) out.push_back(SampleRow(table, i));
    return out;
}

// Maps each table's file name to its JSON text. If two tables named the same file, emplace would
// keep the first.
std::map<std::string, std::string> SampleTexts(int rows) {
    std::map<std::string, std::string> out;
    for (const auto& t : AllTables()) out.emplace(std::string(t.file), SampleTable(t, rows).dump());
    return out;
}

}  // namespace cfg::schema
