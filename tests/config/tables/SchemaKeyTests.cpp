// Every declared key of every record is required with its JSON kind, and the
// keys have the exact casing of the designers' files.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "config/records/ConfigErrors.h"

namespace {

using nlohmann::json;

// A value of the wrong JSON kind for a schema type.
json WrongKind(std::string_view type) {
    // A number is used for both string and bool: neither may be converted from 5 or 1.
    if (type == "string") return 5;
    if (type == "bool") return 1;
    // Enumeration fields are numbers in the files, so a digit in quotes is wrong for them just as
    // it is for int and float.
    if (type == "int" || type == "float" || type.substr(0, 2) == "E_") return "1";
    // Scalars are matched by their whole name above, so a type such as list<int> gets past them
    // and is recognised here by its angle bracket.
    if (type.find('<') != std::string_view::npos) return json::object();  // list, array, dict
    return json::array();                                                   // value record
}

// Builds the aggregate with `row` as the last row of `file` (after one good
// row); the other files are empty (the one-row files hold their sample).
// Returns the error, if any.
std::unique_ptr<cfg::ConfigError> LoadWithRow(const std::string& file, const json& row) {
    cfgtest::LogCapture quiet;
    const auto loader = [&](const std::string& name) -> json {
        const auto* t = cfg::schema::FindTableByFile(name);
        // Ordinary tables may be empty but one-row tables may not, so the loader has to know the
        // kind to keep the other files from failing first.
        const bool oneRow = t->kind == cfg::schema::TableKind::OneRow;
        // In an ordinary table the row under test follows sample row 0 and has index 1. In a
        // one-row table it has to stand alone at index 0, since a second row would be an error
        // itself.
        if (name == file) return oneRow ? json::array({row}) : json::array({cfg::schema::SampleRow(*t, 0), row});
        return oneRow ? cfg::schema::SampleTable(*t, 1) : json::array();
    };
    try {
        cfg::Tables t(loader);
    } catch (const cfg::ConfigError& e) {
        // Copies the exception as a plain ConfigError, so the derived type is lost, but its file,
        // row and field outlive the catch block. Other exception types are not caught and reach
        // the test.
        return std::make_unique<cfg::ConfigError>(e);
    }
    return nullptr;
}

TEST(EveryField, IsRequiredAndChecksItsKind) {
    int checked = 0;
    for (const auto& table : cfg::schema::AllTables()) {
        const std::string file(table.file);
        // Has to match where LoadWithRow places the row. Sample row 1 also differs from the sample
        // row 0 in front of it, so the two do not collide on their key.
        const int rowIndex = table.kind == cfg::schema::TableKind::OneRow ? 0 : 1;
        const json good = cfg::schema::SampleRow(table, rowIndex);
        for (const auto& f : cfg::schema::RecordOf(table).fields) {
            const std::string key(f.jsonKey);
            SCOPED_TRACE(file + " " + key);
            // Starts from a fresh copy for each field, so exactly one thing is wrong and the field
            // in the error can only be this one.
            json missing = good;
            missing.erase(key);
            auto e = LoadWithRow(file, missing);
            // Stops before the pointer is used when the row loaded without an error.
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->File(), file);
            EXPECT_EQ(e->Row(), rowIndex);
            EXPECT_EQ(e->Field(), key);

            json wrong = good;
            wrong[key] = WrongKind(f.type);
            e = LoadWithRow(file, wrong);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Field(), key);
            ++checked;
        }
        // An unknown member is ignored. This load also proves that the sample row is good, so the
        // errors above come from the change made to it.
        json extra = good;
        extra["notAField"] = {1, 2};
        EXPECT_EQ(LoadWithRow(file, extra), nullptr) << file;
    }
    // Guards against empty schema lists, with which the loops would pass without checking
    // anything. It is a lower bound, so adding fields does not break it.
    EXPECT_GT(checked, 500);
}

struct KeyCase {
    const char* table;
    const char* key;      // the key as the designers spell it
    const char* misspelt; // the same key in another casing
};

