/*
 * Wraps std::filesystem and file streams in calls that check, create, clear, copy, list, hash and
 * write. Failures surface differently: the existence checks and WriteToFile answer false,
 * EnsureDirectoryExists also logs, while CopyDirectory and the hash functions may throw. Entries
 * are gathered before any is deleted or copied, so a directory does not change under its own
 * iterator, and several lists are sorted because iteration order is unspecified.
 */
#include "foundation_extras/utilities/IOUtility.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation_extras/patterns/DL.h"
#include "foundation_extras/utilities/CryptographyUtil.h"
#include "foundation_extras/utilities/PathUtility.h"

namespace fs = std::filesystem;

namespace QuarnCommon {

namespace {
void LogError(std::string text) {
    Quarn::detail::FacadePush(nullptr, Quarn::QuarnLogLevel::Error, Quarn::detail::kBlack, std::move(text));
}
bool IsHidden(const fs::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}
// The size test keeps a lone "/" from being emptied; "a//" becomes "a".
std::string TrimTrailingSlashes(std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}
}  // namespace

bool IOUtility::DirectoryExists(const std::string& dirPath) {
    std::error_code ec;
    return fs::is_directory(dirPath, ec);
}

bool IOUtility::FileExists(const std::string& filePath) {
    std::error_code ec;
    return fs::is_regular_file(filePath, ec);
}

bool IOUtility::PathExists(const std::string& path) { return FileExists(path) || DirectoryExists(path); }

bool IOUtility::EnsureDirectoryExists(const std::string& dir) {
    const std::string path = PathUtility::StandardisePath(std::string_view(dir));
    if (DirectoryExists(path)) return true;
    std::vector<std::string> segments;
    PathUtility::SplitPathSegments(path, segments);
    // One call creates the whole chain, so a single pass normally suffices; the repeats, at most
    // one per segment, cover a directory still absent after a call that reported no error.
    for (size_t attempt = 0; attempt < std::max<size_t>(segments.size(), 1) && !DirectoryExists(path); ++attempt) {
        std::error_code ec;
        if (fs::exists(path, ec)) {
            LogError("Could not create dir at path: " + path);
            return false;
        }
        fs::create_directories(path, ec);
        // An error does not count if the directory exists anyway, for instance because another
        // process made it in the meantime.
        if (ec && !DirectoryExists(path)) {
            // A file standing on one of the parents is named as the path in the way.
            LogError("Error creating dir: " + ec.message());
            break;
        }
    }
    return DirectoryExists(path);
}

void IOUtility::ClearDirectory(const std::string& dir) {
    if (!DirectoryExists(dir)) return;
    std::error_code ec;
    std::vector<fs::path> files, dirs;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        // A link to a directory goes with the files, so that only the link is removed and its
        // target keeps its contents.
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            dirs.push_back(e.path());
        } else {
            files.push_back(e.path());
        }
    }
    for (const auto& f : files) fs::remove(f, ec);
    for (const auto& d : dirs) fs::remove_all(d, ec);
}

