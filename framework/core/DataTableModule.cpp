/*
 * Stores the texts, then builds the tables from them through LoadJson; s_tables is replaced only
 * once the whole build has succeeded.
 */
#include "framework/core/DataTableModule.h"

void DataTableModule::LoadTable(cfg::TableTexts texts) {
    m_texts = std::move(texts);
    cfg::Loader loader = [this](const std::string& file) { return LoadJson(file); };
    auto built = std::make_shared<const cfg::Tables>(loader);
    s_tables = std::move(built);
}

nlohmann::json DataTableModule::LoadJson(const std::string& file) const {
    return cfg::MakeTextLoader(m_texts)(file);
}
