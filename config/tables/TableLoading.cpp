/*
 * Finds table texts, in a map or a folder, and builds the aggregate from them.
 * LoadTablesFromFolder picks the folder for the user group, makes a folder loader and passes it to
 * LoadTables, which calls the Tables constructor and turns exceptions into a TablesLoadResult.
 * Both loaders end in ParseStrict, and both report an absent table through Missing.
 * ReadTableFolder stands apart: it gathers raw texts without parsing them.
 */
#include "config/tables/TableLoading.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "config/records/ConfigErrors.h"
#include "config/records/StrictJson.h"
#include "config/tables/ConfigLog.h"

namespace cfg {
namespace {

// Every table is read by the game (or checked at start for the ones nobody
// reads yet): a missing file stops the load instead of leaving an empty
// table that would fail later, far from its cause.
[[noreturn]] void Missing(const std::string& file) {
    ConfigLog::Error("配置不存在：" + file);
    ConfigError e("配置不存在：" + file + ".json is missing; every table is required");
    e.SetFile(file);
    throw e;
}

// Whole file as text; nullopt when it cannot be opened.
std::optional<std::string> ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file sets a failure flag on ss only, so it still yields an empty text, which
    // ParseStrict refuses if it is loaded.
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

}  // namespace

std::string_view TableUtil::FolderForUserGroup(int userGroup) {
    // The range tests must come first, as they guard the array index. Group 3 gives Tables02;
    // group 2 has an empty entry and gives Tables, and so does group 7.
    if (userGroup < 0 || userGroup >= static_cast<int>(TablePaths.size()) || TablePaths[userGroup].empty())
        return TablePaths[0];
    return TablePaths[userGroup];
}

Loader MakeTextLoader(const TableTexts& texts) {
    // Holds a reference, so the map must outlive the loader.
    return [&texts](const std::string& file) -> nlohmann::json {
        auto it = texts.find(file);
        if (it == texts.end()) Missing(file);
        return ParseStrict(it->second, file);
    };
}

Loader MakeFolderLoader(const std::filesystem::path& folder) {
    // The path is captured by copy, so this loader may outlive the argument.
    return [folder](const std::string& file) -> nlohmann::json {
        const auto path = folder / (file + ".json");
        std::error_code ec;
        // With ec, a failed lookup returns false instead of throwing, so it too ends in Missing.
        if (!std::filesystem::is_regular_file(path, ec)) Missing(file);
        auto text = ReadText(path);
        if (!text) {
            ConfigError e("cannot read the file " + path.string());
            e.SetFile(file);
            throw e;
        }
        return ParseStrict(*text, file);
    };
}

std::optional<TableTexts> ReadTableFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) return std::nullopt;
    TableTexts texts;
    for (; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        const auto& entry = *it;
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".json") continue;
        auto text = ReadText(entry.path());
        if (!text) return std::nullopt;
        texts.emplace(entry.path().stem().string(), std::move(*text));
    }
    return texts;
}

TablesLoadResult LoadTables(const Loader& loader) {
    TablesLoadResult result;
    try {
        // If the constructor throws, tables stays null and Ok() is false.
        result.tables = std::make_unique<const Tables>(loader);
    } catch (const ConfigError& e) {
        // ConfigError brings file, row and field; other exceptions leave these at their defaults.
        result.error = e.what();
        result.file = e.File();
        result.row = e.Row();
        result.field = e.Field();
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    if (!result.Ok()) ConfigLog::Error("configuration load failed: " + result.error);
    return result;
}

TablesLoadResult LoadTablesFromTexts(const TableTexts& texts) { return LoadTables(MakeTextLoader(texts)); }

TablesLoadResult LoadTablesFromFolder(const std::filesystem::path& dataRoot, int userGroup) {
    const std::string folder(TableUtil::FolderForUserGroup(userGroup));
    ConfigLog::Info("load table path:::" + folder);
    const auto path = dataRoot / folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        // Logged here because this path returns before LoadTables, which logs its own failures.
        TablesLoadResult result;
        result.error = "Game load failed:" + path.string();
        ConfigLog::Error(result.error);
        return result;
    }
    return LoadTables(MakeFolderLoader(path));
}

}  // namespace cfg
