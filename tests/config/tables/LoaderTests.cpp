// Loading from the group's folder: folder choice, files on disk, and the
// errors a broken folder gives.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include <unistd.h>

#include "TestSupport.h"
#include "config/tables/TableLoading.h"

namespace {

namespace fs = std::filesystem;
using cfg::ConfigLogLevel;
using cfgtest::LogCapture;
using nlohmann::json;

TEST(TableFolder, ComesFromTheSavedUserGroup) {
    // Only groups 1 and 3 have a folder of their own. Any other number here, including a negative
    // one, falls back to Tables.
    const std::pair<int, const char*> cases[] = {
        {0, "Tables"}, {1, "Tables01"}, {2, "Tables"}, {3, "Tables02"}, {4, "Tables"}, {7, "Tables"}, {-1, "Tables"},
    };
    for (const auto& [group, folder] : cases) EXPECT_EQ(cfg::TableUtil::FolderForUserGroup(group), folder) << group;
}

// Gives each test its own empty directory under the system's temporary folder and removes it
// afterwards. Tests write sample tables into subfolders of root and then spoil single files before
// loading.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart, and the counter
        // keeps the tests within one process apart.
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("cfg_tables_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(root);
    }
    // Runs after a failed ASSERT too, so a broken test leaves no directory behind.
    void TearDown() override { fs::remove_all(root); }

    // Writes every sample table into `root/folder`.
    void WriteSamples(const std::string& folder, int rows = 2) {
        // Succeeds when the folder already exists, so a test can call WriteSamples again to
        // restore changed or removed tables. Additional files in the folder are left alone.
        fs::create_directories(root / folder);
        for (const auto& [file, text] : cfg::schema::SampleTexts(rows)) Write(folder, file, text);
    }
    void Write(const std::string& folder, const std::string& file, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete before a load reads it. Any earlier content is replaced.
        std::ofstream(root / folder / (file + ".json"), std::ios::binary) << text;
    }

    fs::path root;
};

TEST_F(FolderTest, LoadsTheFolderOfTheGroup) {
    // The different row counts show which folder was read: one row means Tables and three mean
    // Tables01.
    WriteSamples("Tables", 1);
    WriteSamples("Tables01", 3);
    LogCapture log;
    const auto r = cfg::LoadTablesFromFolder(root, 1);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.tables->TblItem.DataList().size(), 3u);
    EXPECT_EQ(log.Count(ConfigLogLevel::Info, "load table path:::Tables01"), 1);

    // Group 2 has no folder of its own, so it gets the single row of Tables.
    const auto r2 = cfg::LoadTablesFromFolder(root, 2);
    ASSERT_TRUE(r2.Ok()) << r2.error;
    EXPECT_EQ(r2.tables->TblItem.DataList().size(), 1u);
}

// A table the folder lacks stops the load, naming the file: the game
// reads every table (an empty item table would reach the main menu and fail
// far from its cause).
TEST_F(FolderTest, AMissingFileStopsTheLoadNamingIt) {
    // One ordinary and one one-row table: loading from a folder refuses both. The Tables
    // constructor by itself would go on with an empty item table.
    for (const char* missing : {"tbl_tblitem", "tbl_tblglobal"}) {
        SCOPED_TRACE(missing);
        // Also puts back the file that the previous pass removed, so exactly one file is missing
        // each time.
        WriteSamples("Tables");
        fs::remove(root / "Tables" / (std::string(missing) + ".json"));
        LogCapture log;
        const auto r = cfg::LoadTablesFromFolder(root, 0);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.file, missing);
        EXPECT_NE(r.error.find(std::string("配置不存在：") + missing), std::string::npos) << r.error;
        EXPECT_EQ(log.Count(ConfigLogLevel::Error, std::string("配置不存在：") + missing), 1);
    }
}

