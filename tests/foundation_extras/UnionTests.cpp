// Object unions, the two value unions and the attribute manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation_extras/patterns/Unions.h"

using namespace Quarn;

namespace {

TEST(UnionTest, ObjectUnionsAnswerOnlyTheirOwnKind) {
    FloatUnion f(1.5f);
    EXPECT_TRUE(f.IsFloat());
    EXPECT_FALSE(f.IsInt());
    EXPECT_EQ(f.IntValue(), 0);
    f.IntValue(7);  // no conversion, no change
    EXPECT_EQ(f.FloatValue(), 1.5f);
    EXPECT_EQ(f.ToString(), "1.5");
    EXPECT_EQ(BoolUnion(true).ToString(), "True");
    IntUnion i(7);
    i.OnRelease();
    EXPECT_EQ(i.IntValue(), 0);
    StringUnion s("x");
    EXPECT_EQ(s.ValueType(), TypeCode::String);
    EXPECT_EQ(s.BoolValue(), false);
    EXPECT_EQ(IntUnion(3).StringValue(), "");
}

TEST(UnionTest, FreshValueUnionsAreEmpty) {
    BaseValueUnionT b;
    OffestUnion o;
    EXPECT_EQ(b.ValueType(), TypeCode::Empty);
    EXPECT_EQ(o.ValueType(), TypeCode::Empty);
    EXPECT_FALSE(b.IsBool() || b.IsInt() || b.IsFloat() || b.IsString());
    EXPECT_FALSE(o.IsBool() || o.IsInt() || o.IsFloat() || o.IsString());
    EXPECT_EQ(b.StringValue(), "");
    EXPECT_EQ(o.StringValue(), "");
}

TEST(UnionTest, NumericKindsShareTheirBytes) {
    OffestUnion o;
    o.IntValue(1);
    float expected;
    int32_t one = 1;
    std::memcpy(&expected, &one, 4);
    EXPECT_EQ(o.FloatValue(), expected);  // the float whose bit pattern is 1
    EXPECT_TRUE(o.BoolValue());           // lowest byte
    o.IntValue(0x100);
    o.BoolValue(true);  // writes the lowest byte only
    EXPECT_EQ(o.IntValue(), 0x101);
    o.FloatValue(1.5f);
    EXPECT_TRUE(o.IsFloat());
    o.StringValue("x");  // the text has its own slot
    EXPECT_EQ(o.FloatValue(), 1.5f);
    EXPECT_FALSE(o.IsFloat());
    EXPECT_EQ(o.StringValue(), "x");
    o.ValueType(TypeCode::String);  // same code: nothing
    EXPECT_EQ(o.StringValue(), "x");
    o.ValueType(TypeCode::Int32);
    o.ValueType(TypeCode::String);  // from another code: the text empties
    EXPECT_EQ(o.StringValue(), "");
}

TEST(UnionTest, BaseUnionTextIsReadOnlyWhileItIsTheKind) {
    BaseValueUnionT b;
    b.StringValue("x");
    EXPECT_TRUE(b.IsString());
    EXPECT_EQ(b.IntValue(), 0);  // no reference bits read as a number
    b.IntValue(5);
    EXPECT_EQ(b.StringValue(), "");
    b.ValueType(TypeCode::String);
    EXPECT_EQ(b.StringValue(), "");  // the text was dropped by the numeric write
}

TEST(UnionTest, AttributeManagerKeepsTheFirstKind) {
    UnionAttributeManager<std::string> m;
    m.AddAttribute("k", 5);
    m.AddAttribute("k", 2.5f);  // present: nothing
    EXPECT_EQ(m.GetInt("k"), 5);
    EXPECT_EQ(m.GetFloat("k"), 0.0f);
    EXPECT_EQ(m.GetString("k"), "");
    m.AddAttribute("s", "text");
    auto s = m.GetOrCreateInt("s");
    EXPECT_TRUE(s->IsString());
    EXPECT_EQ(m.GetOrCreateFloat("new")->ValueType(), TypeCode::Single);
    EXPECT_EQ(m.GetAttribute("none"), nullptr);
    EXPECT_EQ(m.GetInt("none"), 0);
    m.AddAttribute("u", std::make_shared<BoolUnion>(true));
    EXPECT_THROW(m.AddAttribute("u", std::make_shared<BoolUnion>(false)), QuarnCommon::ArgumentException);
    EXPECT_TRUE(m.GetAttribute("u")->BoolValue());
    m.RemoveAttribute("u");
    EXPECT_EQ(m.GetAttribute("u"), nullptr);
    m.Clear();
    EXPECT_EQ(m.GetAttribute("k"), nullptr);
}

}  // namespace
