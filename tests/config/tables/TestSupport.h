#pragma once
// Helpers of the table tests: valid sample files for every table, a log
// capture, and a recording loader.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/records/SampleRows.h"
#include "config/records/StrictJson.h"
#include "config/tables/ConfigLog.h"
#include "config/tables/Tables.h"

namespace cfgtest {

using nlohmann::json;

// Collects log lines while alive; restores the default sink afterwards.
class LogCapture {
public:
    LogCapture() {
        cfg::ConfigLog::SetSink([this](cfg::ConfigLogLevel level, std::string_view text) {
            lines.emplace_back(level, std::string(text));
        });
    }
    ~LogCapture() { cfg::ConfigLog::Reset(); }
    int Count(cfg::ConfigLogLevel level, const std::string& text) const {
        int n = 0;
        for (const auto& [l, t] : lines) n += l == level && t == text;
        return n;
    }
    std::vector<std::pair<cfg::ConfigLogLevel, std::string>> lines;
};

// Sample files as parsed nodes, editable per file, served by a loader that
// records every request.
struct FakeFiles {
    std::map<std::string, json> files;
    std::vector<std::string> requests;

    explicit FakeFiles(int rows = 3) {
        for (const auto& t : cfg::schema::AllTables())
            files.emplace(std::string(t.file), cfg::schema::SampleTable(t, rows));
    }
    cfg::Loader Loader() {
        return [this](const std::string& file) -> json {
            requests.push_back(file);
            auto it = files.find(file);
            if (it == files.end()) {
                cfg::ConfigLog::Error("配置不存在：" + file);
                return nullptr;
            }
            return it->second;
        };
    }
};

inline json Row(const char* table, int index = 0) {
    return cfg::schema::SampleRow(*cfg::schema::FindTable(table), index);
}

}  // namespace cfgtest