// `deletedFileCount` is added to, not reset, so that the recursive calls share one total; the
// caller must set it beforehand.
void IOUtility::DeleteFiles(const std::string& directory, const std::vector<std::string>& masks, bool searchSubdirectories,
                            bool ignoreHidden, int& deletedFileCount) {
    std::error_code ec;
    if (!DirectoryExists(directory)) return;
    std::vector<fs::path> files, dirs;
    for (const auto& e : fs::directory_iterator(directory, ec)) {
        if (e.is_directory(ec)) {
            dirs.push_back(e.path());
        } else if (e.is_regular_file(ec)) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (const auto& f : files) {
        if (ignoreHidden && IsHidden(f)) continue;
        const std::string ext = f.extension().string();
        for (const auto& mask : masks) {
            // The mask must equal the extension, dot included and case kept: ".txt" matches
            // "a.txt", but "*.txt" and "txt" match nothing.
            if (ext == mask) {
                fs::remove(f, ec);
                ++deletedFileCount;
            }
        }
    }
    if (!searchSubdirectories) return;
    for (const auto& d : dirs) {
        if (ignoreHidden && IsHidden(d)) continue;
        DeleteFiles(d.string(), masks, true, ignoreHidden, deletedFileCount);
    }
}

bool IOUtility::CopyDirectory(const std::string& srcDirIn, const std::string& dstDirIn, bool removeCopiedFilesWhenFail,
                              bool overwriteExisting, const char* /*ignoreFileNamePattern: no effect*/) {
    std::vector<fs::path> written;
    auto rollback = [&] {
        std::error_code ec;
        for (const auto& p : written) fs::remove(p, ec);
    };
    try {
        const std::string srcDir = TrimTrailingSlashes(srcDirIn);
        const std::string dstDir = TrimTrailingSlashes(dstDirIn);
        bool ok = true;
        if (!DirectoryExists(srcDir)) {
            ok = false;
        } else if (!EnsureDirectoryExists(dstDir + "/")) {
            ok = false;
        } else {
            std::error_code ec;
            std::vector<fs::path> files, dirs;
            for (const auto& e : fs::directory_iterator(srcDir)) {
                if (e.is_directory(ec)) {
                    dirs.push_back(e.path());
                } else {
                    files.push_back(e.path());
                }
            }
            std::sort(files.begin(), files.end());
            std::sort(dirs.begin(), dirs.end());
            for (const auto& f : files) {
                const std::string name = f.filename().string();
                if (name.find(".manifest") != std::string::npos) continue;
                const fs::path dst = fs::path(dstDir) / name;
                // Checked file by file in sorted order, so the files before the first clash have
                // already been copied when the loop stops.
                if (!overwriteExisting && fs::exists(dst)) {
                    ok = false;
                    break;
                }
                fs::copy_file(f, dst, fs::copy_options::overwrite_existing);
                if (removeCopiedFilesWhenFail) written.push_back(dst);
            }
            for (size_t i = 0; ok && i < dirs.size(); ++i) {
                const std::string name = dirs[i].filename().string();
                ok = CopyDirectory(srcDir + "/" + name, dstDir + "/" + name, false, true);
            }
        }
        if (!ok) rollback();
        return ok;
    } catch (...) {
        // The listing and copy calls above throw on failure, so the cleanup has to run here before
        // the exception goes on to the caller.
        rollback();
        throw;
    }
}

// Scans greedily with one point of return: `star` is the last star met and `mark` the end of the
// run it covers. On a mismatch the run grows by one and matching resumes after the star. For
// "*.txt" on "a.txt.txt", the first ".txt" uses up the pattern at n = 5, so the run grows to
// "a.txt" and the second ".txt" then fits.
bool IOUtility::MatchWildcard(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Leftover stars may stand for nothing and were skipped; any other leftover is a mismatch, as
    // with "a*b" on "a", which stops at 'b'.
    return p == pattern.size();
}

std::optional<std::vector<std::string>> IOUtility::GetAllFilePathsInDirectory(const std::string& dir, std::string_view pattern,
                                                                              bool includeSubDir) {
    if (!DirectoryExists(dir)) return std::nullopt;
    std::vector<std::string> out;
    std::error_code ec;
    auto consider = [&](const fs::directory_entry& e) {
        // The pattern is matched against the file name alone, even in subdirectories; the returned
        // path uses forward slashes on every platform.
        if (e.is_regular_file(ec) && MatchWildcard(pattern, e.path().filename().string())) out.push_back(e.path().generic_string());
    };
    if (includeSubDir) {
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) consider(e);
    } else {
        for (const auto& e : fs::directory_iterator(dir, ec)) consider(e);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool IOUtility::IsIdenticalFiles(const std::string& filePathA, const std::string& filePathB) {
    // Compares digests, not bytes. An unreadable file throws, so two missing files are not
    // reported as identical.
    return GetMD5HashFromFile(filePathA) == GetMD5HashFromFile(filePathB);
}

std::string IOUtility::GetMD5HashFromFile(const std::string& fileName) {
    try {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) throw std::runtime_error("Could not open the file.");
        std::ostringstream ss;
        ss << in.rdbuf();
        // An empty file sets the failbit of `ss`, not of `in`, so it passes this test and is
        // hashed as zero bytes.
        if (in.bad()) throw std::runtime_error("Could not read the file.");
        return CryptographyUtil::ToHex(CryptographyUtil::MD5Bytes(ss.str()));
    } catch (const std::exception& e) {
        throw std::runtime_error("Could not compute md5 hash for file '" + fileName + ", Detail: " + e.what());
    }
}

bool IOUtility::WriteToFile(const std::string& content, const std::string& filePath, bool overwrite) {
    std::error_code ec;
    if (fs::exists(filePath, ec)) {
        if (!overwrite) return false;
        // Once removed, a link at this path is replaced by a new file instead of being written
        // through.
        fs::remove(filePath, ec);
    }
    std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << content;
    // Closing flushes the buffer, so a late write error such as a full disk still shows in the
    // state returned below.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace QuarnCommon
