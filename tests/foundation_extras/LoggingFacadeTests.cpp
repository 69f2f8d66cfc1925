// The logging facades, the assertions and the engine-console log system.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "foundation_extras/patterns/AS.h"
#include "foundation_extras/patterns/DL.h"
#include "foundation_extras/patterns/EngineLogSystem.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace Quarn;
using foundation_test::ConsoleEntry;
using foundation_test::WithoutTrace;

namespace {

class LoggingFacadeTest : public foundation_test::EngineFixture {
protected:
    // Flushes before reading, because facade messages reach the console only after a logger pass.
    // The lines come back by value, so a later Clear cannot change them.
    std::vector<foundation_test::ConsoleLine> Written() {
        Flush();
        return console.Lines();
    }
};

// Each row issues one call and expects exactly one console line. Error and Warn given bare text
// wrap it in black, while their formatted forms leave it unwrapped. Info adds colour only when one
// is passed.
TEST_F(LoggingFacadeTest, ColourAndLevelFollowTheForm) {
    struct Case {
        std::function<void()> call;
        ConsoleEntry entry;
        std::string text;
    };
    // Comes out as #00FF00: red, green and blue become two hex digits each, and alpha does not
    // appear in the text.
    const engine::Color green{0, 1, 0, 1};
    // A tag goes in front of the colour markup and not inside it, as in
    // "[tag]<color=#000000>e</color>".
    const std::vector<Case> cases = {
        {[] { DL::Error("x"); }, ConsoleEntry::Error, "<color=#000000>x</color>"},
        {[] { DL::Error("x {0}", 1); }, ConsoleEntry::Error, "x 1"},
        {[&] { EL::Error("x {0}", green, 1); }, ConsoleEntry::Error, "<color=#00FF00>x 1</color>"},
        {[] { DL::Info("plain"); }, ConsoleEntry::Plain, "plain"},
        {[&] { DL::Info("c", green); }, ConsoleEntry::Plain, "<color=#00FF00>c</color>"},
        {[] { EL::Info("{0}{1}{2}", 1, "b", 3); }, ConsoleEntry::Plain, "1b3"},
        {[] { DL::Warn("w"); }, ConsoleEntry::Warning, "<color=#000000>w</color>"},
        {[] { DL::Warn("w{0}", 2); }, ConsoleEntry::Warning, "w2"},
        {[] { DL::InfoT("tag", "t{0}", 5); }, ConsoleEntry::Plain, "[tag]t5"},
        {[] { EL::ErrorT("tag", "e"); }, ConsoleEntry::Error, "[tag]<color=#000000>e</color>"},
        {[] { DL::WarnT("tag", "w{0}", 1); }, ConsoleEntry::Warning, "[tag]w1"},
    };
    for (const auto& c : cases) {
        // Emptied for each row, otherwise earlier lines would break the count of one.
        console.Clear();
        c.call();
        auto lines = Written();
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].entry, c.entry) << c.text;
        // Compared through WithoutTrace because a line may also carry stack information, which no
        // fixed text could match.
        EXPECT_EQ(WithoutTrace(lines[0].text), c.text);
    }
}

TEST_F(LoggingFacadeTest, StackTraceOnlyWhileTheGlobalSwitchIsOn) {
    // The switch is global, so two otherwise equal Error calls differ only by its state. The test
    // leaves it on.
    QuarnLoggerSetting::DisableGlobalStackTrace();
    DL::Error("a");
    auto lines = Written();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.find("堆栈信息"), std::string::npos);
    console.Clear();
    QuarnLoggerSetting::EnableGlobalStackTrace();
    DL::Error("b");
    lines = Written();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("堆栈信息"), std::string::npos);
}

TEST_F(LoggingFacadeTest, AssertionsLogOnlyTheirFailures) {
    struct Plain {};
    Plain p;
    engine::GameObject* go = engine::GameObject::Create("alive");
    // A weak handle to an object destroyed on the next line. The assertions must treat such a
    // handle as null, although it once referred to a real object.
    engine::WeakRef<engine::GameObject> gone = engine::GameObject::Create("gone");
    engine::DestroyImmediate(gone.Get());
    struct Case {
        std::function<void()> call;
        // A null pointer here means the assertion holds and the console must stay empty.
        const char* expected;  // nothing: passes
    };
    // Conditions may be plain values or callables, and a caller's message replaces the default
    // one. Rows capturing by reference use p, go and gone, so they must run inside this test.
    const std::vector<Case> cases = {
        {[] { AS::IsTrue(false); }, "断言失败,期望值为真"},
        {[] { AS::IsTrue(true); }, nullptr},
        {[] { AS::IsTrue([] { return false; }); }, "断言失败,期望值为真"},
        {[] { AS::IsTrue(false, "mine"); }, "mine"},
        {[] { AS::IsFalse(true); }, "断言失败,期望值为假"},
        {[] { AS::IsFlase([] { return true; }); }, "断言失败,期望值为假"},
        {[] { AS::IsFlase([] { return false; }); }, nullptr},
        {[&] { AS::IsNotNull(gone, "dead"); }, "dead"},
        {[&] { AS::IsNotNull(go, "alive"); }, nullptr},
        {[&] { AS::IsNull(go, "not null"); }, "not null"},
        {[&] { AS::IsNotNull(&p); }, nullptr},
        {[&] { AS::IsNull(&p); }, "断言失败,对象需要为空"},
        {[] { AS::IsNotNull(static_cast<Plain*>(nullptr)); }, "断言失败,对象需要不为空"},
        {[&] { AS::IsNull(gone); }, nullptr},
        {[&] { AS::IsNotNull(gone); }, "断言失败,对象需要不为空"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        console.Clear();
        cases[i].call();
        auto lines = Written();
        if (!cases[i].expected) {
            EXPECT_TRUE(lines.empty()) << "case " << i;
            // With no line written, lines[0] would not exist, so the checks below are skipped.
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << "case " << i;
        EXPECT_EQ(lines[0].entry, ConsoleEntry::Error);
        // A failure is an error tagged "[断言]", with its message in black like other unformatted
        // errors.
        EXPECT_EQ(WithoutTrace(lines[0].text), std::string("[断言]<color=#000000>") + cases[i].expected + "</color>");
    }
}

TEST_F(LoggingFacadeTest, EngineLogSystemWritesStraightToTheConsole) {
    EngineLogSystem sys;
    sys.Info("i");
    sys.Warn("t", "w");
    sys.Error("t", "e");
    auto lines = console.Lines();  // no logger pass needed
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].entry, ConsoleEntry::Plain);
    EXPECT_EQ(lines[0].text, "i");
    EXPECT_EQ(lines[1].entry, ConsoleEntry::Warning);
    // The tag is followed by a space here, unlike the facades, which join it directly to the text.
    EXPECT_EQ(lines[1].text, "[t] w");
    EXPECT_EQ(lines[2].entry, ConsoleEntry::Error);
    EXPECT_EQ(lines[2].text, "[t] e");
}

}  // namespace
