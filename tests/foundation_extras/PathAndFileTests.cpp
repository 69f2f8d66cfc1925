// Path texts (standardising, segments, joins, relative paths, project
// roots) and file-system helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "engine/assets/Assets.h"
#include "foundation_extras/collections/CollectionErrors.h"
#include "foundation_extras/utilities/IOUtility.h"
#include "foundation_extras/utilities/PathUtility.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace QuarnCommon;
namespace fs = std::filesystem;

namespace {

// SplitPathSegments fills a list owned by the caller. A new one for each call keeps segments of
// different paths apart.
std::vector<std::string> Segments(std::string_view p) {
    std::vector<std::string> out;
    PathUtility::SplitPathSegments(p, out);
    return out;
}

TEST(PathUtilityTest, StandardiseAndSplit) {
    // The trailing separator is dropped only when the flag is set, while backslashes become
    // slashes either way.
    EXPECT_EQ(PathUtility::StandardisePath("a\\b\\", true), "a/b");
    EXPECT_EQ(PathUtility::StandardisePath("a\\b\\"), "a/b/");
    EXPECT_THROW(PathUtility::StandardisePath(static_cast<const char*>(nullptr)), ArgumentNullException);
    EXPECT_EQ(Segments("s://x/y"), (std::vector<std::string>{"s://x", "y"}));
    EXPECT_EQ(Segments("a\\b//c/d"), (std::vector<std::string>{"a", "b//c", "d"}));
    EXPECT_EQ(Segments("/a/b/"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Segments("f:///x"), (std::vector<std::string>{"f:///x"}));
    EXPECT_TRUE(Segments("").empty());
}

TEST(PathUtilityTest, JoinsResolveParents) {
    struct Case {
        std::vector<std::string_view> parts;
        std::optional<std::string> want;
    };
    // A ".." removes the segment before it, so "a/b/c" with "../../d" leaves "a/d". If there is
    // nothing to remove, the join has no result. Empty parts are skipped and "." is kept as
    // written.
    const std::vector<Case> cases = {
        {{"/a/b", "../c"}, "/a/c"},
        {{"..", "a"}, std::nullopt},
        {{"a//", "b"}, "a//b"},
        {{"a", "./b", "c"}, "a/./b/c"},
        {{"//server/share", "x"}, "//server/share/x"},  // one leading "//", not doubled
        {{"//server", "../x"}, "//x"},
        {{"", "a", "", "b"}, "a/b"},
        {{"a/b/c", "../../d"}, "a/d"},
    };
    for (const auto& c : cases) EXPECT_EQ(PathUtility::CombinePaths(c.parts), c.want) << c.parts[0];
    // The rules differ from joining: a resolved parent leaves "./" behind, a leading ".."
    // vanishes, and "./a" gains a second dot segment.
    EXPECT_EQ(PathUtility::MergeRelativePath("a/../b"), "./b");
    EXPECT_EQ(PathUtility::MergeRelativePath("../x"), "x");
    EXPECT_EQ(PathUtility::MergeRelativePath("./a"), "././a");
    EXPECT_EQ(PathUtility::MergeRelativePath("a/b"), "a/b");
}

TEST(PathUtilityTest, DirectoriesAndRelativePaths) {
    // Text without a slash comes back unchanged, a file under the root gives "/", and a path
    // ending in a slash already counts as a directory.
    EXPECT_EQ(PathUtility::GetDirectoryPath("file"), "file");
    EXPECT_EQ(PathUtility::GetDirectoryPath("/file"), "/");
    EXPECT_EQ(PathUtility::GetDirectoryPath("a/b/"), "a/b/");
    EXPECT_EQ(PathUtility::GetDirectoryPath("a\\b\\c"), "a/b");
    EXPECT_TRUE(PathUtility::IsRelativePath("..\\x"));
    // A leading "./" does not make a path relative here, while a leading ".." does.
    EXPECT_FALSE(PathUtility::IsRelativePath("./x"));
    struct Case {
        const char *path, *base;
        bool keep;
        const char* want;
    };
    // Each base segment after the shared start costs one "..": from "p/s/t" to "p/q/r" only "p" is
    // shared, giving "../../q/r". With keep false the last path segment is dropped first, so
    // "a/b/c.txt" acts like "a/b". Equal paths still climb one level, and paths sharing nothing
    // come back unchanged.
    for (Case c : {Case{"a/b/c.txt", "a/d", true, "../b/c.txt"}, Case{"a/b", "a/b", true, "../b"},
                   Case{"x/y", "z", true, "x/y"}, Case{"a/b/c.txt", "a/b", false, "../b"},
                   Case{"a/b/c/d.txt", "a/b/", true, "c/d.txt"}, Case{"p/q/r", "p/s/t", true, "../../q/r"}}) {
        EXPECT_EQ(PathUtility::GetRelativePath(c.path, c.base, c.keep), c.want) << c.path << " vs " << c.base;
    }
    EXPECT_THROW(PathUtility::GetRelativePath(static_cast<const char*>(nullptr), "b"), ArgumentNullException);
    // A lone digit is not enough: something has to follow it.
    EXPECT_FALSE(PathUtility::IsStartWithNumber("7"));
    EXPECT_TRUE(PathUtility::IsStartWithNumber("7a"));
    EXPECT_FALSE(PathUtility::IsStartWithNumber("a7"));
}

class ProjectPathTest : public ::testing::Test {
protected:
    // Swaps the process-wide asset root for a made-up one. The derived roots are reset after
    // SetRoot so that they are worked out from the new value.
    void SetUp() override {
        old = engine::Assets::Root();
        engine::Assets::SetRoot("/proj/game/data");
        PathUtility::ResetRootsForTests();
    }
    // Puts back the earlier root and resets again, so later tests do not see the made-up paths.
    void TearDown() override {
        engine::Assets::SetRoot(old);
        PathUtility::ResetRootsForTests();
    }
    fs::path old;
};

TEST_F(ProjectPathTest, FullAndProjectPaths) {
    EXPECT_EQ(PathUtility::AssetRootPath(), "/proj/game/data");
    // The project root is the parent of the asset root, which is why asset paths begin with
    // "data". Extra leading slashes are ignored when going back to a full path.
    EXPECT_EQ(PathUtility::ProjectRootPath(), "/proj/game");
    EXPECT_EQ(PathUtility::AssetPathToFullPath("//data/x.json"), "/proj/game/data/x.json");
    EXPECT_EQ(PathUtility::FullPathToAssetPath("/proj/game/data/x.json"), "data/x.json");
    EXPECT_TRUE(PathUtility::IsAssetPath("/proj/game/data/a"));
    EXPECT_FALSE(PathUtility::IsAssetPath("/proj/game/database/a"));  // a sibling, not inside
    // "/proj/gameplay" begins with the same letters as the project root, so a plain text prefix
    // check would wrongly accept it. The match has to end at a segment boundary.
    try {
        PathUtility::FullPathToAssetPath("/proj/gameplay/x");
        // Reached only if the call above did not throw.
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Not a valid full path: /proj/gameplay/x");
        EXPECT_EQ(e.ParamName, "fullPath");
    }
}

class IOUtilityTest : public foundation_test::LoggerFixture {
protected:
    void SetUp() override {
        LoggerFixture::SetUp();
        // The process id and test name keep runs in parallel from sharing a directory. Whatever an
        // earlier run left under the same name is removed before the directory is created.
        root = fs::temp_directory_path() / ("ioutility_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        fs::remove_all(root);
        LoggerFixture::TearDown();
    }
    // Creates missing parents, since a stream cannot. The temporary stream closes at the end of
    // its statement, so the text is on disk before the next call reads it.
    void Write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    fs::path root;
};

TEST_F(IOUtilityTest, EnsureDirectoryRefusesAFileInTheWay) {
    EXPECT_TRUE(IOUtility::EnsureDirectoryExists((root / "a/b/c").string()));
    EXPECT_TRUE(IOUtility::DirectoryExists((root / "a/b/c").string()));
    Write(root / "f", "x");
    // A file blocks the path both as the target itself and as a parent. Both calls report false
    // instead of throwing, and between them they log the two messages checked below.
    EXPECT_FALSE(IOUtility::EnsureDirectoryExists((root / "f").string()));
    EXPECT_FALSE(IOUtility::EnsureDirectoryExists((root / "f/sub").string()));
    Flush();
    EXPECT_TRUE(console.Contains("Could not create dir at path: " + (root / "f").generic_string()));
    EXPECT_TRUE(console.Contains("Error creating dir: "));
}

TEST_F(IOUtilityTest, DeleteFilesByExtensionMasks) {
    Write(root / "a.tmp", "1");
    Write(root / "b.TMP", "1");
    Write(root / ".hidden.tmp", "1");
    Write(root / "sub/c.tmp", "1");
    Write(root / ".hid/d.tmp", "1");
    int count = 0;
    // Extensions match by case, so "b.TMP" stays. Names starting with a dot are skipped, and a
    // hidden directory protects everything below it.
    IOUtility::DeleteFiles(root.string(), {".tmp", ".tmp"}, true, true, count);
    EXPECT_EQ(count, 4);  // a and c, each counted twice
    EXPECT_FALSE(fs::exists(root / "a.tmp"));
    EXPECT_FALSE(fs::exists(root / "sub/c.tmp"));
    EXPECT_TRUE(fs::exists(root / "b.TMP"));
    EXPECT_TRUE(fs::exists(root / ".hidden.tmp"));
    EXPECT_TRUE(fs::exists(root / ".hid/d.tmp"));
}

TEST_F(IOUtilityTest, CopyDirectoryAndRollback) {
    Write(root / "src/a.txt", "a");
    Write(root / "src/x.manifest", "m");
    Write(root / "src/sub/b.txt", "b");
    // The source may end with a slash. Manifest files are left behind while everything else,
    // subdirectories included, is copied.
    EXPECT_TRUE(IOUtility::CopyDirectory((root / "src/").string(), (root / "dst").string()));
    EXPECT_TRUE(fs::exists(root / "dst/a.txt"));
    EXPECT_TRUE(fs::exists(root / "dst/sub/b.txt"));
    EXPECT_FALSE(fs::exists(root / "dst/x.manifest"));
    EXPECT_TRUE(IOUtility::IsIdenticalFiles((root / "src/a.txt").string(), (root / "dst/a.txt").string()));
    EXPECT_FALSE(IOUtility::CopyDirectory((root / "missing").string(), (root / "dst2").string()));

    // z.txt already exists in the target and this call may not overwrite it, so the copy fails as
    // a whole. New files must be gone afterwards, while the old z.txt stays.
    Write(root / "src2/a.txt", "new");
    Write(root / "src2/z.txt", "z");
    Write(root / "dst3/z.txt", "old");
    EXPECT_FALSE(IOUtility::CopyDirectory((root / "src2").string(), (root / "dst3").string(), true, false));
    EXPECT_FALSE(fs::exists(root / "dst3/a.txt"));  // rolled back
    EXPECT_TRUE(fs::exists(root / "dst3/z.txt"));

    // The mask applies in subdirectories too: a.txt and sub/b.txt match, x.manifest does not.
    // Passing false stays in the top directory and finds one file.
    auto all = IOUtility::GetAllFilePathsInDirectory((root / "src").string(), "*.txt");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 2u);
    EXPECT_EQ(IOUtility::GetAllFilePathsInDirectory((root / "src").string(), "*.txt", false)->size(), 1u);
    // A missing directory gives no list at all, which callers can tell apart from an empty one.
    EXPECT_EQ(IOUtility::GetAllFilePathsInDirectory((root / "nope").string()), std::nullopt);
    // Removes the contents but keeps the directory itself, which is_empty needs.
    IOUtility::ClearDirectory((root / "dst").string());
    EXPECT_TRUE(fs::is_empty(root / "dst"));
}

TEST_F(IOUtilityTest, DigestsAndWrites) {
    Write(root / "abc", "abc");
    // The published MD5 test value for "abc", so this checks the bytes read as well as the
    // lowercase hex form.
    EXPECT_EQ(IOUtility::GetMD5HashFromFile((root / "abc").string()), "900150983cd24fb0d6963f7d28e17f72");
    try {
        IOUtility::GetMD5HashFromFile((root / "none").string());
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // rfind from position 0 tests only the start of the message, because the detail after it
        // comes from the system and can vary.
        EXPECT_EQ(std::string(e.what()).rfind("Could not compute md5 hash for file '" + (root / "none").string() + ", Detail: ", 0),
                  0u);
    }
    const std::string f = (root / "w.txt").string();
    // With the flag false an existing file is left alone and the call reports false. This
    // character takes three bytes in UTF-8, as does "two", so a size of 3 after the last write
    // shows replacement and not appending.
    EXPECT_TRUE(IOUtility::WriteToFile("一", f, false));
    EXPECT_FALSE(IOUtility::WriteToFile("two", f, false));
    EXPECT_EQ(fs::file_size(f), 3u);  // UTF-8, no byte-order mark
    EXPECT_TRUE(IOUtility::WriteToFile("two", f, true));
    EXPECT_EQ(fs::file_size(f), 3u);
    // Missing parent directories are not created, so the write fails.
    EXPECT_FALSE(IOUtility::WriteToFile("x", (root / "no/dir/f").string(), true));
    // "?" stands for one character and "*" for any run. The pattern must cover the whole text, so
    // the trailing ".bak" defeats "*.txt".
    EXPECT_TRUE(IOUtility::MatchWildcard("a?c*", "abcdef"));
    EXPECT_FALSE(IOUtility::MatchWildcard("*.txt", "a.txt.bak"));
}

}  // namespace
