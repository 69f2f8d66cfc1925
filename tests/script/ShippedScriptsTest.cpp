// The shipped scripts of the list "ScriptConfig" all compile, every tutorial
// row names one, and the loading step compiles them: a script with an error
// stops the loading with a message naming the script and line, and the
// retry compiles the list again.
#include "tests/framework/loading/UpperFixture.h"

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "framework/loading/GameMode_Loading.h"
#include "framework/loading/TextAssetList.h"
#include "script/GameModule_GlobalVar.h"
#include "script/ScriptConfig.h"
#include "script/ScriptStartup.h"
#include "script/tutorial/TeachModule.h"
#include "script/tutorial/TeachPages.h"

namespace {

// The names read as variables in an expression (array names included).
void VariableNames(const ParseResult& r, std::set<std::string>& out) {
    if (r.IsFloatVariable()) out.insert(r.FloatVariable());
    if (const Expression* e = r.GetExpression()) {
        VariableNames(e->Left(), out);
        VariableNames(e->Right(), out);
    }
}

class ShippedScriptsTest : public UpperFixture {};

TEST_F(ShippedScriptsTest, EveryShippedScriptCompilesAndEveryTutorialNamesOne) {
    auto list = engine::Assets::LoadNow<TextAssetList>(ScriptUtil::k_ScriptConfigLabel);
    ASSERT_NE(list, nullptr);
    ScriptUtil::Registry scripts;
    ASSERT_NO_THROW(scripts = ScriptUtil::CompileList(list->list));
    EXPECT_EQ(scripts.size(), list->list.size());

    std::set<std::string> builtIns;
    for (const std::string& n : GameModule_GlobalVar::BuiltInFloatNames()) builtIns.insert(n);
    for (const std::string& n : GameModule_GlobalVar::BuiltInArrayNames()) builtIns.insert(n);
    std::ifstream in(std::string(GAME_DATA_DIR) + "/Tables/tbl_tblteach.json");
    nlohmann::json rows = nlohmann::json::parse(in);
    ASSERT_FALSE(rows.empty());
    std::set<std::string> tutorials;
    for (const auto& row : rows) tutorials.insert(row.at("script").get<std::string>());

    // Every keyword has a handler for the script's owner: the tutorial module
    // for the scripts TblTeach names, the global variables for the others.
    for (const auto& [name, config] : scripts) {
        const bool tutorial = tutorials.count(name) > 0;
        for (const Instruction& line : config->Action()) {
            const bool handled = tutorial ? InstructionHandlerRegistry<TeachModule>::Get().Find(line.Key()) != nullptr
                                          : InstructionHandlerRegistry<GameModule_GlobalVar>::Get().Find(line.Key()) != nullptr;
            EXPECT_TRUE(handled) << name << " text line " << line.TextLine() << ": no handler for " << line.Key();
        }
        std::set<std::string> names;
        VariableNames(config->Condition(), names);
        for (const std::string& n : names) EXPECT_TRUE(builtIns.count(n)) << name << ": condition reads " << n;
    }

    // Every text a tip shows (its own, the tap-to-go-on line and the button)
    // is a key of the language table with a Chinese and an English text.
    std::set<std::string> texts;
    std::ifstream lang(std::string(GAME_DATA_DIR) + "/Tables/tbl_tbllanguage.json");
    for (const auto& t : nlohmann::json::parse(lang))
        if (!t.value("ZH_CN", std::string()).empty() && !t.value("EN", std::string()).empty())
            texts.insert(t.at("Id").get<std::string>());
    for (const char* own : {UITeachTipsPage::kTapHintKey, UITeachTipsPage::kOkKey})
        EXPECT_TRUE(texts.count(own)) << "no Chinese and English text " << own;
    for (const auto& [name, config] : scripts)
        for (const Instruction& line : config->Action()) {
            if (line.Key() != "ShowTeachTips" || line.Params().empty()) continue;
            const ParseResult& key = line.Params()[0];
            ASSERT_TRUE(key.IsString()) << name << " text line " << line.TextLine() << ": the tip is not a quoted key";
            EXPECT_TRUE(texts.count(key.String()))
                << name << " text line " << line.TextLine() << ": no Chinese and English text " << key.String();
        }

    for (const auto& row : rows) {
        const std::string script = row.at("script");
        auto it = scripts.find(script);
        ASSERT_NE(it, scripts.end()) << "TblTeach " << row.at("id") << " names a script that is not shipped: " << script;
        EXPECT_EQ(it->second->Key(), row.at("key").get<std::string>()) << script << ": its name line";
    }
}

class ScriptLoadingTest : public UpperFixture {
protected:
    void SetUp() override {
        UpperFixture::SetUp();
        ScriptStartup::BindLoading();
        assets = MakeModule<GameModule_Asset>("GameModule_Asset");
        tables = MakeModule<DataTableModule>("DataTableModule");
        assets->AddCache("MenuCanvas", engine::Assets::LoadNow<engine::Template>("MenuCanvas"));
        for (const char* folder : {"Tables", "Tables01", "Tables02"})
            assets->AddCache(folder, engine::Assets::LoadNow<TextAssetList>("Tables"));
    }
    void TearDown() override {
        ScriptUtil::Clear();
        UpperFixture::TearDown();
    }
    GameMode_Loading* StartMode() {
        auto* go = engine::GameObject::Create("GameMode_Loading");
        mode = go->AddComponent<GameMode_Loading>();
        mode->InitGameMode();
        return mode;
    }
    GameModule_Asset* assets = nullptr;
    DataTableModule* tables = nullptr;
    GameMode_Loading* mode = nullptr;
};

TEST_F(ScriptLoadingTest, ABadScriptStopsLoadingNamingScriptAndLineAndTheRetryCompilesAgain) {
    WriteFile("ScriptConfig.textlist.json", R"({"files": ["S/Good.txt", "S/Bad.txt", "S/After.txt"]})");
    WriteFile("S/Good.txt", "Teach_Good\n1\nSetTeachState 1\n");
    WriteFile("S/After.txt", "Teach_After\n1\nSetTeachState 1\n");
    WriteFile("S/Bad.txt", "Teach_Bad\n1\nIf a\nSetTeachState 1\nElse\nElse\nEndIf\n");
    engine::Assets::SetRoot(Temp());
    StartMode();
    Frame(5);
    EXPECT_FALSE(mode->Ready());
    EXPECT_EQ(mode->FailedSteps(), std::vector<GameMode_Loading::Step>{GameMode_Loading::Step::PrewarmScripts});
    EXPECT_NE(mode->Page().errorText.find("Bad: line 6: a second \"Else\""), std::string::npos) << mode->Page().errorText;
    EXPECT_TRUE(mode->Page().retryOffered);
    // Compiled in list order up to the bad one: the one before it is kept,
    // it and the one after it are left out.
    EXPECT_NE(ScriptUtil::GetConfig("Good"), nullptr);
    EXPECT_EQ(ScriptUtil::GetConfig("Bad"), nullptr);
    EXPECT_EQ(ScriptUtil::GetConfig("After"), nullptr);
    EXPECT_EQ(ScriptUtil::ScriptConfigs().size(), 1u);
    EXPECT_FALSE(mode->StartNode()->Find(GameMode_Loading::Step::LoadTeachData)->Start()) << "the branch waits";

    // Mended, the retry compiles the whole list once more (no duplicate names).
    WriteFile("S/Bad.txt", "Teach_Bad\n1\nIf a\nSetTeachState 1\nElse\nEndIf\n");
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(Temp());
    TextAssetList::RegisterLoader();
    mode->Retry();
    Frame(5);
    EXPECT_TRUE(mode->FailedSteps().empty()) << mode->Page().errorText;
    EXPECT_EQ(ScriptUtil::ScriptConfigs().size(), 3u);
    ASSERT_NE(ScriptUtil::GetConfig("Bad"), nullptr);
    EXPECT_EQ(ScriptUtil::GetConfig("Bad")->Key(), "Teach_Bad");
    EXPECT_TRUE(mode->StartNode()->Find(GameMode_Loading::Step::LoadTeachData)->Start());
}

TEST_F(ScriptLoadingTest, TheShippedListCompilesAtLoading) {
    StartMode();
    Frame(5);
    EXPECT_TRUE(mode->FailedSteps().empty()) << mode->Page().errorText;
    EXPECT_EQ(ScriptUtil::ScriptConfigs().size(), 11u);
    EXPECT_NE(ScriptUtil::GetConfig("Teach_01_FirstTower"), nullptr);
    EXPECT_EQ(ScriptUtil::GetConfig("Teach_FirstTower"), nullptr) << "looked up by the asset's name";
}

TEST_F(ScriptLoadingTest, AMissingListIsAFailureNotAHang) {
    engine::Assets::SetRoot(Temp());
    bool done = false;
    std::string failure;
    ScriptUtil::Prewarm([&] { done = true; }, [&](const std::string& w) { failure = w; });
    Frame(5);
    EXPECT_FALSE(done);
    EXPECT_NE(failure.find("ScriptConfig"), std::string::npos) << failure;
}

}  // namespace
