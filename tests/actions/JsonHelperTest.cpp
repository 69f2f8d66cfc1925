// How action files read their values: through the text, enumerations by name
// or number, integers range-checked, optional keys with fixed defaults.
#include "tests/actions/ActionsFixture.h"

using namespace actions_test;

namespace {
// Adds nothing of its own; it names the suite and brings in the clean log that the malformed-text
// check counts in.
class JsonHelperTest : public ActionsTest {};

// Gives back a document by value. Child returns pointers into it, so a test keeps the document in
// a local for as long as it uses the nodes.
Json Parse(const std::string& text) { return Json::parse(text); }
}  // namespace

TEST_F(JsonHelperTest, ScalarsAreReadThroughTheirTextAndOutOfRangeIntegersAreErrors) {
    // The value is raw JSON text, so "7" is a number and "\"7\"" a string. The result is kept as a
    // double because that holds every 32-bit integer and every float exactly; a bool counts as 1
    // or 0.
    struct Case {
        const char* value;  // the JSON value of the key "v"
        char kind;          // i int, b bool, f float, e EActionState
        bool ok;
        double expect;
    };
    // The integer rows sit on both sides of the 32-bit limits: 2147483647 reads, 2147483648
    // doesn't, as number or as text. 1e300 fits a double but not a float, whose largest value is
    // about 3.4e38. 4294967299 is 2^32 + 3: cut to 32 bits it would turn into 3, the value of
    // Skill, so the error shows that it is checked and not cut.
    const Case cases[] = {
        {"7", 'i', true, 7},
        {"\"7\"", 'i', true, 7},
        {"\" -12 \"", 'i', true, -12},
        {"7.0", 'i', true, 7},
        {"7.5", 'i', false, 0},
        {"\"7.5\"", 'i', false, 0},
        {"2147483647", 'i', true, 2147483647.0},
        {"-2147483648", 'i', true, -2147483648.0},
        {"2147483648", 'i', false, 0},
        {"\"2147483648\"", 'i', false, 0},
        {"-2147483649", 'i', false, 0},
        {"18446744073709551616", 'i', false, 0},
        {"1e40", 'i', false, 0},
        {"true", 'i', false, 0},
        {"\"\"", 'i', false, 0},
        {"null", 'i', true, 0},
        {"\"TRUE\"", 'b', true, 1},
        {"\" false \"", 'b', true, 0},
        {"true", 'b', true, 1},
        {"1", 'b', false, 0},
        {"\"yes\"", 'b', false, 0},
        {"null", 'b', true, 0},
        {"1.25", 'f', true, 1.25},
        {"\"-0.5\"", 'f', true, -0.5},
        {"\"1e3\"", 'f', true, 1000},
        {"\"1,5\"", 'f', false, 0},
        {"\"nan\"", 'f', false, 0},
        {"\"inf\"", 'f', false, 0},
        {"1e300", 'f', false, 0},
        {"\"Skill\"", 'e', true, 3},
        {"3", 'e', true, 3},
        {"\"3\"", 'e', true, 3},
        {"42", 'e', true, 42},  // a number naming no member is taken as it is
        {"\"skill\"", 'e', false, 0},
        {"\"Dance\"", 'e', false, 0},
        {"4294967299", 'e', false, 0},
    };
    for (const Case& c : cases) {
        // Parsed outside the try block, so a mistake in the table's own JSON can't pass for an
        // expected read error.
        const Json doc = Parse(std::string("{\"v\": ") + c.value + "}");
        const Json* node = JsonHelper::Child(&doc, "v");
        // Starts again at 0 for each row, so no row can pass on the value of the one before.
        double got = 0;
        try {
            switch (c.kind) {
                case 'i': got = JsonHelper::ReadInt(node); break;
                case 'b': got = JsonHelper::ReadBool(node) ? 1 : 0; break;
                case 'f': got = JsonHelper::ReadFloat(node); break;
                // The cast goes through the enumeration's number, which lets the row with 42 be
                // compared although no member has that value.
                case 'e': got = static_cast<double>(JsonHelper::ReadEnum<EActionState>(node)); break;
            }
            // Reached only when the read didn't throw, so a row marked as an error fails here.
            EXPECT_TRUE(c.ok) << c.value << " as " << c.kind << " should be an error";
            // The fractions in the table, 1.25 and -0.5, are exact in binary, so widening the
            // float to a double adds no difference.
            EXPECT_DOUBLE_EQ(got, c.expect) << c.value << " as " << c.kind;
        } catch (const JsonReadError& e) {
            // Only JsonReadError counts as the expected error; an exception of another type leaves
            // the loop and fails the test.
            EXPECT_FALSE(c.ok) << c.value << " as " << c.kind << ": " << e.what();
        }
    }
}

