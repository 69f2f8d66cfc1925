/*
 * Handles paths as text and does not check that they exist. Most methods first pass their input
 * through StandardisePath, so the later searches need to look for '/' only. CombinePaths builds on
 * SplitPathSegments, and GetRelativePath resolves both of its paths through MergeRelativePath
 * before comparing them. The asset and project roots are computed on first use and cached under
 * one mutex, and the full-path conversions rest on them.
 */
#include "foundation_extras/utilities/PathUtility.h"

#include <mutex>

#include "engine/assets/Assets.h"
#include "foundation/Singleton.h"
#include "foundation_extras/collections/CollectionErrors.h"
#include "foundation_extras/utilities/StringUtility.h"

namespace QuarnCommon {

namespace {
// `from` must not be empty, or the search would match at every position without end. Skipping past
// `to` keeps inserted text from being matched again.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}
std::string TrimLeadingSlashes(std::string s) {
    size_t i = 0;
    while (i < s.size() && s[i] == '/') ++i;
    return s.substr(i);
}
// Whether `path` is `root` or lies below it.
bool IsUnder(std::string_view path, std::string_view root) {
    if (path.substr(0, root.size()) != root) return false;
    // The character after the root decides: with root "/a/b", "/a/b/c" is inside and "/a/bc" is
    // not. The size test comes first so that the index stays within the path.
    return path.size() == root.size() || path[root.size()] == '/' || (!root.empty() && root.back() == '/');
}

std::mutex& RootMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& AssetRoot() {
    static std::optional<std::string> r;
    return r;
}
std::optional<std::string>& ProjectRoot() {
    static std::optional<std::string> r;
    return r;
}
}  // namespace

std::string PathUtility::StandardisePath(const char* path, bool removeTrailingSlash) {
    // The check must precede the conversion, since building a string_view from a null pointer is
    // undefined.
    if (!path) throw ArgumentNullException("path");
    return StandardisePath(std::string_view(path), removeTrailingSlash);
}

std::string PathUtility::StandardisePath(std::string_view path, bool removeTrailingSlash) {
    std::string s(path);
    for (char& c : s)
        if (c == '\\') c = '/';
    // All trailing slashes go, not just one, so "a//" becomes "a" and "/" becomes empty.
    if (removeTrailingSlash && !path.empty() && (path.back() == '/' || path.back() == '\\')) {
        while (!s.empty() && s.back() == '/') s.pop_back();
    }
    return s;
}

// Appends to `result` without clearing it, which lets CombinePaths gather the segments of several
// paths in one list.
void PathUtility::SplitPathSegments(std::string_view path, std::vector<std::string>& result) {
    if (path.empty()) return;
    std::string s = StandardisePath(path);
    ReplaceAll(s, "///", "|||");
    ReplaceAll(s, "//", "^^");
    size_t start = 0;
    while (start <= s.size()) {
        size_t pos = s.find('/', start);
        std::string piece = s.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!piece.empty()) {
            ReplaceAll(piece, "|||", "///");
            ReplaceAll(piece, "^^", "//");
            result.push_back(std::move(piece));
        }
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
}

std::optional<std::string> PathUtility::CombinePaths(const std::vector<std::string_view>& paths) {
    std::string prefix;
    if (!paths.empty()) {
        const std::string first = StandardisePath(paths[0]);
        size_t i = 0;
        while (i < first.size() && first[i] == '/') ++i;
        // Splitting drops a single leading slash as an empty piece, so it is remembered here to
        // keep an absolute path absolute.
        prefix = first.substr(0, i);
    }
    std::vector<std::string> segs;
    for (std::string_view p : paths)
        if (!p.empty()) SplitPathSegments(p, segs);
    for (size_t k = 0; k < segs.size();) {
        if (segs[k] == "..") {
            if (k == 0) return std::nullopt;
            // Removes the ".." together with the segment before it, then steps back to the element
            // that moved into the gap. For a, b, .., c this happens at k = 2 and leaves a, c with
            // k = 1.
            segs.erase(segs.begin() + static_cast<long>(k) - 1, segs.begin() + static_cast<long>(k) + 1);
            --k;
        } else {
            ++k;
        }
    }
    // A first segment that carries its own leading slashes (a kept "//")
    // already is the prefix.
    if (!segs.empty() && !segs[0].empty() && segs[0][0] == '/') prefix.clear();
    std::string out = prefix;
    for (size_t k = 0; k < segs.size(); ++k) {
        out += segs[k];
        const bool endsDouble = segs[k].size() >= 2 && segs[k].compare(segs[k].size() - 2, 2, "//") == 0;
        if (k + 1 < segs.size() && !endsDouble) out += '/';
    }
    return out;
}

std::string PathUtility::MergeRelativePath(std::string_view path) {
    if (path.find("../") == std::string_view::npos && path.find("./") == std::string_view::npos) return std::string(path);
    // The leading "." is a segment that one ".." can consume: "../b" becomes "b" and "a/../b"
    // becomes "./b", while "../../b" climbs too far and yields an empty text.
    return CombinePaths(std::string_view("."), path).value_or(std::string());
}

std::string PathUtility::GetDirectoryPath(std::string_view path) {
    std::string s = path.find('\\') != std::string_view::npos ? StandardisePath(path) : std::string(path);
    const size_t i = s.rfind('/');
    // A text without a slash is returned whole, and so is one ending in a slash, which already
    // counts as a folder.
    if (i == std::string::npos) return s;
    if (i == 0) return "/";
    if (i == s.size() - 1) return s;
    return s.substr(0, i);
}

bool PathUtility::IsRelativePath(std::string_view path) { return StandardisePath(path).rfind("../", 0) == 0; }

std::string PathUtility::GetRelativePath(const char* path, const char* basePath, bool keepFileName) {
    if (!path) throw ArgumentNullException("path");
    if (!basePath) throw ArgumentNullException("basePath");
    return GetRelativePath(std::string_view(path), std::string_view(basePath), keepFileName);
}

std::string PathUtility::GetRelativePath(std::string_view path, std::string_view basePath, bool keepFileName) {
    std::string target = StandardisePath(path);
    std::string base = StandardisePath(basePath, true) + "/";
    if (!keepFileName) target = GetDirectoryPath(target);
    target = MergeRelativePath(target);
    base = MergeRelativePath(base);
    const int k = StringUtility::LastIndexOfSamePart(std::string_view(target), std::string_view(base));
    if (k < 0) return target;
    // Backs up from the matching index to a separator, so that a partly equal name is not taken as
    // a shared folder.
    const size_t s = target.rfind('/', static_cast<size_t>(k));
    if (s == std::string::npos) return target;
    if (s == target.size() - 1) return "";
    const size_t e = base.rfind('/');
    std::string out;
    // Each separator left in base is one folder to climb. With target "a/b/f", base "a/c/" and k =
    // 1, s is 1 and one "../" is added, giving "../b/f".
    for (size_t i = s + 1; e != std::string::npos && i <= e; ++i)
        if (base[i] == '/') out += "../";
    // MergeRelativePath drops the final slash when it rebuilds a path, so the last folder of base
    // is counted here instead.
    if (e != base.size() - 1) out += "../";
    out += target.substr(s + 1);
    return out;
}

bool PathUtility::IsStartWithNumber(std::string_view folder) {
    return folder.size() >= 2 && folder[0] >= '0' && folder[0] <= '9';
}

const std::string& PathUtility::AssetRootPath() {
    std::lock_guard lock(RootMutex());
    if (!AssetRoot()) AssetRoot() = StandardisePath(engine::Assets::Root().generic_string(), true);
    return *AssetRoot();
}

const std::string& PathUtility::ProjectRootPath() {
    // Must run before the lock is taken: AssetRootPath locks the same non-recursive mutex and
    // would deadlock inside it.
    const std::string asset = AssetRootPath();
    std::lock_guard lock(RootMutex());
    if (!ProjectRoot()) {
        const size_t i = asset.rfind('/');
        ProjectRoot() = i == std::string::npos ? std::string() : asset.substr(0, i);
    }
    return *ProjectRoot();
}

void PathUtility::InternalInitializeOnLoad() {
    AssetRootPath();
    ProjectRootPath();
}

// Destroys the cached strings, so references obtained earlier from the root getters must not be
// used afterwards.
void PathUtility::ResetRootsForTests() {
    std::lock_guard lock(RootMutex());
    AssetRoot().reset();
    ProjectRoot().reset();
}

std::string PathUtility::AssetPathToFullPath(std::string_view assetPath) {
    return ProjectRootPath() + "/" + TrimLeadingSlashes(StandardisePath(assetPath));
}

std::string PathUtility::FullPathToAssetPath(std::string_view fullPath) {
    const std::string s = StandardisePath(fullPath);
    const std::string& root = ProjectRootPath();
    // The comparison is case-sensitive. The root itself passes and yields an empty asset path.
    if (!IsUnder(s, root)) throw ArgumentException("Not a valid full path: " + s, "fullPath");
    return TrimLeadingSlashes(s.substr(root.size()));
}

bool PathUtility::IsAssetPath(std::string_view path) { return IsUnder(StandardisePath(path), AssetRootPath()); }

}  // namespace QuarnCommon
