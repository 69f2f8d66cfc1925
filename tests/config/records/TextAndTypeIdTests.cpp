// Type ids, enumeration names and the text form of records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/records/AllRecords.h"
#include "config/records/Schema.h"

namespace {

using nlohmann::json;

TEST(TypeIds, AreTheStringHashOfTheClassName) {
    // The literals pin the hash itself. Comparing __ID__ with TypeIdOf alone would not notice a
    // change that altered both in the same way.
    EXPECT_EQ(cfg::AudioConfig::__ID__, 1647377048);
    EXPECT_EQ(cfg::tbl::TriggerCfg::__ID__, 1858654172);
    EXPECT_EQ(cfg::TypeIdOf("AudioConfig"), 1647377048);
    EXPECT_EQ(cfg::TypeIdOf(""), 0);
    EXPECT_EQ(cfg::GlobalConfig::__ID__, cfg::TypeIdOf("GlobalConfig"));
    EXPECT_EQ(cfg::BulletConfigX::__ID__, cfg::TypeIdOf("BulletConfigX"));
    const cfg::AudioConfig a(json{{"id", "x"}, {"bgm", true}, {"resPath", ""}});
    EXPECT_EQ(a.GetTypeId(), 1647377048);
}

TEST(Enumerations, CountValuesAndNamesAsListed) {
    int total = 0;
    // The comparison adds 1 for each enumeration except E_DamageType, which is left out of the 40.
    // A new enumeration in the schema raises the total and needs a new number here.
    for (const auto& e : cfg::schema::AllEnums()) total += e.name != "E_DamageType";
    EXPECT_EQ(total, 40);
    EXPECT_EQ(static_cast<int>(cfg::E_BulletMovementType::Count), 7);
    EXPECT_EQ(static_cast<int>(cfg::E_Currency::None), -1);
    EXPECT_EQ(static_cast<int>(cfg::E_GachaCardType::All), 26);
    // Names are compared letter by letter, so respelling Wizzard or OpenEquipTreature in the
    // enumeration breaks these checks.
    EXPECT_EQ(cfg::EnumName(cfg::E_TagType::Wizzard), "Wizzard");
    EXPECT_EQ(cfg::EnumName(cfg::E_AllTaskType::OpenEquipTreature), "OpenEquipTreature");
    EXPECT_EQ(cfg::EnumName(cfg::E_GachaCardType::TowerPropertyEventatks), "TowerPropertyEventatks");
    // A number without a member gives an empty name rather than an exception.
    EXPECT_EQ(cfg::EnumName(static_cast<cfg::E_ItemType>(99)), "");
}

TEST(Enumerations, BitSetMasksAreTheSumsTheirMembersName) {
    using T = cfg::E_TagType;
    EXPECT_EQ(T::Quality, T::Common | T::Uncommon | T::Rare | T::Epic | T::Legend);
    EXPECT_EQ(T::Race, T::Human | T::Mage | T::Demon);
    EXPECT_EQ(T::Type, T::Unit | T::Building | T::Spell);
    EXPECT_EQ(T::NormalTowerTarget, T::Boss | T::Little | T::ZumaLittle);
    EXPECT_EQ(T::NormalBulletTarget, T::Boss | T::Little | T::Obstacle | T::ZumaLittle);
    // Builds the union of the single flags and compares it with All. All itself is skipped because
    // including it would make the union cover All whatever the other members are; the five named
    // sums are skipped so that each bit has to come from a member of its own.
    T all = T::None;
    for (const auto& e : cfg::schema::AllEnums()) {
        if (e.name != "E_TagType") continue;
        for (const auto& m : e.members)
            if (m.name != "All" && m.name != "Quality" && m.name != "Race" && m.name != "Type" &&
                m.name != "NormalTowerTarget" && m.name != "NormalBulletTarget")
                all = all | static_cast<T>(m.value);
    }
    EXPECT_EQ(all, T::All);
    // The second argument is the mask: Common | Human contains Human, but Common alone lacks the
    // Human bit of Common | Human.
    EXPECT_TRUE(cfg::HasAll(T::Common | T::Human, T::Human));
    EXPECT_FALSE(cfg::HasAll(T::Common, T::Common | T::Human));

    using G = cfg::E_TargetTagType;
    EXPECT_EQ(G::NormalGround, G::Enemy | G::Unit | G::Ground | G::Boss | G::FullHP | G::Empty);
    EXPECT_EQ(G::AllyHeal, G::Self | G::Ally | G::Unit | G::Ground | G::Air | G::Boss | G::Empty);
    // This sum is written by hand, unlike the loop above, so a new flag that becomes part of
    // G::All has to be added here too.
    EXPECT_EQ(G::All, G::Self | G::Ally | G::Enemy | G::Unit | G::Building | G::Ground | G::Air | G::Boss |
                          G::FullHP | G::Empty);
}

// The actual text is built while the case array is initialised, so a record that throws in its
// constructor ends the test before any comparison.
struct TextCase {
    std::string actual;
    const char* expected;
};

TEST(TextForm, LabelsFieldsWithTheirJsonKeysInReadOrder) {
    // Labels drop the underscore of a JSON key: ZH_CN is printed as ZHCN and Player_id as
    // PlayerId. An enumeration field prints its member name, so id 1 becomes Coin and PropertyType
    // 6 becomes SuperLucky, while targetTag stays the number 33. Each field ends with a comma, the
    // last one included, but list elements are only separated by commas, as in [a,b].
    const TextCase cases[] = {
        {cfg::AudioConfig(json{{"id", "click"}, {"bgm", false}, {"resPath", "a"}}).ToString(),
         "{ id:click,bgm:False,resPath:a,}"},
        {cfg::CurrencyStruct(json{{"id", 1}, {"count", 5}}).ToString(), "{ id:Coin,count:5,}"},
        {cfg::EmitterParam(json{{"EmitterId", "E1"}, {"bulletId", "B"}, {"slotIndex", 2}}).ToString(),
         "{ EmitterId:E1,bulletId:B,slotIndex:2,}"},
        {cfg::vector2(json{{"x", 1.5}, {"y", 2}}).ToString(), "{ x:1.5,y:2,}"},
        {cfg::SpecialCardRuleStruct(json{{"wave", 1}, {"targetTag", 33}, {"targetNum", 2}}).ToString(),
         "{ wave:1,targetTag:33,targetNum:2,}"},
        {cfg::LanguageConfig(json{{"Id", "k"}, {"ZH_CN", "中"}, {"ZH_HK", "中"}, {"EN", "e"}}).ToString(),
         "{ Id:k,ZHCN:中,ZHHK:中,EN:e,}"},
        {cfg::DropConfig(json{{"id", "D1"}, {"pool", {"a", "b"}}, {"weights", {1, 3}}}).ToString(),
         "{ id:D1,pool:[a,b],weights:[1,3],}"},
        {cfg::RollTalentLevelConfig(json::parse(R"({"id": 2, "cost": [{"id": 0, "count": 3}]})")).ToString(),
         "{ id:2,cost:[{ id:Exp,count:3,}],}"},
        {cfg::Talent2Config(json::parse(R"({"id": 1, "PropertyType": 6, "Player_id": "p", "Cost": 1,
            "Params": [], "Value": 2, "Title": "", "Desc": "", "Icon": ""})")).ToString(),
         "{ id:1,PropertyType:SuperLucky,PlayerId:p,Cost:1,Params:[],Value:2,Title:,Desc:,Icon:,}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