TEST_F(JsonHelperTest, TextsOptionalKeysAndRequiredKeys) {
    // One key for each case: a text, a number, a bool, a null, a full vector and one without its
    // "y". The key "absent" is deliberately not there.
    const Json doc = Parse(R"({"s": "abc", "n": 5, "b": false, "z": null, "v": {"x": 1, "y": "2"}, "w": {"x": 1}})");
    EXPECT_EQ(JsonHelper::ReadString(JsonHelper::Child(&doc, "s")), "abc");
    EXPECT_EQ(JsonHelper::ReadString(JsonHelper::Child(&doc, "n")), "5") << "a number in its text form";
    // The text form of a bool has a capital letter, unlike the JSON it was read from.
    EXPECT_EQ(JsonHelper::ReadString(JsonHelper::Child(&doc, "b")), "False");
    // Require accepts a key whose value is null; only a missing key throws. The result is an empty
    // optional, which differs from an empty text.
    EXPECT_EQ(JsonHelper::ReadString(JsonHelper::Require(&doc, "z")), std::nullopt) << "JSON null reads as null";
    EXPECT_EQ(JsonHelper::ReadStringOrDefault(&doc, "absent"), "");
    EXPECT_EQ(JsonHelper::ReadIntOrDefault(&doc, "absent"), 0);
    EXPECT_FALSE(JsonHelper::ReadBoolOrDefault(&doc, "absent"));
    EXPECT_EQ(JsonHelper::ReadEnumOrDefault<EAnimType>(&doc, "absent"), EAnimType::EAT_SetBool);
    // The default stands in for a missing key only: "abc" is there but is no integer.
    EXPECT_THROW(JsonHelper::ReadIntOrDefault(&doc, "s"), JsonReadError) << "present but malformed is an error";
    EXPECT_THROW(JsonHelper::Require(&doc, "absent"), JsonReadError);
    // "y" is the text "2" here, so the parts of a vector are read through their text like single
    // numbers.
    const engine::Vector2 v = JsonHelper::ReadVector2(JsonHelper::Child(&doc, "v"));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_THROW(JsonHelper::ReadVector2(JsonHelper::Child(&doc, "w")), JsonReadError) << "both keys are required";
    EXPECT_EQ(JsonHelper::ReadVector2OrDefault(&doc, "absent").x, 0.0f);
    const Json list = Parse(R"(["a", null, 3])");
    // A null item keeps its place as an empty optional, so the positions in the list still match
    // the file: three items in, three out.
    auto texts = JsonHelper::ReadListString(&list);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "a");
    EXPECT_EQ(texts[1], std::nullopt);
    EXPECT_EQ(texts[2], "3");
}

TEST_F(JsonHelperTest, TimedPositionsSkipMalformedTextsAndTheWriterRoundTrips) {
    // The first and last texts are good, the last with blanks around its parts. The second has
    // three parts instead of four, and the third has a letter where a number belongs.
    const Json list = Parse(R"(["1.5,2,10,True", "1.5,2,10", "a,2,10,True", " -3 , 4.25 ,7, false "])");
    auto infos = JsonHelper::ReadTimedPositionInfo(&list);
    // Stops the test here if the count is wrong, because the checks below index the list.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].FrameIndex, 10);
    EXPECT_EQ(infos[0].Pos.x, 1.5f);
    EXPECT_TRUE(infos[0].IsUserMarked);
    EXPECT_EQ(infos[1].Pos.y, 4.25f);
    // The needle holds the bad text itself, so this counts the report about that one entry.
    EXPECT_EQ(LogCount("读取技能数据异常!,值:a,2,10,True"), 1u) << "only the unparsable one is reported";

    JsonWriter w;
    w.WriteObjectStart();
    // Writes the list just read, so the check on back["t"][0] covers the whole way from text to
    // value and back to the same text.
    JsonHelper::WriteProperty(w, "t", infos);
    JsonHelper::WriteProperty(w, "v", engine::Vector2{0.5f, -1.0f});
    JsonHelper::WriteProperty(w, "s", std::optional<std::string>());
    // The cast picks the overload for a collider list; a bare nullptr has no type to choose by.
    JsonHelper::WriteProperty(w, "c", static_cast<const std::vector<ColliderData>*>(nullptr));
    std::vector<ColliderData> colliders(1);
    // Four different numbers, so a mixed-up pair or axis would show: the offset's y of 4 can only
    // come from the second pair.
    colliders[0].SetData(EColliderType::Attack, EColliderShapeType::Circle, {1, 2}, {3, 4});
    JsonHelper::WriteProperty(w, "d", &colliders);
    JsonHelper::WriteEnum(w, "e", EActionState::Skill);
    w.WriteObjectEnd();
    const Json back = Parse(w.str());
    EXPECT_EQ(back["t"][0], "1.5,2,10,True");
    EXPECT_EQ(back["v"]["y"], -1.0);
    EXPECT_EQ(back["s"], "") << "a null text is written as empty";
    EXPECT_FALSE(back.contains("c")) << "a null collider list writes nothing at all";
    EXPECT_EQ(back["e"], "Skill");
    // Reads from the document the writer made, so writing and reading have to agree on the
    // collider's keys and enumeration names.
    auto read = JsonHelper::ReadColliderData(&back["d"]);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].ColliderType, EColliderType::Attack);
    EXPECT_EQ(read[0].ShapeType, EColliderShapeType::Circle);
    EXPECT_EQ(read[0].OffsetConfig.y, 4.0f);
    EXPECT_FALSE(read[0].IsValid()) << "no parent actor";
}
