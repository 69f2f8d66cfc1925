// The text lists the table folders are read through: a list names a folder
// of the data folder, never one outside it.
#include "UpperFixture.h"

#include "framework/loading/TextAssetList.h"

namespace {

class TextAssetListTest : public UpperFixture {};

TEST_F(TextAssetListTest, FolderInsideTheDataFolderIsRead) {
    engine::Assets::SetRoot(Temp() / "data");
    WriteFile("data/Tables/tbl_b.json", "[2]");
    WriteFile("data/Tables/tbl_a.json", "[1]");
    WriteFile("data/Tables/notes.txt", "not a table");
    WriteFile("data/Tables.textlist.json", R"({"folder": "Tables"})");
    std::string error;
    auto list = engine::Assets::LoadNow<TextAssetList>("Tables", &error);
    ASSERT_NE(list, nullptr) << error;
    ASSERT_EQ(list->list.size(), 2u);
    EXPECT_EQ(list->list[0].name, "tbl_a");
    EXPECT_EQ(list->list[0].text, "[1]");
    EXPECT_EQ(list->list[1].name, "tbl_b");
}

// An absolute folder, or one that climbs out, is refused as asset addresses
// are: nothing outside the data folder is read.
TEST_F(TextAssetListTest, FolderOutsideTheDataFolderIsRefused) {
    engine::Assets::SetRoot(Temp() / "data");
    WriteFile("data/Tables/tbl_a.json", "[1]");
    WriteFile("outside/tbl_secret.json", R"(["read from outside"])");
    const std::string outside = (Temp() / "outside").string();
    struct Case {
        std::string folder;
        std::string message;
    };
    const Case cases[] = {
        {"\"" + outside + "\"", "(\"" + outside + "\") leaves the data folder"},
        {"\"../outside\"", "(\"../outside\") leaves the data folder"},
        {"\"Tables/../../outside\"", "leaves the data folder"},
        {"\"\"", "(\"\") leaves the data folder"},
        {"5", "field \"folder\" must be a folder name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        engine::Assets::ClearCache();
        WriteFile("data/List.textlist.json", "{\"folder\": " + c.folder + "}");
        std::string error;
        auto list = engine::Assets::LoadNow<TextAssetList>("List", &error);
        EXPECT_EQ(list, nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("List.textlist.json"), std::string::npos) << "names the list file: " << error;
    }
}

}  // namespace
