/*
 * Keeps the stored texts and swaps in a new aggregate only after its build has succeeded.
 */
#include "config/tables/TableData.h"

#include <nlohmann/json.hpp>

#include "config/tables/TableLoading.h"

namespace cfg {

void TableData::LoadTable(TableTexts tableData) {
    // Must come before the build, since LoadJson reads _tableData.
    _tableData = std::move(tableData);
    auto built = std::make_shared<const Tables>([this](const std::string& file) { return LoadJson(file); });
    if (m_tables) m_retired.push_back(std::move(m_tables));
    m_tables = std::move(built);
}

nlohmann::json TableData::LoadJson(const std::string& file) const { return MakeTextLoader(_tableData)(file); }

void TableData::Reset() {
    _tableData.clear();
    m_tables.reset();
    m_retired.clear();
}

}  // namespace cfg
