// The script text and its compiler: name and condition lines, comments,
// CRLF, arguments split at commas, the block keywords turned into jumps, and
// misplaced block keywords and bad arguments as errors naming their line.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "framework/loading/TextAssetList.h"
#include "script/ScriptConfig.h"

using scripttest::Describe;
using Lines = std::vector<std::string>;

namespace {

std::string Script(const std::string& body) { return "Name\n1\n" + body; }

// The parsed config is a temporary that lives until the end of this expression, so its
// instructions are still there while Describe turns them into strings.
Lines Compile(const std::string& body) { return Describe(ScriptConfig::Parse(Script(body))->Action()); }

TEST(CompileTest, BlockKeywordsBecomeJumps) {
    struct Case {
        const char* name;
        const char* body;
        Lines expected;
    };
    // Block keywords take up an instruction each. In "if else", If is 0, A is 1, Else is 2, B is 3
    // and EndIf is 4. A false condition jumps to B at 3, while Else and EndIf both jump to 5, one
    // past the last instruction. EndLoop jumps back to the index of its Loop, so the condition is
    // tested again on each round.
    const Case cases[] = {
        {"if", "If c\nA\nEndIf", {"IfNotGoTo c 3", "A", "GoTo 3"}},
        {"if else", "If c\nA\nElse\nB\nEndIf", {"IfNotGoTo c 3", "A", "GoTo 5", "B", "GoTo 5"}},
        {"loop", "Loop c\nA\nEndLoop", {"IfNotGoTo c 3", "A", "GoTo 0"}},
        {"nested if",
         "If a\nIf b\nX\nEndIf\nElse\nY\nEndIf",
         {"IfNotGoTo a 5", "IfNotGoTo b 4", "X", "GoTo 4", "GoTo 7", "Y", "GoTo 7"}},
        {"if inside a loop",
         "A\nLoop n < 3\nIf n == 1\nB\nEndIf\nSetFloat n, n + 1\nEndLoop\nC",
         {"A", "IfNotGoTo (n < 3) 7", "IfNotGoTo (n == 1) 5", "B", "GoTo 5", "SetFloat n (n + 1)", "GoTo 1", "C"}},
        {"loop inside an else",
         "If a\nX\nElse\nLoop b\nY\nEndLoop\nEndIf",
         {"IfNotGoTo a 3", "X", "GoTo 7", "IfNotGoTo b 6", "Y", "GoTo 3", "GoTo 7"}},
        {"condition with an array read", "If TeachState[3] >= 100\nA\nEndIf",
         {"IfNotGoTo ((TeachState [] 3) >= 100) 3", "A", "GoTo 3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.body), c.expected) << c.name;
}

TEST(CompileTest, CommentsBlankLinesAndCRLFTakeNoLineNumber) {
    // The text mixes a byte order mark, CRLF, comments, a line holding just a tab, and a last line
    // without a line end. None of these becomes an instruction, so EndIf has index 3 and the jump
    // targets are 4.
    const std::string text =
        "\xEF\xBB\xBF# tutorial 1\r\n"
        "\r\n"
        "  Teach_First  \r\n"
        "# the condition:\r\n"
        "CurLevel == 1\r\n"
        "A\r\n"
        "   # a comment between lines\r\n"
        "\t\r\n"
        "If x\r\n"
        "B\r\n"
        "EndIf";
    auto config = ScriptConfig::Parse(text);
    EXPECT_EQ(config->Key(), "Teach_First");
    EXPECT_EQ(Describe(config->Condition()), "(CurLevel == 1)");
    EXPECT_EQ(Describe(config->Action()), (Lines{"A", "IfNotGoTo x 4", "B", "GoTo 4"}));
    EXPECT_EQ(config->Action()[0].TextLine(), 6);
    EXPECT_EQ(config->Action()[3].TextLine(), 11);
}

TEST(CompileTest, ArgumentsAreSplitAtCommasAndCompiledOneByOne) {
    EXPECT_EQ(Compile("WaitTime 1.5"), Lines{"WaitTime 1.5"});
    EXPECT_EQ(Compile("SetArrFloat TeachState, 3, 100"), Lines{"SetArrFloat TeachState 3 100"});
    EXPECT_EQ(Compile("PauseGame"), Lines{"PauseGame"});
    EXPECT_TRUE(ScriptConfig::Parse(Script("PauseGame"))->Action()[0].Params().empty());
    EXPECT_EQ(Compile("ShowTeachTips \"Teach_Tip_1\", 1, 2, 180, 0.5"),
              Lines{"ShowTeachTips \"Teach_Tip_1\" 1 2 180 0.5"});
    EXPECT_EQ(Compile("UnknownWord a,b"), Lines{"UnknownWord a b"}) << "keywords are checked when they run";
    // Only name and condition: no instructions.
    EXPECT_TRUE(ScriptConfig::Parse("Name\nCond\n# nothing else\n")->Action().empty());
    // The condition is one expression, not split at commas: a comma is an error of the reader.
    EXPECT_THROW(ScriptConfig::Parse("Name\na, b\n"), ScriptCompileError);
}

TEST(CompileTest, ErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
        int line;
    };
    const Case cases[] = {
        {"", "脚本名称文本不合法", 0},
        {"# only comments\n\n#\n", "脚本名称文本不合法", 0},
        {"Name\n", "脚本条件文本不合法", 0},
        {"Name\n# no condition", "脚本条件文本不合法", 0},
        {"Name\n1 +\nA", "operator without a right operand ::: +", 2},
        {"Name\n1\nA\nSetFloat x,,1", "empty expression", 4},
        {"Name\n1\nA 1,", "empty expression", 3},
        {"Name\n1\n\n# c\nWaitTime (1", "not closed ::: (", 5},
        {"Name\n1\nIf a\nA\nElse\nB\nElse\nC\nEndIf", "a second \"Else\" in one \"If\" block", 7},
        {"Name\n1\nA\nEndIf", "\"EndIf\" without an open \"If\"", 4},
        {"Name\n1\nEndLoop", "\"EndLoop\" without an open \"Loop\"", 3},
        {"Name\n1\nElse\nEndIf", "\"Else\" without an open \"If\"", 3},
        {"Name\n1\nIf\nA\nEndIf", "\"If\" without a condition", 3},
        {"Name\n1\nLoop\nA\nEndLoop", "\"Loop\" without a condition", 3},
        {"Name\n1\nIf a\nA", "\"If\" is never closed by \"EndIf\"", 3},
        {"Name\n1\nLoop a\nIf b\nEndLoop\nEndIf", "\"EndLoop\" without an open \"Loop\"", 5},
        {"Name\n1\nLoop a\nElse\nEndLoop", "\"Else\" without an open \"If\"", 4},
        {"Name\n1\nIf a, b\nEndIf", "must not contain a \",\"", 3},
    };
    for (const Case& c : cases) {
        try {
            ScriptConfig::Parse(c.text);
            ADD_FAILURE() << "no error for:\n" << c.text;
        } catch (const ScriptCompileError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.what() << "\nexpected: " << c.message;
            EXPECT_EQ(e.Line(), c.line) << e.what();
            if (c.line > 0) {
                // rfind with position 0 can match at the very start and nowhere else, so this
                // checks that what() begins with the line prefix. Message() is the same error
                // without it.
                EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
            }
        }
    }
}

TEST(CompileTest, ExpressionReaderErrorsPassThroughUnchanged) {
    struct Case {
        const char* script;  // the compiled text
        const char* part;    // the expression the reader fails on
    };
    const Case cases[] = {
        {"Name\n1\nSetFloat x,,1", ""},
        {"Name\n1\nWaitTime (1", "(1"},
        {"Name\n1\nShowTips 1, 2 +", " 2 +"},
        {"Name\n1 +\nA", "1 +"},
    };
    for (const Case& c : cases) {
        std::string reader;
        try {
            // The reader is run on the bare expression first to obtain its own message, which the
            // compiler must then pass on word for word. The part " 2 +" keeps its leading space
            // because that is what follows the comma in the script.
            ParseResult::Parse(c.part);
        } catch (const ScriptParseError& e) {
            reader = e.what();
        }
        // If the part parsed without an error there would be no message to compare with, and the
        // second half would test nothing.
        ASSERT_FALSE(reader.empty()) << c.part;
        try {
            ScriptConfig::Parse(c.script);
            ADD_FAILURE() << c.script;
        } catch (const ScriptCompileError& e) {
            EXPECT_EQ(e.Message(), reader) << c.script;
        }
    }
}

TEST(CompileTest, ThreeTextFormAndTheHelpers) {
    // The name, condition and instructions come as separate texts here. The name is trimmed, and
    // jump indexes again start at 0 with the first instruction.
    ScriptConfig config("  Name ", " a > 1 ", "A\nIf b\nB\nEndIf");
    EXPECT_EQ(config.Key(), "Name");
    EXPECT_EQ(Describe(config.Action()), (Lines{"A", "IfNotGoTo b 4", "B", "GoTo 4"}));
    // A name that starts with # reads as a comment, so it does not count as a name.
    EXPECT_THROW(ScriptConfig("#x", "1", ""), ScriptCompileError);
    try {
        ScriptConfig("n", "  ", "");
        ADD_FAILURE();
    } catch (const ScriptCompileError& e) {
        // The brackets hold the condition as it was passed in, with its two spaces, not the
        // trimmed text.
        EXPECT_EQ(e.Message(), "cond not valid !!! name is [  ]");
    }
    EXPECT_TRUE(ScriptUtil::TrimLineIsValid("A"));
    EXPECT_FALSE(ScriptUtil::TrimLineIsValid(""));
    EXPECT_FALSE(ScriptUtil::TrimLineIsValid("#A"));
    std::vector<std::string_view> lines = {" # c", "", " A ", "B"};
    // The index is moved past the line that was returned. The comment at 0 and the empty line at 1
    // are skipped, " A " at 2 comes back trimmed, and i is left at 3, ready for the next call.
    // When no valid line remains the result is nullopt.
    size_t i = 0;
    EXPECT_EQ(ScriptUtil::GetNextValidLine(lines, i), "A");
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(ScriptUtil::GetNextValidLine(lines, i), "B");
    EXPECT_EQ(ScriptUtil::GetNextValidLine(lines, i), std::nullopt);
    EXPECT_EQ(ScriptUtil::GetPageCloseTag(E_UIPageType::UI_TeachMask), "Close_UI_TeachMask");
    // A page type without a name falls back to its number, so the tag can still be built.
    EXPECT_EQ(ScriptUtil::GetPageCloseTag(static_cast<E_UIPageType>(424242)), "Close_424242");
}

TEST(CompileTest, AListCompilesUnderItsAssetNamesOrFailsNamingScriptAndLine) {
    std::vector<NamedTextAsset> list = {{"First", "Teach_A\n1\nA"}, {"Second", "Teach_B\n0\n"}};
    ScriptUtil::Registry r = ScriptUtil::CompileList(list);
    ASSERT_EQ(r.size(), 2u);
    // The registry is keyed by the asset's name, not by the name line inside the script, which
    // stays available as Key().
    EXPECT_EQ(r.at("First")->Key(), "Teach_A");
    list.push_back({"Third", "T\n1\nA\nEndIf"});
    try {
        ScriptUtil::CompileList(list);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Third: line 4: \"EndIf\" without an open \"If\"");
    }
    // The list now holds "First" twice. Both scripts compile on their own, so the repeated asset
    // name is what fails.
    list.back() = {"First", "T\n1\n"};
    EXPECT_THROW(ScriptUtil::CompileList(list), std::runtime_error);

    // Compiled in list order: a failure keeps the scripts before it and
    // leaves out it and the ones after it.
    const std::vector<std::pair<std::vector<NamedTextAsset>, std::vector<std::string>>> partial = {
        {{{"A", "T\n1\n"}, {"B", "T\n1\nA\nEndIf"}, {"C", "T\n1\n"}}, {"A"}},
        {{{"A", "T\n1\n"}, {"B", "T\n1\n"}, {"A", "T\n1\n"}, {"C", "T\n1\n"}}, {"A", "B"}},
        {{{"A", "T\n1 +\n"}, {"B", "T\n1\n"}}, {}},
    };
    for (const auto& [texts, kept] : partial) {
        // CompileInto fills the caller's registry, so the scripts compiled before the exception
        // can still be looked at afterwards. In the second case the repeated "A" in third place
        // fails: A and B stay, and C is not reached.
        ScriptUtil::Registry into;
        EXPECT_THROW(ScriptUtil::CompileInto(texts, into), std::runtime_error);
        std::vector<std::string> names;
        for (const auto& [name, config] : into) names.push_back(name);
        EXPECT_EQ(names, kept);
    }
}

}  // namespace
