// Path texts with forward slashes: normalising, splitting into segments,
// joining with ".." resolved, relative paths, and the mapping between full
// paths and paths below the project. A doubled or tripled separator inside
// a path ("s://x") stays inside its segment; a joined path keeps one leading
// "//" (a network path) without doubling it. Texts that may be absent are
// passed as const char*: null throws ArgumentNullException naming it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QuarnCommon {

class PathUtility {
public:
    static constexpr char DirectorySeparators[2] = {'/', '\\'};
    static constexpr char StandardDirectorySeparators = '/';

    static std::string StandardisePath(const char* path, bool removeTrailingSlash = false);
    static std::string StandardisePath(std::string_view path, bool removeTrailingSlash = false);
    static void SplitPathSegments(std::string_view path, std::vector<std::string>& result);
    // Nothing when a ".." would climb above the first segment.
    static std::optional<std::string> CombinePaths(const std::vector<std::string_view>& paths);
    template <class... P>
    static std::optional<std::string> CombinePaths(const P&... paths) {
        return CombinePaths(std::vector<std::string_view>{std::string_view(paths)...});
    }
    static std::string MergeRelativePath(std::string_view path);
    static std::string GetDirectoryPath(std::string_view path);
    static bool IsRelativePath(std::string_view path);
    static std::string GetRelativePath(const char* path, const char* basePath, bool keepFileName = true);
    static std::string GetRelativePath(std::string_view path, std::string_view basePath, bool keepFileName = true);
    static bool IsStartWithNumber(std::string_view folder);

    // The engine's data folder, read once.
    static const std::string& AssetRootPath();
    // The folder that holds the data folder (the data folder's path without
    // its last segment), computed once.
    static const std::string& ProjectRootPath();
    static void InternalInitializeOnLoad();
    static std::string AssetPathToFullPath(std::string_view assetPath);
    // Throws ArgumentException "Not a valid full path: ..." for a path not
    // inside the project (the root must end at a separator, so a sibling
    // folder whose name starts with the root's name is outside).
    static std::string FullPathToAssetPath(std::string_view fullPath);
    static bool IsAssetPath(std::string_view path);
    // Forgets the cached roots (tests that move the data folder).
    static void ResetRootsForTests();
};

}  // namespace QuarnCommon
