// Checks, creation, clearing, copying and comparison of files and folders.
// File digests use a hasher of their own per call (safe from any thread).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QuarnCommon {

class IOUtility {
public:
    static bool DirectoryExists(const std::string& dirPath);
    static bool FileExists(const std::string& filePath);
    static bool PathExists(const std::string& path);
    // True when the folder exists at the end; a file in the way is logged
    // ("Could not create dir at path: ...") and answers false. Never throws.
    static bool EnsureDirectoryExists(const std::string& dir);
    // Deletes everything inside the folder; the folder stays.
    static void ClearDirectory(const std::string& dir);
    // Deletes files whose extension (with the dot, exact case) equals a mask,
    // once per equal mask (and counts each); hidden entries (names starting
    // with ".") are skipped when asked.
    static void DeleteFiles(const std::string& directory, const std::vector<std::string>& masks, bool searchSubdirectories,
                            bool ignoreHidden, int& deletedFileCount);
    // Copies the folder's files (not ".manifest" ones) and subfolders. False
    // for a missing source or a refused overwrite; with
    // removeCopiedFilesWhenFail the top-level files written are deleted then.
    static bool CopyDirectory(const std::string& srcDir, const std::string& dstDir, bool removeCopiedFilesWhenFail = false,
                              bool overwriteExisting = true, const char* ignoreFileNamePattern = nullptr);
    // Nothing when the folder does not exist; paths sorted.
    static std::optional<std::vector<std::string>> GetAllFilePathsInDirectory(const std::string& dir,
                                                                             std::string_view pattern = "*",
                                                                             bool includeSubDir = true);
    static bool IsIdenticalFiles(const std::string& filePathA, const std::string& filePathB);
    // 32 lower-case hexadecimal digits; any failure throws std::runtime_error
    // "Could not compute md5 hash for file '<name>, Detail: <why>".
    static std::string GetMD5HashFromFile(const std::string& fileName);
    // False when the file exists and may not be overwritten, or the write fails.
    static bool WriteToFile(const std::string& content, const std::string& filePath, bool overwrite);
    // Wildcard match of a file name with * and ?.
    static bool MatchWildcard(std::string_view pattern, std::string_view name);
};

}  // namespace QuarnCommon
