// Reflection by name, text helpers, map dumps, clamped map entries and digests.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation_extras/utilities/CryptographyUtil.h"
#include "foundation_extras/utilities/ReflectionUtility.h"
#include "foundation_extras/utilities/StringUtility.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace QuarnCommon;

namespace {

// The object the reflection tests read and call by name. Twice adds secret, so its result also
// proves that the call reached this instance.
struct Widget {
    int secret = 7;
    std::string label = "w";
    int Twice(int x) { return 2 * x + secret; }
};

class ReflectionTest : public foundation_test::LoggerFixture {
protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so the logger is there for as
        // long as the registry is filled.
        LoggerFixture::SetUp();
        TypeDescription d;
        d.name = "Widget";
        d.isSealed = true;
        // The accessors receive an untyped pointer and cast it to Widget, so callers must pass an
        // object of the type the description is registered for. The last field exists but yields
        // an empty value, unlike a field that is not found.
        d.fields = {{"secret", false, MemberVisibility::NonPublic, false,
                     [](const void* o) { return std::any(static_cast<const Widget*>(o)->secret); }},
                    {"label", false, MemberVisibility::Public, false,
                     [](const void* o) { return std::any(static_cast<const Widget*>(o)->label); }},
                    {"Max", true, MemberVisibility::Public, true, [](const void*) { return std::any(9); }},
                    {"none", false, MemberVisibility::Public, false, [](const void*) { return std::any(); }}};
        // Arguments arrive as a vector of std::any. A missing one makes at(0) throw, and one that
        // is not exactly an int makes any_cast throw.
        d.methods = {{"Twice", false, MemberVisibility::NonPublic,
                      [](void* o, const std::vector<std::any>& a) {
                          return std::any(static_cast<Widget*>(o)->Twice(std::any_cast<int>(a.at(0))));
                      }},
                     {"Make", true, MemberVisibility::NonPublic, [](void*, const std::vector<std::any>&) { return std::any(1); }}};
        d.properties = {{"Label", false, MemberVisibility::Public,
                         [](const void* o) { return std::any(static_cast<const Widget*>(o)->label); }}};
        TypeRegistry::Register(typeid(Widget), d);
        TypeDescription s;
        s.name = "Tools";
        s.isAbstract = s.isSealed = true;  // a static class
        // The type id serves only as a key: int* stands for the static class and float for the
        // value type below.
        TypeRegistry::Register(typeid(int*), s);
        TypeDescription v;
        v.name = "Point";
        v.isValueType = true;
        v.isClass = false;
        v.isSealed = true;
        // Supplies what GetDefaultValue returns for this type.
        v.makeDefault = [] { return std::any(0.0f); };
        TypeRegistry::Register(typeid(float), v);
    }
    void TearDown() override {
        // The registry is shared by the whole program, so these entries would otherwise reach
        // later tests.
        TypeRegistry::ResetForTests();
        LoggerFixture::TearDown();
    }
};

TEST_F(ReflectionTest, MembersByNameAndVisibility) {
    Widget w;
    EXPECT_EQ(std::any_cast<int>(ReflectionUtility::FindPrivateFiled("secret", &w, typeid(Widget))), 7);
    EXPECT_EQ(std::any_cast<std::string>(ReflectionUtility::FindPublicFiled("label", &w, typeid(Widget))), "w");
    EXPECT_FALSE(ReflectionUtility::FindPublicFiled("secret", &w, typeid(Widget)).has_value());  // not public
    EXPECT_FALSE(ReflectionUtility::FindPublicFiled("none", &w, typeid(Widget)).has_value());
    // 2 * 3 + 7 = 13, with the 7 read from this instance.
    EXPECT_EQ(std::any_cast<int>(ReflectionUtility::CallPrivateMemberMethod(&w, "Twice", {std::any(3)})), 13);
    EXPECT_EQ(std::any_cast<int>(ReflectionUtility::CallStaticMethod(typeid(Widget), "Make", {})), 1);
    // Twice is registered as an instance method, so the static lookup does not find it and returns
    // an empty value.
    EXPECT_FALSE(ReflectionUtility::CallStaticMethod(typeid(Widget), "Twice", {}).has_value());
    EXPECT_EQ(std::any_cast<std::string>(ReflectionUtility::FindPrivateProperties("Label", &w, typeid(Widget))), "w");
    EXPECT_FALSE(ReflectionUtility::FindPrivateProperties("Nope", &w, typeid(Widget)).has_value());
    Flush();
    // A failed lookup does not throw. It returns an empty value and leaves one of these messages
    // in the log.
    EXPECT_TRUE(console.Contains("Null FiledInfo  Widget :: secret"));
    EXPECT_TRUE(console.Contains("Null Property"));
    EXPECT_TRUE(console.Contains("Null Method"));
    EXPECT_TRUE(console.Contains("Null PropertyInfo  Widget : Nope"));
    const auto& fields = TypeRegistry::Find(typeid(Widget))->fields;
    EXPECT_TRUE(ReflectionUtility::IsPublicConstMember(fields[2]));
    EXPECT_FALSE(ReflectionUtility::IsConstMember(fields[2]));
    EXPECT_TRUE(ReflectionUtility::IsConstMember(fields[0]));
    EXPECT_EQ(std::any_cast<float>(ReflectionUtility::GetDefaultValue(typeid(float))), 0.0f);
    // Widget is not a value type, so it has no default and the result is empty.
    EXPECT_FALSE(ReflectionUtility::GetDefaultValue(typeid(Widget)).has_value());
}

