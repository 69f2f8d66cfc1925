// The four kinds of table: map, indexed list, the four-key merge table and
// the one-row tables.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "config/records/ConfigErrors.h"
#include "config/tables/TableBuild.h"

namespace {

using cfgtest::Row;
using nlohmann::json;

// Derives resPath from the id, so Audio("a") carries "Audio/a" and a test can tell from the path
// which row a lookup returned.
json Audio(const char* id) { return json{{"id", id}, {"bgm", false}, {"resPath", std::string("Audio/") + id}}; }

TEST(MapTable, LooksRowsUpByKeyAndKeepsFileOrder) {
    // The ids are neither sorted nor distinct when case is ignored, so a table that sorted its
    // rows or folded case would fail the checks below.
    const cfg::tbl::TblAudio t(json::array({Audio("b"), Audio("a"), Audio("B")}));
    ASSERT_EQ(t.DataList().size(), 3u);
    EXPECT_EQ(t.DataList()[0].Id, "b");
    EXPECT_EQ(t.DataList()[2].Id, "B");
    EXPECT_EQ(t.DataMap().size(), 3u);
    // Addresses are compared, not values: a lookup must hand out the row held in DataList. "a" is
    // second in the file, hence index 1.
    EXPECT_EQ(&t.Get("a"), &t.DataList()[1]);
    EXPECT_EQ(&t["a"], &t.DataList()[1]);
    EXPECT_EQ(t.GetOrDefault("a")->ResPath, "Audio/a");
    EXPECT_EQ(t.GetOrDefault("A"), nullptr);  // keys compare exactly
    EXPECT_EQ(t.GetOrDefault("missing"), nullptr);
    // Get and the index operator throw on a missing key, while GetOrDefault returns null for the
    // same key.
    EXPECT_THROW(t.Get("missing"), cfg::KeyNotFoundException);
    EXPECT_THROW(t["missing"], cfg::KeyNotFoundException);
}

TEST(MapTable, EnumerationAndIntKeys) {
    // A negative number is a key like any other: the row with type -1 is found as None, and a
    // currency without a row gives null.
    const cfg::tbl::TblCurrency cur(json::parse(R"([
        {"type": -1, "name": "", "description": "", "icon": "none"},
        {"type": 1, "name": "", "description": "", "icon": "coin"}])"));
    EXPECT_EQ(cur.Get(cfg::E_Currency::Coin).Icon, "coin");
    EXPECT_EQ(cur.Get(cfg::E_Currency::None).Icon, "none");
    EXPECT_EQ(cur.GetOrDefault(cfg::E_Currency::Token), nullptr);

    // The levels leave a gap at 2, which shows that lookup goes by key and not by position: level
    // 3 is found although it sits at index 2.
    const cfg::tbl::TblGachaCardWeight w(json::parse(R"([{"level": 0, "weight": 5}, {"level": 1, "weight": 2},
        {"level": 3, "weight": 1}])"));
    EXPECT_EQ(w.DataList().size(), 3u);
    EXPECT_EQ(w.GetOrDefault(2), nullptr);
    EXPECT_EQ(w.Get(3).Weight, 1);
}

TEST(MapTable, RepeatedKeyOrBadRowStopsNamingTheRow) {
    try {
        // Rows are counted from 0 and the error names the repeat, not the first use: "a" stands at
        // 0 and again at 2, so Row() is 2.
        cfg::tbl::TblAudio t(json::array({Audio("a"), Audio("b"), Audio("a")}));
        // Reached only when the constructor accepts the bad rows; without it a missing throw would
        // pass unnoticed.
        ADD_FAILURE();
    } catch (const cfg::DuplicateKeyException& e) {
        EXPECT_EQ(e.File(), "tbl_tblaudio");
        EXPECT_EQ(e.Row(), 2);
        EXPECT_EQ(e.Field(), "id");
    }
    try {
        // The number 5 is no object, so reading stops at index 1, with an empty message and only
        // the position to go by.
        cfg::tbl::TblAudio t(json::array({Audio("a"), 5}));
        ADD_FAILURE();
    } catch (const cfg::SerializationException& e) {
        EXPECT_EQ(e.Row(), 1);
        EXPECT_EQ(e.Message(), "");
    }
    // A bare object is not taken as a list of one row. Null and an empty array are both accepted
    // and give an empty table.
    EXPECT_THROW(cfg::tbl::TblAudio(json::object({{"id", "a"}})), cfg::SerializationException);
    EXPECT_TRUE(cfg::tbl::TblAudio(json(nullptr)).DataList().empty());
    EXPECT_TRUE(cfg::tbl::TblAudio(json::array()).DataList().empty());
}

TEST(IndexedListTable, BothIndexesAreUniqueAndLookupsReturnNull) {
    // The two keys differ only in case and must live side by side, each leading to its own row.
    json a = Row("TblBuff", 0), b = Row("TblBuff", 1);
    a["key"] = "Slow";
    b["key"] = "slow";
    const cfg::tbl::TblBuff t(json::array({a, b}));
    EXPECT_EQ(t.GetByKey("Slow"), &t.DataList()[0]);
    EXPECT_EQ(t.GetByKey("slow"), &t.DataList()[1]);
    EXPECT_EQ(t.GetByKey("SLOW"), nullptr);
    EXPECT_EQ(t.GetById(b["id"].get<int>()), &t.DataList()[1]);
    EXPECT_EQ(t.GetById(-5), nullptr);

    // Only the key is made equal and b keeps its own id, so the clash can come from the key index
    // alone and Field() must say "key".
    json sameKey = b;
    sameKey["key"] = "Slow";
    try {
        cfg::tbl::TblBuff bad(json::array({a, sameKey}));
        ADD_FAILURE();
    } catch (const cfg::DuplicateKeyException& e) {
        EXPECT_EQ(e.Row(), 1);
        EXPECT_EQ(e.Field(), "key");
    }
    // The mirror case: the keys stay different and the ids clash, so the id index has to be
    // checked as well.
    json sameId = b;
    sameId["id"] = a["id"];
    try {
        cfg::tbl::TblBuff bad(json::array({a, sameId}));
        ADD_FAILURE();
    } catch (const cfg::DuplicateKeyException& e) {
        EXPECT_EQ(e.Field(), "id");
    }
}

TEST(IndexedListTable, CardTypeAndCodeIndexes) {
    // The enum index is filled from plain numbers: the row with 26 is found as All, and a card
    // type that neither row has gives null.
    json a = Row("TblGachaCardTypeConfig", 0), b = Row("TblGachaCardTypeConfig", 1);
    a["cardType"] = 4;
    b["cardType"] = 26;
    const cfg::tbl::TblGachaCardTypeConfig t(json::array({a, b}));
    EXPECT_EQ(t.GetByCardType(cfg::E_GachaCardType::All), &t.DataList()[1]);
    EXPECT_EQ(t.GetByCardType(cfg::E_GachaCardType::HP), nullptr);
    // Both rows now hold 4, so building a second table from them must fail on the card type.
    b["cardType"] = 4;
    EXPECT_THROW(cfg::tbl::TblGachaCardTypeConfig(json::array({a, b})), cfg::DuplicateKeyException);

    json c = Row("TblCdkeyConfig", 0), d = Row("TblCdkeyConfig", 1);
    c["cdkey"] = "GEAR2026";
    const cfg::tbl::TblCdkeyConfig codes(json::array({c, d}));
    EXPECT_EQ(codes.GetByCdkey("GEAR2026")->Id, c["id"]);
    EXPECT_EQ(codes.GetByCdkey("gear2026"), nullptr);
    d["id"] = c["id"];  // different codes, same id
    EXPECT_THROW(cfg::tbl::TblCdkeyConfig(json::array({c, d})), cfg::DuplicateKeyException);
}

// The first four arguments form the key. The factor is only a mark by which a test recognises the
// row, and the nested list checks that inner records are read too.
json Combine(int tower, int hierarchy, int sub, int bullets, float factor) {
    return json{{"TowerId", tower}, {"Hierarchy", hierarchy}, {"SubHierarchy", sub},
                {"AddBulletNumber", bullets}, {"CommonFactor", factor}, {"ResPath", ""},
                {"EmitterGroupList", json::parse(R"([{"groupId": "G1", "groupIndex": 0}])")}};
}

TEST(UnionTable, FindsARowOnlyWhenAllFourKeysMatch) {
    // Neighbouring rows differ in a single key part: the first two in SubHierarchy, the last two
    // in AddBulletNumber. A lookup that ignored either part would return the wrong factor.
    const cfg::tbl::TblCombine t(json::array({Combine(1001, 3, 0, 0, 0.5f), Combine(1001, 3, 1, 0, 0.7f),
                                              Combine(1001, 3, 1, 2, 0.9f)}));
    ASSERT_NE(t.Get(1001, 3, 1, 0), nullptr);
    EXPECT_FLOAT_EQ(t.Get(1001, 3, 1, 0)->CommonFactor, 0.7f);
    EXPECT_FLOAT_EQ(t.Get(1001, 3, 1, 2)->CommonFactor, 0.9f);
    EXPECT_EQ(t.Get(1001, 3, 1, 1), nullptr);  // variant 0 is no fallback
    EXPECT_EQ(t.Get(1001, 2, 0, 0), nullptr);
    EXPECT_EQ(t.Get(1002, 3, 0, 0), nullptr);
    EXPECT_EQ(t.DataList()[2].EmitterGroupList[0].GroupId, "G1");
    try {
        // The factors differ (0 and 1) but the four keys are equal, so the second row, index 1, is
        // refused: the factor is not part of the key.
        cfg::tbl::TblCombine bad(json::array({Combine(1, 1, 0, 0, 0), Combine(1, 1, 0, 0, 1)}));
        ADD_FAILURE();
    } catch (const cfg::DuplicateKeyException& e) {
        EXPECT_EQ(e.Row(), 1);
    }
}

TEST(OneRowTable, NeedsExactlyOneObject) {
    const json global = Row("TblGlobal");
    struct Case {
        json file;
        const char* message;
    };
    // The first three files fail on the row count: none, null and two. The last two hold exactly
    // one element, pass the count and then fail because it is no object, which leaves the message
    // empty.
    const Case cases[] = {
        {json::array(), "table mode=one, but size != 1"},
        {json(nullptr), "table mode=one, but size != 1"},
        {json::array({global, global}), "table mode=one, but size != 1"},
        {json::array({5}), ""},
        {json::array({json::array()}), ""},
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters because a dumped settings row is long.
        SCOPED_TRACE(c.file.dump().substr(0, 40));
        try {
            cfg::tbl::TblGlobal t(c.file);
            ADD_FAILURE();
        } catch (const cfg::SerializationException& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.File(), "tbl_tblglobal");
        }
    }
}

