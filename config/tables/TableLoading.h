#pragma once
// Loading the configuration from its files: the folder of the player's user
// group, the loader that hands the aggregate its files, and a one-call load
// that returns either the built tables or the error that stopped it.
//
// `DataTableModule` (a framework module) keeps the texts and the aggregate;
// this is the part of it that needs no module machinery:
//
//   cfg::TablesLoadResult r = cfg::LoadTablesFromFolder(dataRoot, userGroup);
//   if (!r.Ok()) { /* r.error names file, row and field */ }
//   const cfg::Tables& t = *r.tables;
//   const cfg::UnitConfig* unit = t.TblUnit.GetById(1001);
//   int lives = t.TblGlobal.PlayerLives();
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/tables/Tables.h"

namespace cfg {

struct TableUtil {
    // Table folders by user group; the empty entry and any group outside
    // 0..3 mean "Tables".
    static constexpr std::array<std::string_view, 4> TablePaths{"Tables", "Tables01", "", "Tables02"};
    static std::string_view FolderForUserGroup(int userGroup);
};

// File name without extension ("tbl_tblcard") -> JSON text.
using TableTexts = std::map<std::string, std::string>;

// The loader over a map of texts (`DataTableModule.LoadJson`): the strict
// parse of the named text; for a name the map lacks, logs
// "配置不存在：" + name and throws: every table is required.
Loader MakeTextLoader(const TableTexts& texts);

// The loader over a folder: reads "<folder>/<name>.json" on request, with
// the same answer as above for a file that is not there.
Loader MakeFolderLoader(const std::filesystem::path& folder);

// Every "*.json" file of the folder, by name without extension; nullopt when
// the folder cannot be read.
std::optional<TableTexts> ReadTableFolder(const std::filesystem::path& folder);

struct TablesLoadResult {
    std::unique_ptr<const Tables> tables;  // null when the load failed
    std::string error;                     // full message of the failure
    std::string file;                      // where it failed, as far as known
    int row = -1;
    std::string field;

    bool Ok() const { return tables != nullptr; }
};

// Builds the aggregate through `loader`. A schema error, a duplicate key,
// malformed JSON or an unreadable file ends the load: the result holds the
// error (also logged) and no tables.
TablesLoadResult LoadTables(const Loader& loader);
TablesLoadResult LoadTablesFromTexts(const TableTexts& texts);

// Logs "load table path:::" + folder, then loads "<dataRoot>/<folder>" with
// the folder of `userGroup`. A missing folder logs "Game load failed:" with
// its path and fails.
TablesLoadResult LoadTablesFromFolder(const std::filesystem::path& dataRoot, int userGroup);

}  // namespace cfg
