#pragma once
// Shared by the configuration fuzz targets: the aggregate built with one
// file replaced, the others minimal (empty, or the sample row of the
// one-row tables). Anything thrown besides the loader's own errors escapes
// and is reported as a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "config/records/ConfigErrors.h"
#include "config/records/SampleRows.h"
#include "config/tables/ConfigLog.h"
#include "config/tables/Tables.h"

namespace cfgfuzz {

inline const cfg::schema::TableInfo& Pick(uint8_t selector) {
    const auto tables = cfg::schema::AllTables();
    return tables[selector % tables.size()];
}

// Builds the aggregate with `loadTarget` answering for `target`; every
// outcome but a loaded aggregate or a loader error is a bug.
template <class F>
void BuildWith(const cfg::schema::TableInfo& target, F&& loadTarget) {
    static const bool quiet = [] {
        cfg::ConfigLog::SetSink([](cfg::ConfigLogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const cfg::Loader loader = [&](const std::string& file) -> nlohmann::json {
        if (file == target.file) return loadTarget(file);
        const auto* t = cfg::schema::FindTableByFile(file);
        return t->kind == cfg::schema::TableKind::OneRow ? cfg::schema::SampleTable(*t, 1) : nlohmann::json::array();
    };
    try {
        const cfg::Tables tables(loader);
        // Lookups on whatever was loaded must be safe too.
        for (const auto& r : tables.TblUnit.DataList()) (void)tables.TblUnit.GetByKey(r.Key);
        for (const auto& r : tables.TblCombine.DataList())
            (void)tables.TblCombine.Get(r.TowerId, r.Hierarchy, r.SubHierarchy, r.AddBulletNumber);
        for (const auto& r : tables.TblItem.DataList()) (void)r.ToString();
        (void)tables.TblGlobal.Data().ToString();
    } catch (const cfg::ConfigError&) {
    }
}

}  // namespace cfgfuzz