TEST_F(ReflectionTest, TypeFeaturesSetOneBitOfEachPair) {
    using F = TypeFeatureEnum;
    const F st = ReflectionUtility::GetTypeFeature(typeid(int*));
    // Registered as both abstract and sealed, the type counts as static and reports the negative
    // flag of the other two pairs.
    EXPECT_EQ(st & (F::Static | F::NonAbstract | F::NonSealed), F::Static | F::NonAbstract | F::NonSealed);
    EXPECT_TRUE(ReflectionUtility::FilterTypeFeature(typeid(Widget), F::Public | F::Class));
    EXPECT_TRUE(ReflectionUtility::FilterTypeFeature(typeid(Widget), F::Sealed));
    // Widget passes with the same flags, while Point fails because it is not a class. One matching
    // flag is therefore not enough.
    EXPECT_FALSE(ReflectionUtility::FilterTypeFeature(typeid(float), F::Public | F::Class));
    // Here one match suffices: Point is a struct but not a class, and the answer is still true.
    EXPECT_TRUE(ReflectionUtility::FilterIgnoreTypeFeature(typeid(float), F::Class | F::Struct));
    const auto bits = static_cast<int32_t>(ReflectionUtility::GetTypeFeature(typeid(Widget)));
    // One bit from each of eight pairs, so the count stays 8 whatever the type is.
    EXPECT_EQ(__builtin_popcount(bits), 8);
}

enum class Tagged { A = 1, B = 2, C = 3 };

TEST_F(ReflectionTest, AnnotationsOfEnumerationMembers) {
    // A is registered without annotations, B with a label, and C not at all. The lookups for A and
    // C both give null.
    EnumInfo<Tagged>::Register({{Tagged::A, "A", {}},
                                {Tagged::B, "B", {std::make_shared<LabelTextAttribute>("Second")}}});
    auto label = ReflectionUtility::GetCustomAttribute<LabelTextAttribute>(Tagged::B);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text, "Second");
    EXPECT_EQ(ReflectionUtility::GetCustomAttributeEx<LabelTextAttribute>(Tagged::A), nullptr);
    EXPECT_EQ(ReflectionUtility::GetCustomAttribute<LabelTextAttribute>(Tagged::C), nullptr);  // no named member
}

TEST(StringUtilityTest, PrefixesAndContainment) {
    struct Case {
        const char *a, *b;
        int prefix, contain;
    };
    // The third value is the index of the last character of the common prefix: "abc" and "abd"
    // share "ab", so 1, and no common start gives -1. The fourth is 1 when a contains b, -1 when
    // only b contains a, and 0 when neither does. Equal texts count as a containing b.
    for (Case c : {Case{"abc", "abd", 1, 0}, Case{"abc", "xbc", -1, 0}, Case{"abc", "abc", 2, 1}, Case{"abc", "b", -1, 1},
                   Case{"b", "abc", -1, -1}, Case{"ab", "cd", -1, 0}, Case{"", "x", -1, -1}}) {
        EXPECT_EQ(StringUtility::LastIndexOfSamePart(c.a, c.b), c.prefix) << c.a << " " << c.b;
        EXPECT_EQ(StringUtility::CompareContain(c.a, c.b), c.contain) << c.a << " " << c.b;
    }
    EXPECT_THROW(StringUtility::LastIndexOfSamePart(nullptr, "x"), ArgumentNullException);
    try {
        StringUtility::LastIndexOfSamePart("x", nullptr);
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName, "b");
    }
    // Null is allowed here and counts as no containment, whereas the prefix search throws.
    EXPECT_EQ(StringUtility::CompareContain(nullptr, "a"), 0);
    EXPECT_EQ(StringUtility::CompareContain("ABC", "b", StringComparison::OrdinalIgnoreCase), 1);
    EXPECT_TRUE(StringUtility::ContainsNonAsciiChar("断言"));
    EXPECT_FALSE(StringUtility::ContainsNonAsciiChar("ascii"));
}