// Values the schema takes but the game cannot: an enumeration number no
// member has (a flag set: a bit no member has), designer timings and counts
// out of their range. Each stops the load naming the file, the row (from 1)
// and the field; sample values inside the ranges load.
TEST_F(FolderTest, ValuesOutOfTheirRangeStopTheLoadNamingFileRowAndField) {
    struct Case {
        const char* file;
        const char* field;
        json value;
        const char* said;
    };
    // Each value has the right JSON kind, so only the range check can refuse it. The tag 1 << 10 |
    // 1 << 9 is 1536, two bits set at once, and the refusal is for a bit that no member has. In
    // ZumaNumberList the 3 is fine and only the 5000 is out of range.
    const Case cases[] = {
        {"tbl_tblitem", "itemType", 999, "999 names no member of E_ItemType"},
        {"tbl_tblitem", "itemType", -1, "-1 names no member of E_ItemType"},
        {"tbl_tblunit", "tag", 1 << 10 | 1 << 9, "names no member of E_TagType"},
        {"tbl_tblwave", "Interval", -1e9, "seconds is outside 0 .. 3600"},
        {"tbl_tblgroup", "Number", 2000000000, "2000000000 is outside 0 .. 1000"},
        {"tbl_tblgroup", "Interval", -1, "seconds is outside 0 .. 3600"},
        {"tbl_tblgroup", "Delay", 1e7, "seconds is outside 0 .. 3600"},
        {"tbl_tblgroup", "ZumaNumberList", json::array({3, 5000}), "5000 is outside 0 .. 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.field);
        WriteSamples("Tables", 3);
        json rows = json::parse(cfg::schema::SampleTexts(3).at(c.file));
        // Changes the middle one of three rows, so the index 1 in the result and the row 2 in the
        // text both differ from the first and the last row.
        rows[1][c.field] = c.value;
        Write("Tables", c.file, rows.dump());
        LogCapture log;
        const auto r = cfg::LoadTablesFromFolder(root, 0);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.row, 1);
        // Compares only the start of the path, which leaves room for a list position after the
        // field name, as an error inside ZumaNumberList may carry.
        EXPECT_EQ(r.field.substr(0, std::string(c.field).size()), c.field);
        EXPECT_NE(r.error.find(std::string(c.file) + ": row 2, field \"" + c.field), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
    }
    // Overwrites the last broken file, then shows that the unchanged samples pass the same range
    // checks. Without this, a check that refused everything would also satisfy the loop.
    WriteSamples("Tables", 3);
    const auto fine = cfg::LoadTablesFromFolder(root, 0);
    EXPECT_TRUE(fine.Ok()) << fine.error;
}

TEST_F(FolderTest, BrokenFilesAreReportedWithFileRowAndField) {
    struct Case {
        const char* file;
        const char* text;
        int row;
        const char* field;
    };
    // Covers different stages of reading: a repeated member, a wrong JSON kind, an id used by two
    // rows (reported at the second), text that ends early, and a number too large for a 32-bit
    // int. The cut-off text stops after the comma, where row 1 would begin, so the row is 1 and
    // the field is empty.
    const Case cases[] = {
        {"tbl_tblaudio", R"([{"id": "a", "bgm": false, "resPath": "x"}, {"id": "b", "bgm": false, "bgm": true, "resPath": "y"}])", 1, "bgm"},
        {"tbl_tblaudio", R"([{"id": "a", "bgm": false, "resPath": 3}])", 0, "resPath"},
        {"tbl_tblaudio", R"([{"id": "a", "bgm": false, "resPath": "x"}, {"id": "a", "bgm": true, "resPath": "y"}])", 1, "id"},
        {"tbl_tblaudio", R"([{"id": "a", "bgm": false, "resPath": "x"},)", 1, ""},
        {"tbl_tblpass", R"([{"id": 1e12}])", 0, "id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteSamples("Tables");
        Write("Tables", c.file, c.text);
        LogCapture log;
        const auto r = cfg::LoadTablesFromFolder(root, 0);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(r.field, c.field);
        ASSERT_FALSE(log.lines.empty());
        // The error has to be the last line logged; lines before it, such as the folder message,
        // are allowed.
        EXPECT_EQ(log.lines.back().first, ConfigLogLevel::Error);
        EXPECT_NE(log.lines.back().second.find(c.file), std::string::npos);
    }
}

TEST_F(FolderTest, MissingFolderFailsWithoutTables) {
    LogCapture log;
    // Group 3 maps to Tables02, and the fixture creates nothing but root, so the folder itself is
    // absent rather than a file in it.
    const auto r = cfg::LoadTablesFromFolder(root, 3);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.error, "Game load failed:" + (root / "Tables02").string());
    EXPECT_EQ(log.Count(ConfigLogLevel::Error, r.error), 1);
}

TEST_F(FolderTest, TextsOfAFolderLoadLikeTheFolder) {
    WriteSamples("Tables", 2);
    // The content is not JSON and the call still succeeds, so ReadTableFolder returns texts
    // without parsing them.
    Write("Tables", "notes", "not json");  // only .json files are tables
    std::ofstream(root / "Tables" / "notes.txt") << "x";
    const auto texts = cfg::ReadTableFolder(root / "Tables");
    ASSERT_TRUE(texts.has_value());
    // The 60 tables plus notes.json; notes.txt is not picked up.
    EXPECT_EQ(texts->size(), 61u);
    EXPECT_FALSE(cfg::ReadTableFolder(root / "nope").has_value());

    auto copy = *texts;
    // The keys are file names without .json. Removing this one leaves exactly the 60 table texts.
    copy.erase("notes");
    LogCapture log;
    const auto r = cfg::LoadTablesFromTexts(copy);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.tables->TblTalentTree.DataList().size(), 2u);
    // Loading from texts logs nothing on success, not even the folder line that
    // LoadTablesFromFolder writes. The same capture is still empty when the second load starts, so
    // the count of 1 below belongs to that load.
    EXPECT_TRUE(log.lines.empty());

    copy.erase("tbl_tblvfx");
    const auto r2 = cfg::LoadTablesFromTexts(copy);
    EXPECT_FALSE(r2.Ok());
    EXPECT_EQ(r2.file, "tbl_tblvfx");
    EXPECT_EQ(log.Count(ConfigLogLevel::Error, "配置不存在：tbl_tblvfx"), 1);
}

// The shipped tables, once they exist, load without a schema error.
TEST(ShippedData, LoadsWhenPresent) {
    const fs::path data = GAME_DATA_DIR;
    if (!fs::is_directory(data / "Tables")) GTEST_SKIP() << "no data/Tables yet";
    // These groups map to three different folders, so every folder name that FolderForUserGroup is
    // known to give here is visited once.
    for (int group : {0, 1, 3}) {
        if (!fs::is_directory(data / cfg::TableUtil::FolderForUserGroup(group))) continue;
        LogCapture log;
        const auto r = cfg::LoadTablesFromFolder(data, group);
        EXPECT_TRUE(r.Ok()) << r.error;
        // Looks at errors only, since a good load writes an information line with the folder name.
        for (const auto& [level, text] : log.lines)
            EXPECT_NE(level, ConfigLogLevel::Error) << "group " << group << ": " << text;
    }
}

}  // namespace
