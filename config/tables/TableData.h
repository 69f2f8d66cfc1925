#pragma once
// The data part of `DataTableModule`: the configuration texts by file name
// and the aggregate built from them. The module (a framework component)
// holds one of these and forwards `LoadTable`, `LoadJson`, `Tables` and
// `IsReady` to it.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/tables/TableLoading.h"
#include "config/tables/Tables.h"

namespace cfg {

class TableData {
public:
    // Stores the texts, builds the aggregate with `LoadJson` as its loader
    // and only then publishes it. The build's error (SerializationException,
    // DuplicateKeyException, JsonParseException) passes to the caller; the
    // published aggregate is then left as it was (null on the first load).
    // A later successful call publishes a new aggregate; the previous one is
    // kept alive, since readers may still hold its records.
    void LoadTable(TableTexts tableData);

    // The strict parse of a stored text; for a name not stored, logs
    // "配置不存在：" + name and throws (every table is required).
    nlohmann::json LoadJson(const std::string& file) const;

    const Tables* Get() const { return m_tables.get(); }
    bool IsReady() const { return m_tables != nullptr; }

    // Back to "not loaded" (tests).
    void Reset();

private:
    TableTexts _tableData;
    std::shared_ptr<const Tables> m_tables;
    std::vector<std::shared_ptr<const Tables>> m_retired;
};

}  // namespace cfg
