/*
 * Finds the table data, loads each user group's folder at most once and words the report of broken
 * links. Failed loads are kept like good ones, so later callers get the same error without reading
 * the folder again.
 */
#include "tests/content/ContentFixture.h"

#include <cstdlib>

namespace content {

const Folder kFolders[3] = {{0, "Tables"}, {1, "Tables01"}, {3, "Tables02"}};

std::string DataRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("GAME_DATA_DIR"); env && *env) return env;
    return GAME_DATA_DIR;
}

const cfg::TablesLoadResult& LoadFolder(const Folder& folder) {
    // std::map entries stay in place as others are added, so returned references remain valid.
    static std::map<int, cfg::TablesLoadResult> cache;
    auto it = cache.find(folder.userGroup);
    if (it == cache.end())
        it = cache.emplace(folder.userGroup, cfg::LoadTablesFromFolder(DataRoot(), folder.userGroup)).first;
    return it->second;
}

std::string Links::Report() const {
    std::string out = m_folder + ": " + std::to_string(m_bad.size()) + " broken link(s)";
    std::size_t shown = 0;
    for (const auto& m : m_bad) {
        // With 53 broken links, 50 are listed and the last line says 3 more.
        if (++shown > 50) {
            out += "\n  ... and " + std::to_string(m_bad.size() - 50) + " more";
            break;
        }
        out += "\n  " + m;
    }
    return out;
}

std::string FolderName(const ::testing::TestParamInfo<Folder>& info) { return info.param.name; }

}  // namespace content