TEST(StringUtilityTest, JoinDumpAndParse) {
    std::vector<const char*> items{"1", nullptr, "x"};
    // A null item becomes an empty piece and keeps its separators, so positions are not shifted.
    EXPECT_EQ(StringUtility::Join(",", &items), "1,,x");
    // The cast names the element type, which a bare nullptr could not supply to the template.
    EXPECT_EQ(StringUtility::Join(",", static_cast<std::vector<int>*>(nullptr)), "");
    std::map<std::string, std::optional<std::string>> m{{"a", "1"}, {"b", std::nullopt}};
    EXPECT_EQ(StringUtility::DictionaryToString(&m), "a='1', b='(null)'");
    // A null map gives no string at all, which callers can tell apart from the dump of a map.
    EXPECT_EQ(StringUtility::DictionaryToString(static_cast<decltype(m)*>(nullptr)), std::nullopt);
    // Empty pieces are skipped rather than parsed, so the doubled comma causes no error.
    EXPECT_EQ(StringUtility::ParseArray<int>(",", "1,,2"), (std::vector<int>{1, 2}));
    EXPECT_EQ(StringUtility::ParseArray<int>("", "1,2"), std::vector<int>{});
    // A null separator yields no items. The text is not taken as a single piece.
    EXPECT_EQ(StringUtility::ParseArray<int>(nullptr, "1,2"), std::vector<int>{});
    EXPECT_EQ(StringUtility::ParseArray<std::string>("::", "a::::b::"), (std::vector<std::string>{"a", "b"}));
    // Blanks around a number are accepted.
    EXPECT_EQ(StringUtility::ParseArray<float>(";", " 1.5;-2 "), (std::vector<float>{1.5f, -2.0f}));
    EXPECT_EQ(StringUtility::ParseArray<bool>(",", "True,false"), (std::vector<bool>{true, false}));
    EXPECT_THROW(StringUtility::ParseArray<int>(",", "1,x"), Quarn::FormatException);
    // Well formed but larger than INT32_MAX, so it is reported as an overflow and not as a format
    // error.
    EXPECT_THROW(StringUtility::ParseArray<int>(",", "99999999999"), std::overflow_error);
    EXPECT_EQ(StringExtensions::ToStringEx(static_cast<const char*>(nullptr)), std::nullopt);
    EXPECT_EQ(StringExtensions::ToStringEx(5), "5");
    EXPECT_FALSE(StackTraceUtility::GetCurrentStackTrace().empty());
}

TEST(DictionaryUtilTest, PairStringsAndClampedEntries) {
    EXPECT_EQ(DictionaryUtil::ToPairString(std::map<int, int>{}), "{}");
    EXPECT_EQ(StringTool::ToValueString(std::map<int, int>{{1, 2}}), "{\n{1: 2},\n}");
    std::map<std::string, int> ints;
    DictionaryHelper::AddInt(ints, "k", -5);
    // A new entry starts from zero, and the sum of -5 is raised to the lower limit 0.
    EXPECT_EQ(ints["k"], 0);
    DictionaryHelper::AddInt(ints, "k", 3);
    // 3 + INT32_MAX does not fit in an int, so the helper has to limit the sum without overflowing
    // on the way.
    DictionaryHelper::AddInt(ints, "k", INT32_MAX);
    EXPECT_EQ(ints["k"], INT32_MAX);  // saturates
    std::map<std::string, float> floats;
    DictionaryHelper::AddFloat(floats, "f", 0.5f, 1.0f);
    // The last argument is a lower bound: 0.5 is raised to 1.0.
    EXPECT_EQ(floats["f"], 1.0f);
    DictionaryHelper::SetFloat(floats, "f", 2.5f);
    // Set replaces the entry. Adding would have given 3.5.
    EXPECT_EQ(floats["f"], 2.5f);
}

TEST(CryptographyUtilTest, KnownDigests) {
    // The published SHA-256 test value for "abc", in lowercase hex.
    EXPECT_EQ(CryptographyUtil::GetSHA256Hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(CryptographyUtil::GetSHA256Hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The raw bytes match the text form: the first byte is its first two digits.
    EXPECT_EQ(CryptographyUtil::GetSHA256HashBytes("abc")[0], 0xba);
    EXPECT_EQ(CryptographyUtil::ToHex(CryptographyUtil::MD5Bytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // The cast selects the char pointer overload, the one that can receive null.
    EXPECT_THROW(CryptographyUtil::GetSHA256Hash(static_cast<const char*>(nullptr)), ArgumentNullException);
}

}  // namespace
