#pragma once
// Valid example rows for every table, made from the schema: for tests,
// benchmarks, fuzz seeds and as a template when writing a new table file.
// Key fields are unique per row index; every other value is a small
// deterministic function of the index.
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/records/Schema.h"

namespace cfg::schema {

// A valid JSON value of `type` (a schema type text such as "list<StringInt>").
nlohmann::json SampleValue(std::string_view type, int seed);
// A valid row of the table, with its keys made unique by `index`.
nlohmann::json SampleRow(const TableInfo& table, int index);
// A valid file: `rows` rows (exactly one for a one-row table).
nlohmann::json SampleTable(const TableInfo& table, int rows);
// Every table's file text with `rows` rows, by file name.
std::map<std::string, std::string> SampleTexts(int rows);

const TableInfo* FindTable(std::string_view name);
const TableInfo* FindTableByFile(std::string_view file);

}  // namespace cfg::schema
