// Strict reading of field values: one table of cases per field type.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "config/records/AllRecords.h"
#include "config/records/RecordReader.h"

namespace {

using nlohmann::json;
using cfg::read::Read;

// Checks how JSON values become typed config fields and which inputs are refused. Most tests pass
// a table of JSON texts to RunCases, which parses each text, reads it as the given type and
// compares either the value or the field path carried by the exception. A path leads from the
// outermost value to the failing spot, so "[0].intValue" is a field of the first list element. The
// tests at the end read whole records, where the order of reading decides which of several bad
// fields is named.
enum class Outcome { Ok, Schema, Duplicate };

template <class T>
struct Case {
    const char* text;
    Outcome outcome;
    // Used for accepted input; refused cases leave it at its default.
    T expected{};
    // Stays empty when the value itself is bad, as there is no enclosing element or key to name.
    const char* field = "";  // expected field path of the error
};

template <class T>
void RunCases(const char* typeName, std::initializer_list<Case<T>> cases) {
    for (const auto& c : cases) {
        // Adds the type and the JSON text to any failure below, since the line number is the same
        // for every row.
        SCOPED_TRACE(std::string(typeName) + " from " + c.text);
        const json node = json::parse(c.text);
        switch (c.outcome) {
            case Outcome::Ok: EXPECT_EQ(Read<T>(node), c.expected); break;
            case Outcome::Schema:
                try {
                    (void)Read<T>(node);
                    ADD_FAILURE() << "accepted";
                } catch (const cfg::SerializationException& e) {
                    EXPECT_EQ(e.Field(), c.field);
                    EXPECT_EQ(e.Message(), "");  // schema errors carry no message of their own
                }
                break;
            case Outcome::Duplicate:
                try {
                    (void)Read<T>(node);
                    // Reached when the read did not throw, so wrongly accepted input is reported
                    // instead of passing silently.
                    ADD_FAILURE() << "accepted";
                } catch (const cfg::DuplicateKeyException& e) {
                    EXPECT_EQ(e.Field(), c.field);
                }
                break;
        }
    }
}

TEST(FieldReading, IntTruncatesTowardZeroAndRejectsWhatDoesNotFit) {
    // The range applies to the truncated value: 2147483647.9 becomes 2147483647 and fits, while
    // 2147483648 does not. The lowest value is written as a subtraction because 2147483648 is no
    // int literal that could be negated.
    RunCases<int32_t>("int", {
        {"7", Outcome::Ok, 7},
        {"7.9", Outcome::Ok, 7},
        {"-7.9", Outcome::Ok, -7},
        {"-0.5", Outcome::Ok, 0},
        {"2147483647", Outcome::Ok, 2147483647},
        {"-2147483648", Outcome::Ok, -2147483647 - 1},
        {"2147483647.9", Outcome::Ok, 2147483647},
        {"-2147483648.9", Outcome::Ok, -2147483647 - 1},
        {"2147483648", Outcome::Schema},
        {"-2147483649", Outcome::Schema},
        {"18446744073709551615", Outcome::Schema},
        {"1e10", Outcome::Schema},
        {"-1e300", Outcome::Schema},
        {"\"5\"", Outcome::Schema},
        {"true", Outcome::Schema},
        {"null", Outcome::Schema},
        {"[1]", Outcome::Schema},
        {"{}", Outcome::Schema},
    });
}

TEST(FieldReading, FloatTakesAnyNumberThatFitsSinglePrecision) {
    // Too small and too large are treated differently: 1e-50 is rounded to 0 and accepted, while
    // 1e39 exceeds the largest float, about 3.4e38, and is refused.
    RunCases<float>("float", {
        {"2", Outcome::Ok, 2.0f},
        {"1.5", Outcome::Ok, 1.5f},
        {"-0.1", Outcome::Ok, -0.1f},
        {"3.4e38", Outcome::Ok, 3.4e38f},
        {"1e-50", Outcome::Ok, 0.0f},
        {"1e39", Outcome::Schema},
        {"-1e300", Outcome::Schema},
        {"\"1.5\"", Outcome::Schema},
        {"false", Outcome::Schema},
        {"null", Outcome::Schema},
    });
}

TEST(FieldReading, BoolIsOnlyTrueOrFalse) {
    // The numbers 1 and 0 are not taken as truth values, and neither is the text "true".
    RunCases<bool>("bool", {
        {"true", Outcome::Ok, true},
        {"false", Outcome::Ok, false},
        {"1", Outcome::Schema},
        {"0", Outcome::Schema},
        {"\"true\"", Outcome::Schema},
        {"null", Outcome::Schema},
    });
}

TEST(FieldReading, StringIsOnlyAString) {
    RunCases<std::string>("string", {
        {"\"\"", Outcome::Ok, ""},
        {"\"abc\"", Outcome::Ok, "abc"},
        {"\"音效\"", Outcome::Ok, "音效"},
        {"5", Outcome::Schema},
        {"null", Outcome::Schema},
        {"[\"a\"]", Outcome::Schema},
    });
}

// An enumeration takes a member's value (a flag set any sum of its members'
// bits); a number no member has is refused, naming the enumeration.
TEST(FieldReading, EnumerationTakesOnlyItsMembersValues) {
    // Truncation comes before the member check, so 5.9 is read as 5, Attack. 4294967296 has to be
    // refused rather than wrap round to 0 in 32 bits, and a member's name is not accepted in place
    // of its number.
    RunCases<cfg::E_PropertyType>("E_PropertyType", {
        {"28", Outcome::Ok, cfg::E_PropertyType::Count},
        {"29", Outcome::Ok, cfg::E_PropertyType::BaseHp},
        {"5.9", Outcome::Ok, cfg::E_PropertyType::Attack},
        {"1000", Outcome::Schema},
        {"-1", Outcome::Schema},
        {"4294967296", Outcome::Schema},
        {"\"Attack\"", Outcome::Schema},
    });
    // 33 is 32 + 1, two members' bits, and passes without being a member itself. -8192 contains
    // the Boss bit but also every higher bit, including ones that belong to no member.
    RunCases<cfg::E_TagType>("E_TagType", {
        {"8192", Outcome::Ok, cfg::E_TagType::Boss},
        {"33", Outcome::Ok, cfg::E_TagType::Common | cfg::E_TagType::Human},
        {"1140849919", Outcome::Ok, cfg::E_TagType::All},
        {"256", Outcome::Schema},  // a bit no member has
        {"-8192", Outcome::Schema},
    });
    // Here -1 is a member and is accepted, so a negative number is not refused merely for its
    // sign.
    RunCases<cfg::E_Currency>("E_Currency", {{"-1", Outcome::Ok, cfg::E_Currency::None}, {"3", Outcome::Schema}});
    try {
        // Called directly because RunCases does not compare the detail text.
        cfg::read::Read<cfg::E_ItemType>(nlohmann::json(999));
        ADD_FAILURE() << "999 read as an item type";
    } catch (const cfg::SerializationException& e) {
        EXPECT_EQ(e.Detail(), "999 names no member of E_ItemType");
    }
}

TEST(FieldReading, ListsAndArraysCheckEveryElement) {
    using V = std::vector<int32_t>;
    // Indexes count from zero and the element at fault is named: in [1, "2"] that is "[1]". An
    // object with numeric keys does not pass as a list.
    RunCases<V>("list<int>", {
        {"[]", Outcome::Ok, V{}},
        {"[1, 2.7, -3]", Outcome::Ok, V{1, 2, -3}},
        {"[1, \"2\"]", Outcome::Schema, {}, "[1]"},
        {"[1, 3000000000]", Outcome::Schema, {}, "[1]"},
        {"{\"0\": 1}", Outcome::Schema},
        {"null", Outcome::Schema},
    });
    using VV = std::vector<std::vector<std::string>>;
    // Nested lists add one index per level, so the 1 in [["a", 1]] is reported as "[0][1]".
    RunCases<VV>("array<array<string>>", {
        {"[[\"a\"], [], [\"b\", \"c\"]]", Outcome::Ok, VV{{"a"}, {}, {"b", "c"}}},
        {"[[\"a\"], \"b\"]", Outcome::Schema, {}, "[1]"},
        {"[[\"a\", 1]]", Outcome::Schema, {}, "[0][1]"},
    });
    using VS = std::vector<cfg::StringInt>;
    cfg::StringInt coins;
    coins.Id = "IN00001";
    coins.IntValue = 5;
    // The element's own fields follow the rules for their types: 5.5 is cut to 5 and equals the
    // expected record. An unknown key is ignored, but an absent one is an error.
    RunCases<VS>("list<StringInt>", {
        {R"([{"id": "IN00001", "intValue": 5.5}])", Outcome::Ok, VS{coins}},
        {R"([{"id": "IN00001", "intValue": 5, "extra": true}])", Outcome::Ok, VS{coins}},
        {R"([["IN00001", 5]])", Outcome::Schema, {}, "[0]"},
        {R"([{"id": "IN00001"}])", Outcome::Schema, {}, "[0].intValue"},
        {R"([{"id": 7, "intValue": 5}])", Outcome::Schema, {}, "[0].id"},
    });
}

TEST(FieldReading, DictionaryKeepsFileOrderAndRejectsRepeatsAndBadPairs) {
    using D = cfg::Dictionary<int32_t, float>;
    // Lists the keys as iteration yields them, which makes the stored order visible.
    const auto keys = [](const D& d) {
        std::vector<int32_t> out;
        for (const auto& [k, v] : d) out.push_back(k);
        return out;
    };
    EXPECT_EQ(keys(Read<D>(json::parse("[[1, 0.5], [3, 0.8]]"))), (std::vector<int32_t>{1, 3}));
    // The same keys as above in reverse. A dictionary that sorted its keys would give 1, 3 for
    // both.
    EXPECT_EQ(keys(Read<D>(json::parse("[[3, 0.8], [1, 0.5]]"))), (std::vector<int32_t>{3, 1}));
    EXPECT_FLOAT_EQ(*Read<D>(json::parse("[[3, 0.8]]")).Find(3), 0.8f);
    EXPECT_EQ(Read<D>(json::parse("[]")).Count(), 0u);

    // For a repeated key the second pair is named, hence "[1]". A bad key or value inside a pair
    // is reported as the pair, "[0]", and not with a further index.
    RunCases<D>("dict<int,float>", {
        {"[[1, 0.5], [1, 0.8]]", Outcome::Duplicate, {}, "[1]"},
        {"[[1]]", Outcome::Schema, {}, "[0]"},
        {"[[1, 0.5, 2]]", Outcome::Schema, {}, "[0]"},
        {"[1, 0.5]", Outcome::Schema, {}, "[0]"},
        {"[[\"1\", 0.5]]", Outcome::Schema, {}, "[0]"},
        {"[[1, \"x\"]]", Outcome::Schema, {}, "[0]"},
        {"{\"1\": 0.5}", Outcome::Schema},
    });
    using SD = cfg::Dictionary<std::string, int32_t>;
    RunCases<SD>("dict<string,int>", {
        {"[[\"IN00001\", 5], [\"IN00001\", 6]]", Outcome::Duplicate, {}, "[1]"},
        {"[[5, 5]]", Outcome::Schema, {}, "[0]"},
    });
}

TEST(ValueRecords, ReadAsThePartsDescribe) {
    const auto cur = cfg::CurrencyStruct::DeserializeCurrencyStruct(json::parse(R"({"id": -1, "count": 0})"));
    EXPECT_EQ(cur.Id, cfg::E_Currency::None);
    EXPECT_EQ(cur.Count, 0);

    // Valid for two components and one short for three, so the same object serves the accepted and
    // the refused read.
    const json xy = json::parse(R"({"x": 1.5, "y": 2})");
    const auto v2 = cfg::vector2::Deserializevector2(xy);
    EXPECT_FLOAT_EQ(v2.X, 1.5f);
    EXPECT_FLOAT_EQ(v2.Y, 2.0f);
    try {
        (void)cfg::vector3::Deserializevector3(xy);
        ADD_FAILURE() << "vector3 without z accepted";
    } catch (const cfg::SerializationException& e) {
        EXPECT_EQ(e.Field(), "z");
    }

    const auto rule = cfg::SpecialCardRuleStruct::DeserializeSpecialCardRuleStruct(
        json::parse(R"({"wave": 3, "targetTag": 8192, "targetNum": 2})"));
    EXPECT_EQ(rule.TargetTag, cfg::E_TagType::Boss);
    EXPECT_EQ(rule.Wave, 3);

    // The values are right, but records are read by key, so a list in field order is refused.
    EXPECT_THROW(cfg::StringInt::DeserializeStringInt(json::parse(R"(["IN00001", 5])")),
                 cfg::SerializationException);
}

TEST(Records, FirstBadFieldInReadOrderIsNamedAndExtraKeysAreIgnored) {
    json row = json::parse(R"({"id": "click", "bgm": false, "resPath": "a", "unused": [1, 2]})");
    const auto audio = cfg::AudioConfig::DeserializeAudioConfig(row);
    EXPECT_EQ(audio.Id, "click");
    EXPECT_EQ(audio.ResPath, "a");

    // Two faults at once: bgm is now a number and resPath is gone. The error must name the one
    // that is read first.
    row["bgm"] = 1;
    row.erase("resPath");
    try {
        (void)cfg::AudioConfig(row);
        ADD_FAILURE();
    } catch (const cfg::SerializationException& e) {
        EXPECT_EQ(e.Field(), "bgm");  // read before "resPath"
        EXPECT_NE(std::string(e.what()).find("bgm"), std::string::npos);
    }
    // With bgm valid again, reading gets as far as resPath, so the second fault is now the one
    // reported.
    row["bgm"] = true;
    try {
        (void)cfg::AudioConfig(row);
        ADD_FAILURE();
    } catch (const cfg::SerializationException& e) {
        EXPECT_EQ(e.Field(), "resPath");
        EXPECT_NE(e.Detail().find("missing"), std::string::npos);
    }
    // An empty array holds no bad field, so what is refused here is the type of the record itself.
    EXPECT_THROW(cfg::AudioConfig::DeserializeAudioConfig(json::array()), cfg::SerializationException);
}

TEST(Records, UnitLevelPropertiesArePairsOfPropertyAndFloat) {
    // Fills in the whole row because an absent field is an error, which would hide what this test
    // is about.
    json row = {{"id", 1}, {"key", "U"}, {"tag", 0}, {"name", ""}, {"atk", 1}, {"atkInterval", 1},
                {"hpMax", 10}, {"moveSpeed", 1}, {"atkRange", 1}, {"recover", 0}, {"lifeSteal", 0},
                {"targetNum", 1}, {"secondTargetDmgFactor", 0}, {"originLevel", 1},
                {"levelAddProperties", json::parse("[[5, 2.5]]")}, {"exp", 0}, {"coin", 1},
                {"atkDelay", 0}, {"hpBarHeight", 1}, {"hpBarLen", 1}, {"bullets", json::array()},
                {"buffs", json::array()}, {"actionGroup", ""}, {"skills", json::array()},
                {"deadVFXPath", ""}, {"resPath", ""}};
    const cfg::UnitConfig unit(row);
    ASSERT_EQ(unit.LevelAddProperties.Count(), 1u);
    // The pair's key is the number 5, which is read as the member Attack and can then be looked up
    // by it.
    EXPECT_FLOAT_EQ(*unit.LevelAddProperties.Find(cfg::E_PropertyType::Attack), 2.5f);

    row["levelAddProperties"] = json::parse("[[5, 2.5], [5, 1]]");
    try {
        (void)cfg::UnitConfig(row);
        ADD_FAILURE();
    } catch (const cfg::DuplicateKeyException& e) {
        // The path joins the record's key with the index of the repeated pair.
        EXPECT_EQ(e.Field(), "levelAddProperties[1]");
    }
}

}  // namespace
