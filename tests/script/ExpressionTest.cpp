// The expression language: priorities, signs, comparisons, logic, array
// reads, names against numbers, and malformed texts as errors with messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ScriptTestSupport.h"
#include "script/ParseResult.h"
#include "script/ScriptMath.h"

using scripttest::Describe;
using scripttest::MapVars;

namespace {

// Parses expression texts and checks them from three sides: the value they compute, the tree they
// were read into, and the error they raise. ParseResult::Parse builds the tree once, and GetFloat
// or GetBool evaluates it against a variable source passed in with each call. Vars() supplies that
// source, and its reads list records which names were asked for, so the tests can also check the
// order of reads and which of them were skipped.
struct ValueCase {
    const char* text;
    float expected;
};

// "-x" is stored as a name of its own with -70, while x is 7. Reading "-x" as the negation of x
// would give -7, so the two readings cannot be confused. "Unknown" is left out on purpose, since a
// name without a value has to read as 0.
MapVars Vars() {
    MapVars v;
    v.floats = {{"a", 10}, {"b", 4}, {"c", 2}, {"d", 3}, {"x", 7}, {"-x", -70}, {"Flag", 1}, {"Zero", 0}};
    v.arrays = {{{"TeachState", 3}, 100}, {{"TeachState", 1}, 5}};
    return v;
}

TEST(ExpressionTest, ComputesWithPrioritiesSignsComparisonsAndLogic) {
    // Comparisons give 1 or 0 and chain from the left: "3 > 2 > 1" becomes 1 > 1, which is 0. "1 <
    // 2 == 1" gives 1 because < binds tighter than ==; the other grouping, 1 < 0, would give 0. An
    // index is cut to a whole number, so TeachState[3.9] reads slot 3 and finds 100. Quoted text
    // counts as 0 in arithmetic.
    const ValueCase cases[] = {
        {"1 + 2 * 3", 7},          {"(1 + 2) * 3", 9},       {"10 / 4", 2.5f},
        {"a - b - c * d", 0},      {"8 / 4 / 2", 1},          {"2 * (3 + (4 - 1)) / 3", 4},
        {"-5", -5},                {"3 * -2", -6},            {"3 - 2", 1},
        {"3-2", 1},                {"-x", -70},               {"x", 7},
        {"1.5e2", 150},            {".5 + 1.", 1.5f},         {"007", 7},
        {"TeachState[3] >= 100", 1}, {"TeachState[1 + 2]", 100}, {"TeachState[4]", 0},
        {"2 * TeachState[1]", 10}, {"TeachState[3.9]", 100},  {"TeachState[-1]", 0},
        {"2 > 1 && 0", 0},         {"0 || 3", 1},             {"2 > 1 + 1", 0},
        {"(2 > 1) + 1", 2},        {"1 == 1 == 1", 1},        {"3 > 2 > 1", 0},
        {"1 < 2 == 1", 1},         {"2 != 2", 0},             {"2 <= 2 && 2 >= 3 || 1", 1},
        {"Flag", 1},               {"Unknown", 0},            {"Unknown + 1", 1},
        {"\"text\"", 0},           {"\"text\" + 2", 2},       {"  a  ", 10},
    };
    for (const ValueCase& c : cases) {
        MapVars v = Vars();
        ParseResult r = ParseResult::Parse(c.text);
        EXPECT_FLOAT_EQ(r.GetFloat(v), c.expected) << c.text << " read as " << Describe(r);
    }
}

TEST(ExpressionTest, BindsOperatorsByPriorityThenLeftToRight) {
    // Describe puts brackets around each operation, which shows the grouping even where two
    // groupings would give the same value. An array read appears as an operator "[]" between the
    // name and its index.
    const std::pair<const char*, const char*> cases[] = {
        {"a - b - c * d", "((a - b) - (c * d))"},
        {"8 / 4 / 2", "((8 / 4) / 2)"},
        {"(1 + 2) * 3", "((1 + 2) * 3)"},
        {"TeachState[1 + 2] >= 100", "((TeachState [] (1 + 2)) >= 100)"},
        {"a > 1 && b < 2 || c", "(((a > 1) && (b < 2)) || c)"},
        {"3 * -2", "(3 * -2)"},
    };
    for (auto [text, tree] : cases) EXPECT_EQ(Describe(ParseResult::Parse(text)), tree) << text;
}

TEST(ExpressionTest, NamesNumbersAndTextsAreTheirOwnKinds) {
    EXPECT_TRUE(ParseResult::Parse("12.5").IsFloat());
    EXPECT_TRUE(ParseResult::Parse("TeachState").IsFloatVariable());
    EXPECT_TRUE(ParseResult::Parse("Teach_01").IsFloatVariable());
    EXPECT_TRUE(ParseResult::Parse("1x").IsFloatVariable()) << "not all of it is a number";
    EXPECT_TRUE(ParseResult::Parse("1.2.3").IsFloatVariable());
    EXPECT_EQ(ParseResult::Parse("-x").FloatVariable(), "-x") << "a sign before a name is part of the name";
    ParseResult text = ParseResult::Parse("\"UI_Teach 1, 中文\"");
    ASSERT_TRUE(text.IsString());
    EXPECT_EQ(text.String(), "UI_Teach 1, 中文");
    EXPECT_TRUE(ParseResult::Parse("\"\"").IsString());
    EXPECT_TRUE(ParseResult::Parse("1 + 2").IsExpression());
    // Operators are held as named functions, and an array read is one of them, with the array and
    // the index as its operands.
    EXPECT_EQ(ParseResult::Parse("1 + 2").GetExpression()->FuncName(), "Add");
    EXPECT_EQ(ParseResult::Parse("a[1]").GetExpression()->FuncName(), "GetFloatArray");
}

TEST(ExpressionTest, DivisionByZeroAndNotANumberFollowFloatRules) {
    MapVars v = Vars();
    EXPECT_TRUE(std::isinf(ParseResult::Parse("1 / 0").GetFloat(v)));
    // The minus belongs to the number, so this is -1 divided by 0, which is negative infinity.
    // Being below 0 also tells it apart from not-a-number, which fails every ordered comparison.
    EXPECT_LT(ParseResult::Parse("-1 / 0").GetFloat(v), 0.0f);
    EXPECT_TRUE(std::isnan(ParseResult::Parse("0 / 0").GetFloat(v)));
    EXPECT_FALSE(ParseResult::Parse("0 / 0 == 0 / 0").GetBool(v));
    EXPECT_FALSE(ParseResult::Parse("0 / 0 < 1").GetBool(v));
    EXPECT_FALSE(ParseResult::Parse("0 / 0 >= 1").GetBool(v));
    EXPECT_TRUE(ParseResult::Parse("0 / 0 != 0 / 0").GetBool(v));
    EXPECT_TRUE(ParseResult::Parse("0 / 0").GetBool(v)) << "not-a-number is not 0";
    // An array index of infinity or not-a-number reads a clamped index, never undefined behaviour.
    EXPECT_FLOAT_EQ(ParseResult::Parse("TeachState[1 / 0]").GetFloat(v), 0.0f);
    EXPECT_FLOAT_EQ(ParseResult::Parse("TeachState[0 / 0]").GetFloat(v), 0.0f);
    // Not-a-number becomes index 0, as the recorded read shows. Infinity becomes the largest int.
    // Vars() holds neither slot, so both reads give 0.
    EXPECT_EQ(v.reads.back(), "TeachState[0]");
}

TEST(ExpressionTest, FloatToIntClampsNonFiniteAndOutOfRange) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(ScriptMath::ToInt(std::nanf("")), 0);
    EXPECT_EQ(ScriptMath::ToInt(inf), INT32_MAX);
    EXPECT_EQ(ScriptMath::ToInt(-inf), INT32_MIN);
    // The largest int, 2147483647, has no exact float; the nearest is 2147483648, which is already
    // too big. The smallest, -2147483648, is exact and must come through unchanged. Values in
    // range are cut toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(ScriptMath::ToInt(3e9f), INT32_MAX);
    EXPECT_EQ(ScriptMath::ToInt(-3e9f), INT32_MIN);
    EXPECT_EQ(ScriptMath::ToInt(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(ScriptMath::ToInt(2.9f), 2);
    EXPECT_EQ(ScriptMath::ToInt(-2.9f), -2);
}

TEST(ExpressionTest, EvaluationReadsVariablesAfreshAndSkipsADecidedRightName) {
    MapVars v = Vars();
    ParseResult r = ParseResult::Parse("a * 2");
    EXPECT_FLOAT_EQ(r.GetFloat(v), 20);
    v.floats["a"] = 1;
    EXPECT_FLOAT_EQ(r.GetFloat(v), 2) << "nothing is cached";
    // The list is emptied before each check so that it holds the reads of one evaluation and
    // nothing from earlier ones.
    v.reads.clear();
    EXPECT_FALSE(ParseResult::Parse("Zero && Flag").GetBool(v));
    EXPECT_EQ(v.reads, std::vector<std::string>{"Zero"}) << "the bare right name is not read";
    v.reads.clear();
    EXPECT_TRUE(ParseResult::Parse("Flag || Zero").GetBool(v));
    EXPECT_EQ(v.reads, std::vector<std::string>{"Flag"});
    v.reads.clear();
    EXPECT_FALSE(ParseResult::Parse("Zero && TeachState[1] > 0").GetBool(v));
    // The right side is an expression of its own, so it is evaluated before the left name is read,
    // and skipping does not apply. TeachState[1] is 5, so the right side is true, and the result
    // is false because Zero is 0.
    EXPECT_EQ(v.reads, (std::vector<std::string>{"TeachState[1]", "Zero"})) << "a right sub-expression is computed first";
}

TEST(ExpressionTest, MalformedTextsAreErrorsWithTheirMessages) {
    // A closing bracket is matched against the most recent open one, so "(1]" complains about a
    // missing "[". Spaces are accepted but a tab is not. A character outside ASCII is named whole,
    // not by its first byte. A minus after another operator is read as a sign, which is why "1 -
    // -" reports a sign without a number instead of two operators in a row.
    const std::pair<const char*, const char*> cases[] = {
        {")", "can not found \"(\""},
        {"1 + 2)", "can not found \"(\""},
        {"]", "can not found \"[\""},
        {"(1]", "can not found \"[\""},
        {"a[1)", "can not found \"(\""},
        {"(1 + 2", "not closed ::: ("},
        {"a[1", "not closed ::: ["},
        {"\"open", "not closed ::: \""},
        {"1\t+ 2", "not support char ::: \t"},
        {"a;", "not support char ::: ;"},
        {"1,2", "not support char ::: ,"},
        {"价", "not support char ::: 价"},
        {"", "empty expression"},
        {"   ", "empty expression"},
        {"()", "empty expression"},
        {"+", "operator without a left operand ::: +"},
        {"* 2", "operator without a left operand ::: *"},
        {"2 *", "operator without a right operand ::: *"},
        {"[1]", "operator without a left operand ::: []"},
        {"a[]", "operator without a right operand ::: []"},
        {"1 + * 2", "two operators in a row ::: + *"},
        {"1 < < 2", "two operators in a row ::: < <"},
        {"1 2", "operand left over ::: 2"},
        {"a = 1", "not support operator ::: ="},
        {"!a", "not support operator ::: !"},
        {"a & b", "not support operator ::: &"},
        {"a | b", "not support operator ::: |"},
        {"\"a\" b", "operand left over ::: b"},
        {"- 2", "a sign without a number or name ::: -"},
        {"1 - -", "a sign without a number or name ::: -"},
        {"1e99", "number out of range ::: 1e99"},
    };
    for (auto [text, message] : cases) {
        try {
            ParseResult::Parse(text);
            ADD_FAILURE() << "no error for [" << text << "]";
        } catch (const ScriptParseError& e) {
            // The expected text may be just part of the message, so the reader can add detail
            // around it without breaking these cases.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
                << "[" << text << "] gave: " << e.what() << ", expected: " << message;
        }
    }
}

TEST(ExpressionTest, VeryLongExpressionsAreRefusedAndTinyNumbersReadAsZero) {
    std::string text = "1";
    // This makes 301 operands joined by 300 plus signs. The text is well formed, so its length
    // alone is what gets it refused.
    for (int i = 0; i < 300; ++i) text += "+1";
    EXPECT_THROW(ParseResult::Parse(text), ScriptParseError);
    MapVars v;
    // The number is 1e-61, far below the smallest value a float can hold, and it reads as 0. A
    // number that is too large, such as 1e99 above, is an error instead.
    EXPECT_FLOAT_EQ(ParseResult::Parse("0." + std::string(60, '0') + "1").GetFloat(v), 0.0f);
    EXPECT_THROW(ParseFunction::GetFunction("%"), ScriptParseError);
}

}  // namespace
