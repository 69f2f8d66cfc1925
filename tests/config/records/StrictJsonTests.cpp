// The strict parser: the same document as the ordinary parser, except that a
// member name repeated in one object is an error naming where it happened.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "config/records/ConfigErrors.h"
#include "config/records/StrictJson.h"

namespace {

using nlohmann::json;

TEST(StrictJson, ParsesLikeTheOrdinaryParser) {
    // The last text reaches both ends of the 64-bit integers: 2^64 - 1 fits only an unsigned
    // number and -2^63 only a signed one, so the strict parser has to handle both integer forms.
    const char* texts[] = {
        R"([])",
        R"([{"id": 1, "name": "a", "list": [1, 2.5, -3, true, null, "x"], "obj": {"k": [[1, 0.5]]}}])",
        R"({"a": {"b": {"c": []}}})",
        R"("just a string")",
        R"([18446744073709551615, -9223372036854775808, 1e300])",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(cfg::ParseStrict(t, "f"), json::parse(t));
    }
}

// The row counts from 0 in an outer array and is -1 when the document is not an array. The field
// is the path inside that row, with list positions also counted from 0.
struct DuplicateCase {
    const char* text;
    int row;
    const char* field;
};

TEST(StrictJson, RepeatedMemberNameNamesFileRowAndField) {
    // Names clash only within one object. In the second text the row's id and the first id of
    // rewards[0] do not collide; the second id of that reward does.
    const DuplicateCase cases[] = {
        {R"([{"id": 1}, {"id": 2, "name": "a", "id": 3}])", 1, "id"},
        {R"([{"id": 1, "rewards": [{"id": "a", "intValue": 1, "id": "b"}]}])", 0, "rewards[0].id"},
        {R"([{"id": 1, "anchor": {"x": 1, "x": 2}}])", 0, "anchor.x"},
        {R"([{"a": [[1, 2], {"b": 1, "b": 2}]}])", 0, "a[1].b"},
        {R"({"k": 1, "k": 2})", -1, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)cfg::ParseStrict(c.text, "tbl_tblitem");
            // Records a failure without leaving the loop, so the remaining texts still run.
            ADD_FAILURE() << "accepted";
        } catch (const cfg::DuplicateKeyException& e) {
            EXPECT_EQ(e.File(), "tbl_tblitem");
            EXPECT_EQ(e.Row(), c.row);
            EXPECT_EQ(e.Field(), c.field);
            EXPECT_NE(std::string(e.what()).find("tbl_tblitem"), std::string::npos);
        }
    }
}

TEST(StrictJson, MalformedTextIsAParseErrorNamingTheFile) {
    const char* texts[] = {"", "[", "[{\"id\": 1,}]", "[1] 2", "{\"a\" 1}", "[\"\\u12\"]", "[1e400]", "nul"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        try {
            (void)cfg::ParseStrict(t, "tbl_tblwave");
            ADD_FAILURE() << "accepted";
        } catch (const cfg::JsonParseException& e) {
            EXPECT_EQ(e.File(), "tbl_tblwave");
            EXPECT_FALSE(e.Message().empty());
        }
    }
}

TEST(StrictJson, NestingBeyondTheLimitIsRefused) {
    // The limit is inclusive: exactly kMaxJsonDepth nested arrays must still parse.
    const std::string ok = std::string(cfg::kMaxJsonDepth, '[') + std::string(cfg::kMaxJsonDepth, ']');
    EXPECT_NO_THROW(cfg::ParseStrict(ok));
    // This is too deep only while kMaxJsonDepth stays below 100000, so a higher limit needs a
    // higher count here.
    const std::string deep(100000, '[');
    EXPECT_THROW(cfg::ParseStrict(deep), cfg::JsonParseException);
}

}  // namespace
