// The configuration tables of the game: keeps the table texts (file name to
// JSON text) and the aggregate built from them, reached as Tables().
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "config/tables/TableLoading.h"
#include "framework/core/BaseGameModule.h"

class DataTableModule : public BaseGameModule<DataTableModule> {
public:
    DataTableModule() = default;
    DataTableModule(const DataTableModule& o) : BaseGameModule<DataTableModule>(o) {}

    void InitGameModule() override {}
    void ReleaseGameModule() override {}

    // Stores the texts and builds the aggregate with LoadJson as its loader;
    // the aggregate is published only once built. An exception from the
    // build passes to the caller and leaves the tables unset.
    void LoadTable(cfg::TableTexts texts);
    // The strict parse of a stored text; a name without text logs
    // "配置不存在：" + name and throws (every table is required).
    nlohmann::json LoadJson(const std::string& file) const;

    // Null before the configuration has loaded or when its build failed.
    static const cfg::Tables* Tables() { return s_tables.get(); }
    static std::shared_ptr<const cfg::Tables> TablesShared() { return s_tables; }
    bool IsReady() const { return s_tables != nullptr; }

    // Tests: publish (or drop) an aggregate directly.
    static void SetTables(std::shared_ptr<const cfg::Tables> tables) { s_tables = std::move(tables); }

private:
    cfg::TableTexts m_texts;
    static inline std::shared_ptr<const cfg::Tables> s_tables;
};