TEST(KeyCasing, FollowsTheDesignersFiles) {
    // The casing follows each table and not one common rule: the buff table has allowTargetTag
    // where both bullet tables have AllowTargetTag, and the global table mixes UnitSearchRange
    // with talPairRate.
    const KeyCase cases[] = {
        {"TblCard", "Trigger", "trigger"},
        {"TblBuff", "allowTargetTag", "AllowTargetTag"},
        {"TblBullet", "AllowTargetTag", "allowTargetTag"},
        {"TblBullet", "hitFx_Ground", "hitFxGround"},
        {"TblBulletX", "AllowTargetTag", "allowTargetTag"},
        {"TblBulletX", "DeathCreateBullet", "deathCreateBullet"},
        {"TblEmitterGroup", "AllowTargetTag", "allowTargetTag"},
        {"TblTalent2", "Player_id", "PlayerId"},
        {"TblLevel", "LoseCount", "loseCount"},
        {"TblItem", "TowerId", "towerId"},
        {"TblItem", "Price", "price"},
        {"TblTower", "Quality", "quality"},
        {"TblQualityConfig", "Quality", "quality"},
        {"TblLanguage", "Id", "id"},
        {"TblLanguage", "ZH_CN", "ZHCN"},
        {"TblTeach", "Mode", "mode"},
        {"TblGachaCardTypeConfig", "UseCount", "useCount"},
        {"TblActivityTaskConfig", "Item", "item"},
        {"TblCarnivalActivityTaskConfig", "Item", "item"},
        {"TblGlobal", "UnitSearchRange", "unitSearchRange"},
        {"TblGlobal", "talPairRate", "TalPairRate"},
        {"TblGlobal", "startCurrency", "StartCurrency"},
        {"TblRollTalentProp", "PropertyType", "propertyType"},
        {"TblSignInConfig", "ID", "id"},
        {"TblRewardWallConfig", "IsAD", "isAD"},
        {"TblShopBox", "TextBGColor", "textBGColor"},
        {"TblShopDailyConfig", "UnlockTalentSystem", "unlockTalentSystem"},
        {"TblUnitRewardsConfig", "ObstacleID", "ObstacleId"},
        {"TblEmitterGroup", "emitters", "Emitters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.key);
        const auto* table = cfg::schema::FindTable(c.table);
        ASSERT_NE(table, nullptr);
        json row = cfg::schema::SampleRow(*table, 1);
        // Indexing a json object with an absent key inserts a null, so a wrong key in the list
        // above would otherwise go unnoticed until later.
        ASSERT_TRUE(row.contains(c.key));
        // Keeps the value and changes only its name. The misspelt member then counts as unknown
        // and is ignored, so the error is that the proper key is missing, and it names that key.
        row[c.misspelt] = row[c.key];
        row.erase(c.key);
        auto e = LoadWithRow(std::string(table->file), row);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Field(), c.key);
    }
}

// One value put into an otherwise good sample row, with whether the aggregate should then build.
struct KindCase {
    const char* table;
    const char* key;
    json value;
    bool loads;
};

TEST(FieldKinds, AsThePartsGiveThem) {
    // Refused values are often paired with an accepted one for the same field, which shows that
    // the value and not the row causes the error. The accepted 2.5 means that talentTreeType is
    // read as a fraction and not as a whole number, and an empty list is enough for Items.
    const KindCase cases[] = {
        {"TblWave", "Count", 1, false},  // a boolean despite its name
        {"TblWave", "Count", true, true},
        {"TblPass", "lvImage", "1", false},  // a number in the stage file ...
        {"TblPass", "lvImage", 2, true},
        {"TblLevel", "lvImage", 1, false},  // ... and a string in the level file
        {"TblMainTaskConfig", "conditionParamsInt", json::array(), false},
        {"TblMainTaskConfig", "conditionParamsInt", json{{"intValue1", 1}, {"intValue2", 2}}, true},
        {"TblRewardWallConfig", "IsAD", 1, false},
        {"TblItem", "itemQuality", "3", false},
        {"TblShopBox", "boxType", 3, true},
        {"TblShopBox", "boxType", 7, false},  // no member has it
        {"TblSignInConfig", "Items", json::array(), true},
        {"TblTalentTree", "talentTreeType", 2.5, true},
        {"TblUnit", "levelAddProperties", json::parse("[[5]]"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.key + " = " + c.value.dump());
        const auto* table = cfg::schema::FindTable(c.table);
        json row = cfg::schema::SampleRow(*table, 1);
        // A key that the row lacks would be added as an unknown member and ignored, and a case
        // expected to load would pass without testing its field.
        ASSERT_TRUE(row.contains(c.key));
        row[c.key] = c.value;
        // A null result means that the row loaded, so the comparison covers accepted and refused
        // values in one check.
        EXPECT_EQ(LoadWithRow(std::string(table->file), row) == nullptr, c.loads);
    }
}

}  // namespace