TEST(OneRowTable, GlobalSettingsReadThroughTheirAccessors) {
    json g = Row("TblGlobal");
    // A fractional number is accepted for this whole-number setting and loses its fraction, so
    // 10.7 reads as 10 and is not rounded to 11.
    g["PlayerLives"] = 10.7;
    // Key 5 stands before key 1 on purpose: a sorted container would begin with 1.
    g["unitScaleMap"] = json::parse("[[5, 1.5], [1, 1.2]]");
    g["RewardWallRefreshTime"] = {4, 30};
    g["DragingTimeScale"] = 0.25;
    const cfg::tbl::TblGlobal t(json::array({g}));
    EXPECT_EQ(t.PlayerLives(), 10);
    EXPECT_FLOAT_EQ(t.DragingTimeScale(), 0.25f);
    EXPECT_EQ(t.RewardWallRefreshTime(), (std::vector<int32_t>{4, 30}));
    ASSERT_EQ(t.UnitScaleMap().Count(), 2u);
    EXPECT_EQ(t.UnitScaleMap().begin()->first, 5);  // file order
    // The accessor gives access to the record's own map and makes no copy.
    EXPECT_EQ(&t.UnitScaleMap(), &t.Data().UnitScaleMap);

    struct Bad {
        const char* key;
        json value;  // null: remove the key
        bool duplicate;
    };
    // Each entry spoils one setting of an otherwise valid row: removed, of the wrong shape, or
    // with a repeated key such as 1 in [[1, 1.2], [1, 1.5]].
    const Bad bad[] = {
        {"FOVSize", nullptr, false},  // unread settings are required too
        {"CombineThreeHierarchyTowerRewards", 1, false},
        {"unitScaleMap", json::parse("[[1, 1.2], [1, 1.5]]"), true},
        {"RankListRewards", json::parse(R"([["IN00001", 1], ["IN00001", 2]])"), true},
        {"SpecialCardRules", json::parse(R"([{"wave": 1, "targetTag": "Boss", "targetNum": 1}])"), false},
        {"GachaCardRate", json::parse("[[0.5], 0.5]"), false},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.key);
        // Works on a copy, so the fault of one case is gone before the next one starts.
        json row = g;
        if (b.value.is_null())
            row.erase(b.key);
        else
            row[b.key] = b.value;
        try {
            cfg::tbl::TblGlobal t(json::array({row}));
            ADD_FAILURE();
        } catch (const cfg::ConfigError& e) {
            // Both kinds of error arrive as ConfigError. The cast tells them apart, and a repeated
            // key must give the duplicate kind while the other faults must not.
            EXPECT_EQ(dynamic_cast<const cfg::DuplicateKeyException*>(&e) != nullptr, b.duplicate);
            // Only the beginning of the field is compared, since a fault inside a nested value may
            // add a path after the setting's name.
            EXPECT_EQ(e.Field().substr(0, std::string(b.key).size()), b.key);
            EXPECT_EQ(e.Row(), 0);
        }
    }
}

TEST(OneRowTable, PersonalInfoListsAreTheRecordsOwn) {
    const cfg::tbl::TblPersonalInfo t(json::parse(
        R"([{"firstName": ["Name_F1", "Name_F2"], "secondName": ["Name_S1"], "headIcon": ["Head_1"]}])"));
    // The first check compares contents in file order, the second the address, so the accessor
    // must return the list inside the record.
    EXPECT_EQ(t.FirstName(), (std::vector<std::string>{"Name_F1", "Name_F2"}));
    EXPECT_EQ(&t.HeadIcon(), &t.Data().HeadIcon);
}

}  // namespace
